// The "Help" menu, the about window and the update check behind the window.
#include "ui/ui_test_helpers.h"
#include "app/help/update_check.h"
#include "common/app_paths.h"
#include "common/app_version.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/help/about_form.h"
#include "ui/shell/app_session.h"
#include "ui/help/help_menu_controller.h"
#include "ui/shell/main_window.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// The window's own check, counted instead of run.
class TCountingMainForm : public THalvexMainForm {
public:
    // One entry per call to `CheckForUpdates()`, holding its `Automatic` flag. The menu entry
    // should add `false`.
    QList<bool> Checks;
    // Overridden so the menu entry only records the call and no network check runs.
    void CheckForUpdates(bool Automatic) override { Checks << Automatic; }
};

// Answers the update file on 127.0.0.1 with a fixed body.
class TOneAnswerServer : public QTcpServer {
public:
    // Sent unchanged as the body of every answer.
    QByteArray Body = "1.4.0.1";
    TOneAnswerServer()
    {
        // Port 0 lets the system choose a free port; `Url()` reads the port actually bound.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every connection that is pending when the signal arrives.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Answers only once a chunk holds the blank line that ends the request
                    // headers. The request is not parsed, so any path gets the same body.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length matches the body. "Connection: close" tells the client that
                    // the socket ends after the body.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(Body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + Body);
                    // `QAbstractSocket` writes any pending data before it closes, so the answer is
                    // sent in full.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/halvex_setup.txt").arg(serverPort())); }
};

} // namespace

class TestHelpMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qApp->setQuitOnLastWindowClosed(false);
    }

    void entriesOpenTheirAddresses_data()
    {
        // The website address; the troubleshooting and suggestion entries append a path to it.
        const QString site = THelpMenuController::WebsiteUrl().toString();
        QTest::addColumn<QString>("action");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("more information") << "actGetMoreInformation" << QUrl(site);
        QTest::newRow("buy adapter") << "actBuyAdapter" << QUrl(site);
        QTest::newRow("troubleshooting") << "actTroubleshooting" << QUrl(site + QStringLiteral("/support"));
        QTest::newRow("suggestions") << "actSuggestImprovement" << QUrl(site + QStringLiteral("/suggestions"));
        QTest::newRow("legal") << "actLegalInformation"
                               << QUrl::fromLocalFile(halvex::resourceDir() + QStringLiteral("/legal.txt"));
    }
    void entriesOpenTheirAddresses()
    {
        QFETCH(QString, action);
        QFETCH(QUrl, url);
        TestDataDir data;
        THalvexSession session;
        QList<QUrl> opened;
        // Opened addresses are collected here instead of being handed to the desktop.
        session.MainForm()->Help()->SetUrlOpener([&opened](const QUrl &u) { opened << u; });
        auto *entry = session.MainForm()->findChild<QAction *>(action);
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        // Each entry opens exactly one address, and it is the one expected.
        QCOMPARE(opened, QList<QUrl>{url});
        if (url.isLocalFile())
            QVERIFY2(QFile::exists(url.toLocalFile()), "legal.txt is shipped with the resources");
    }

    void helpMenuOrderAndTutorials()
    {
        TestDataDir data;
        THalvexSession session;
        QStringList entries;
        // Separators are recorded as "-" so the expected list can show where they sit.
        for (QAction *action : Named<QMenu>(session.MainForm(), "mnuHelp")->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(entries, (QStringList{"Show walkthrough", "Watch video tutorials", "Get more information",
                                       "Buy Halvex camera adapter", "Troubleshooting", "Suggest an improvement",
                                       "Legal Information", "-", "Check for Updates", "-", "About"}));
        QList<QUrl> opened;
        session.MainForm()->Help()->SetUrlOpener([&opened](const QUrl &u) { opened << u; });
        Named<QAction>(session.MainForm(), "actWatchVideoTutorials")->trigger();
        QCOMPARE(opened.size(), 1);
        // Only the scheme is checked, so either http or https passes.
        QVERIFY(opened.first().scheme().startsWith(QLatin1String("http")));
    }

    void checkForUpdatesRunsTheWindowsManualCheck()
    {
        TestDataDir data;
        TCountingMainForm window;
        Named<QAction>(&window, "actCheckForUpdates")->trigger();
        // A manual check passes `Automatic` as `false`, exactly once.
        QCOMPARE(window.Checks, QList<bool>{false});
    }

    // Through the real window: the answer comes while its event loop runs.
    void windowCheckTalksThroughItsPrompts()
    {
        TestDataDir data;
        TOneAnswerServer server;
        // `listen()` runs in the constructor, and its failure would only show here.
        QVERIFY(server.isListening());
        THalvexSession session;
        auto prompts = std::make_unique<TScriptedPrompts>();
        TScriptedPrompts *shown = prompts.get();
        session.MainForm()->SetPrompts(std::move(prompts));
        TUpdateCheck &check = session.MainForm()->Help()->UpdateCheck();
        check.Client().SetUrl(server.Url());
        // The spy is attached before the trigger so that a quick `Finished` is not missed.
        QSignalSpy finished(&check, &TUpdateCheck::Finished);
        Named<QAction>(session.MainForm(), "actCheckForUpdates")->trigger();
        // `trigger()` returns before the server answers, so no prompt has been shown yet.
        QVERIFY(shown->Shown.isEmpty()); // nothing waits for the server
        // `wait()` runs the event loop for up to 10 seconds, letting the server answer and the
        // check finish.
        QVERIFY(finished.wait(10000));
        QCOMPARE(shown->Shown, QStringList{QStringLiteral("Information: Your Halvex software is up to date.")});
    }

    void aboutShowsVersionAndLinks()
    {
        QList<QUrl> opened;
        // Built with its own version and URL opener, with no session or main window.
        TAboutForm about(TAppVersion(2, 0, 1, 17), [&opened](const QUrl &u) { opened << u; });
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.lbAppName->text(), QStringLiteral("Tessaro Halvex"));
        QCOMPARE(about.lbVersion->text(), QStringLiteral("Version 2.0.1.17"));
        QCOMPARE(TAppVersion(2, 0, 1, 17).BuildNumber(), 17);
        // The film bodies of the registry; the Minolta 7D is a digital camera,
        // and file imports need no adapter.
        QCOMPARE(about.Label1->text(), QStringLiteral("For Nikon N90/N90s, F100, F5, F6; Canon EOS-1V;\n"
                                                      "Minolta Maxxum 7, 9; Lumu light meter"));
        QVERIFY(!about.Label3->text().contains(QStringLiteral("requires")));
        QVERIFY(about.lbBuyLink->text().contains(QStringLiteral("Buy Halvex Camera Adapter")));
        QVERIFY(about.lbSupport->text().contains(QStringLiteral("Contact Support")));
        // Emitting `linkActivated` stands in for a click on the link; the opener receives the
        // link's address.
        emit about.lbSupport->linkActivated(THelpMenuController::WebsiteUrl(QStringLiteral("/support")).toString());
        QCOMPARE(opened, QList<QUrl>{THelpMenuController::WebsiteUrl(QStringLiteral("/support"))});

        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        for (QLabel *label : about.findChildren<QLabel *>()) // nothing cut off in the fixed-size window
            QVERIFY2(about.rect().contains(label->geometry()), qPrintable(label->objectName()));
        // A click on an empty spot of the background hides the window.
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(5, 5)); // the background closes it
        QTRY_VERIFY(!about.isVisible());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Shown again to check that the Close button also fits inside the window and hides it.
        QVERIFY(about.rect().contains(about.bbClose->geometry()));
        about.bbClose->click();
        QTRY_VERIFY(!about.isVisible());
    }

    // The window and halvex-cli name the same version in the same form.
    void aboutVersionIsTheCommandLinesVersion()
    {
        QProcess cli;
        cli.start(testBinDir() + QStringLiteral("/halvex-cli"), {QStringLiteral("--version")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QString printed = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
        TAboutForm about(TAppVersion::Current(), {});
        QCOMPARE(about.lbVersion->text(), printed.replace(QStringLiteral("Halvex "), QStringLiteral("Version ")));
        // Four dot-separated numbers, as in the hand-built version above.
        QVERIFY(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(about.lbVersion->text())
                    .hasMatch());
    }

    // Each "About" makes a new modal window with the running version and frees it.
    void aboutEntryShowsModalWindow()
    {
        TestDataDir data;
        THalvexSession session;
        QString version;
        int aboutWindows = -1;
        // Runs inside the about window's modal loop. If no `TAboutForm` is the active modal
        // widget, `version` stays empty and the comparison below fails.
        QTimer::singleShot(0, [&] {
            auto *about = qobject_cast<TAboutForm *>(QApplication::activeModalWidget());
            if (!about)
                return;
            version = about->lbVersion->text();
            about->close();
        });
        Named<QAction>(session.MainForm(), "actAbout")->trigger();
        // Counted after `trigger()` returns: no `TAboutForm` child remains, so the window was
        // freed after closing.
        aboutWindows = session.MainForm()->findChildren<TAboutForm *>().size();
        QCOMPARE(version, QStringLiteral("Version ") + TAppVersion::Current().VersionText());
        QCOMPARE(aboutWindows, 0);
    }
};

QTEST_MAIN(TestHelpMenu)
#include "tst_help_menu.moc"
