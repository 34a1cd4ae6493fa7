// "Contact Sheet..." in the main window: offered for a film with scans, the
// sheet written with a progress window whose Cancel leaves no file.
#include "ui/ui_test_helpers.h"
#include "app/library/sql_grid_model.h"
#include "support/contact_sheet_roll.h"
#include "support/pdf_reader.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/scans/contact_sheet_controller.h"
#include "ui/scans/contact_sheet_dialog.h"
#include "ui/library/film_list_controller.h"
#include "ui/scans/image_roll_controller.h"
#include "ui/shell/main_window.h"
#include "ui/controls/scroll_list_box.h"

#include <QtTest>
#include <QtWidgets>

class TestContactSheetFlow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<THalvexSession> FSession;
    THalvexMainForm *FWindow = nullptr;
    qint64 FRoll = 0;
    qint64 FNoScans = 0;

    // FetchAll loads every film row first, so FindRow searches the whole list before the row is
    // selected.
    void SelectFilm(qint64 Film)
    {
        FWindow->Films()->Model()->FetchAll();
        FWindow->Films()->SelectFilmRow(FWindow->Films()->Model()->FindRow(QStringLiteral("id"), Film));
    }
    // Every sheet is written under out/, which cancelLeavesNoFile lists to prove nothing was left
    // behind.
    QString Out(const QString &Name) const { return FData->root() + QStringLiteral("/out/") + Name; }

private slots:
    void initTestCase()
    {
        // Windows are closed and sessions torn down between tests, so the application must not
        // quit when its last window closes.
        qApp->setQuitOnLastWindowClosed(false);
        qputenv("HALVEX_NONINTERACTIVE", "1"); // the "saved" notice answers itself
    }

    void init()
    {
        FData = std::make_unique<TestDataDir>();
        QDir().mkpath(FData->root() + QStringLiteral("/out"));
        FSession = std::make_unique<THalvexSession>();
        FWindow = FSession->MainForm();
        // MakeRoll returns 0 when it cannot build the roll, which the next check turns into a
        // failed test.
        FRoll = contactroll::MakeRoll(FWindow->dbConnFilmData, FData->root() + QStringLiteral("/scans"));
        QVERIFY(FRoll != 0);
        // A second film with one frame and no scans, used to show the action disabled for it.
        FNoScans = InsertFilm(FWindow->dbConnFilmData, QStringLiteral("F100"), QStringLiteral("F100"), 1,
                              QStringLiteral("13"), 400, QStringLiteral("2024-07-01 10:00:00"));
        InsertFrame(FWindow->dbConnFilmData, FNoScans, 1);
        // UpdateFilms refreshes the film list so both inserted films can be selected.
        FWindow->Films()->UpdateFilms();
    }

    void cleanup()
    {
        FSession.reset();
        FData.reset();
    }

    void offeredForAFilmWithScans()
    {
        // The same action sits in the File menu and the films' popup menu, so enabling it once
        // covers both.
        QAction *action = Named<QAction>(FWindow, "actContactSheet");
        QVERIFY(Named<QMenu>(FWindow, "mnuFile")->actions().contains(action));
        QVERIFY(Named<QMenu>(FWindow, "popupMenu_Films")->actions().contains(action));
        SelectFilm(FNoScans);
        QVERIFY(!action->isEnabled());
        SelectFilm(FRoll);
        QCOMPARE(FWindow->ImageRoll()->ImageFilenames().size(), 33);
        QVERIFY(action->isEnabled());
        // Every scan excluded from the roll: nothing to put on a sheet, as
        // the menu says when it opens.
        Named<TScrollListBox>(FWindow, "lbFrameRoll")->clear();
        // The menu is never opened here, so aboutToShow is emitted by hand; that is when the
        // action's state is worked out again, now with an empty roll.
        emit Named<QMenu>(FWindow, "mnuFile")->aboutToShow();
        QVERIFY(!action->isEnabled());
    }

    void writesWithProgress()
    {
        SelectFilm(FRoll);
        TContactSheetRequest suggested;
        // RequestChooser stands in for the dialog: it keeps the suggested request and answers with
        // Letter paper and a file under out/.
        FWindow->ContactSheet()->RequestChooser = [&](const TContactSheetRequest &Suggested) {
            suggested = Suggested;
            TContactSheetRequest request;
            request.Options.Paper = halvex::TContactPaper::Letter;
            request.FileName = Out(QStringLiteral("sheet.pdf"));
            return std::optional(request);
        };
        QList<int> steps;
        int maximum = 0;
        // OnProgress is called with the visible progress window at each step; for 33 scans the
        // maximum is 33 and the recorded values run from 0 to 33.
        FWindow->ContactSheet()->OnProgress = [&](QProgressDialog &Dialog) {
            QVERIFY(Dialog.isVisible());
            steps << Dialog.value();
            maximum = Dialog.maximum();
        };
        // Told where the sheet went, with Open beside Close.
        QString notice;
        // Returning true only for an information notice answers "Open", which is why FileOpener
        // then receives the sheet's file exactly once.
        FWindow->ContactSheet()->SavedNotice = [&](const QString &Text, TMsgDlgType Kind) {
            notice = Text;
            return Kind == TMsgDlgType::mtInformation;
        };
        QList<QUrl> opened;
        FWindow->ContactSheet()->FileOpener = [&](const QUrl &File) { opened << File; };
        Named<QAction>(FWindow, "actContactSheet")->trigger();
        // The notice puts a blank line, written as \r\n\r\n, before the path, shown with native
        // separators.
        QCOMPARE(notice, "The contact sheet was saved.\r\n\r\nSaved to " +
                             QDir::toNativeSeparators(Out(QStringLiteral("sheet.pdf"))));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(Out(QStringLiteral("sheet.pdf")))});
        // The suggested file is named after the film and placed in the roll's scan folder.
        QCOMPARE(QFileInfo(suggested.FileName).fileName(), QStringLiteral("Film 12 contact sheet.pdf"));
        QCOMPARE(QFileInfo(suggested.FileName).absolutePath(), QFileInfo(FData->root() + QStringLiteral("/scans")).absoluteFilePath());
        QCOMPARE(maximum, 33);
        QCOMPARE(steps.first(), 0);
        QCOMPARE(steps.last(), 33);
        const QString pdf = Out(QStringLiteral("sheet.pdf"));
        // Letter paper is 612 x 792 points, as the PDF reader reports it.
        QCOMPARE(pdfreader::Info(pdf, QStringLiteral("Page size")), QStringLiteral("612 x 792 pts (letter)"));
        QVERIFY(pdfreader::Text(pdf).contains(contactroll::kTitle));
    }

    void cancelLeavesNoFile()
    {
        SelectFilm(FRoll);
        FWindow->ContactSheet()->RequestChooser = [&](const TContactSheetRequest &) {
            // A request with default options and a file under out/.
            return std::optional(TContactSheetRequest{{}, Out(QStringLiteral("sheet.pdf"))});
        };
        // Cancelling when the progress reaches 3 stops the sheet part way.
        FWindow->ContactSheet()->OnProgress = [](QProgressDialog &Dialog) {
            if (Dialog.value() == 3)
                Dialog.cancel();
        };
        Named<QAction>(FWindow, "actContactSheet")->trigger();
        // Hidden files are listed too, so a partly written file left behind would fail the
        // comparison.
        QCOMPARE(QDir(Out(QString())).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A sleeve has no strips, so the dialog takes no frame count for it.
    void dialogOptions()
    {
        // A new dialog defaults to 6 columns; ticking the sleeve disables the column box, and
        // paper index 1 gives Letter.
        TContactSheetDialog dialog;
        QCOMPARE(dialog.Options().Columns, 6);
        QVERIFY(dialog.sbColumns->isEnabled());
        dialog.cbSleeve->setChecked(true);
        QVERIFY(!dialog.sbColumns->isEnabled());
        dialog.cbPaper->setCurrentIndex(1);
        QCOMPARE(dialog.Options().Paper, halvex::TContactPaper::Letter);
        QVERIFY(dialog.Options().Sleeve);
    }
};

QTEST_MAIN(TestContactSheetFlow)
#include "tst_contact_sheet_flow.moc"
