// The "Help" menu's controller built without the main window: its actions
// made here, the settings and prompts it borrows, the desktop caught.
#include "app/app_settings.h"
#include "common/app_version.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/help/about_form.h"
#include "ui/help/help_menu_controller.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

class TestHelpMenuController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qApp->setQuitOnLastWindowClosed(false);
    }

    // The legal text is a shipped file handed to the desktop; "Check for
    // Updates" runs the check it was given, as a manual one; "About" opens a
    // modal window over the given one with the running version and frees it.
    void entriesWorkWithWhatTheyAreGiven()
    {
        TestDataDir data;
        QWidget window;
        THelpMenuWidgets w;
        for (QAction **action : {&w.actWatchVideoTutorials, &w.actGetMoreInformation, &w.actBuyAdapter,
                                 &w.actTroubleshooting, &w.actSuggestImprovement, &w.actLegalInformation,
                                 &w.actCheckForUpdates, &w.actAbout})
            *action = new QAction(&window);
        TAppSettings settings;
        TScriptedPrompts prompts;
        QList<bool> checks;
        THelpMenuController help(w, settings, [&prompts]() -> TUserPrompts & { return prompts; },
                                 [&checks](bool Automatic) { checks << Automatic; }, &window);
        QList<QUrl> opened;
        help.SetUrlOpener([&opened](const QUrl &Url) { opened << Url; });

        w.actLegalInformation->trigger();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().isLocalFile());
        QVERIFY2(QFile::exists(opened.first().toLocalFile()), qPrintable(opened.first().toLocalFile()));

        w.actCheckForUpdates->trigger();
        QCOMPARE(checks, QList<bool>{false});

        QString version;
        QWidget *parent = nullptr;
        QTimer::singleShot(0, [&] {
            auto *about = qobject_cast<TAboutForm *>(QApplication::activeModalWidget());
            if (!about)
                return;
            version = about->lbVersion->text();
            parent = about->parentWidget();
            about->close();
        });
        w.actAbout->trigger();
        QCOMPARE(version, QStringLiteral("Version ") + TAppVersion::Current().VersionText());
        QCOMPARE(parent, &window);
        QVERIFY(window.findChildren<TAboutForm *>().isEmpty());
        QVERIFY(prompts.Shown.isEmpty());
    }
};

QTEST_MAIN(TestHelpMenuController)
#include "tst_help_menu_controller.moc"
