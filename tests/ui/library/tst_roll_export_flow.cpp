// "Export Selected Roll" from the main window: the save dialog's file type
// chooses the separator and the extension; the user hears how it went.
#include "app/library/sql_grid_model.h"
#include "support/csv_reader.h"
#include "support/film_rows.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/shell/main_window.h"
#include "ui/library/film_list_controller.h"
#include "ui/library/roll_export_controller.h"
#include "ui/ui_test_helpers.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

namespace {

// findChild returns null when no child of type T carries that object name, and every caller here
// uses the result straight away, so the names must match the window's object names exactly.
template <class T = QWidget>
T *Component(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Answers the save dialog once it is up: file type and typed name.
void WhenSaveDialogShows(QFileDialog *dialog, const QString &nameFilter, const QString &folder,
                         const QString &fileName)
{
    // The triggered action does not return until the dialog has closed, so the answer has to come
    // from inside that wait: the timer checks every 20 ms from the event loop that runs while the
    // dialog is up, and acts only once the dialog is visible.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The strings are captured by value because this function returns long before the timer fires;
    // with the timer as context object the connection ends when deleteLater removes it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, dialog, nameFilter, folder, fileName] {
        if (dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // The filter is chosen before the name is typed, and the filter is what decides both
            // the separator and any extension that is added, as the data rows of
            // fileTypeChoosesSeparatorAndExtension show.
            dialog->selectNameFilter(nameFilter);
            dialog->setDirectory(folder);
            // Typed into the name field, which has the focus.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(fileName);
            // As the Save button does once the name is checked.
            QMetaObject::invokeMethod(dialog, "done", Q_ARG(int, QDialog::Accepted));
        }
    });
    timer->start();
}

} // namespace

// init builds a fresh data folder, session and library for every test function, and cleanup tears
// them down, so no test sees another's files or selection.
class TestRollExportFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixed so the message texts compared below are the English ones whatever the machine's
        // locale is.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The main window need not be shown, so closing a dialog or message box could otherwise
        // count as closing the last window and quit the application in the middle of a test.
        qApp->setQuitOnLastWindowClosed(false);
        // With the variable unset the export reports through a real message box, which
        // WhenMessageBoxShows answers and reads.
        qunsetenv("HALVEX_NONINTERACTIVE"); // the messages are read here
    }

    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FSession = std::make_unique<THalvexSession>();
        FWindow = FSession->MainForm();
        // The notes hold double quotes so the read-back shows whether quoting survives the
        // separator; frame 1 is a bulb exposure, which the export must write as "Yes".
        const qint64 film = InsertFilm(FWindow->dbConnFilmData, QStringLiteral("F100"), QStringLiteral("F100"),
                                       QVariant(), QStringLiteral("12"), 400,
                                       QStringLiteral("2016-01-02 10:00:00.000"),
                                       {{QStringLiteral("notes"), QStringLiteral("the \"good\" roll")}});
        InsertFrame(FWindow->dbConnFilmData, film, 1,
                    {{QStringLiteral("is_bulb"), true}, {QStringLiteral("shutter_speed_text"), QStringLiteral("Bulb")}});
        // Refreshes the list so row 0 exists when a test selects it.
        FWindow->Films()->UpdateFilms();
    }

    void cleanup()
    {
        // The session goes first, before the folder it works in is removed.
        FSession.reset();
        FData.reset();
    }

    // The action stays off until a film row is selected; the dialog offers CSV first and starts on
    // it, and it keeps asking before replacing a file.
    void enabledWithASelectedFilm()
    {
        auto *export_ = Component<QAction>(FWindow, "actExportSelectedRoll");
        QVERIFY(!export_->isEnabled());
        FWindow->Films()->SelectFilmRow(0);
        QVERIFY(export_->isEnabled());
        auto *dialog = Component<QFileDialog>(FWindow, "FilmExportSaveDialog");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export film roll"));
        QCOMPARE(dialog->nameFilters(), (QStringList{QStringLiteral("Comma-separated files (*.csv)"),
                                                    QStringLiteral("Tab-separated files (*.txt)")}));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Comma-separated files (*.csv)"));
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    }

    // Columns: the filter picked, the name typed, the file name expected on disk and the separator
    // used to read it back. "roll12" under the CSV filter gains ".csv"; "roll12.TXT" under the tab
    // filter already has the extension in another case and is kept as typed.
    void fileTypeChoosesSeparatorAndExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("separator");
        QTest::newRow("comma, extension added") << "Comma-separated files (*.csv)" << "roll12" << "roll12.csv" << ",";
        QTest::newRow("tab, own extension kept") << "Tab-separated files (*.txt)" << "roll12.TXT" << "roll12.TXT"
                                                 << "\t";
    }
    void fileTypeChoosesSeparatorAndExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, separator);
        FWindow->Films()->SelectFilmRow(0);
        const QString folder = FData->root();
        // Both answers are registered before the trigger, since trigger runs the dialog, the
        // export and the message box before it returns.
        WhenSaveDialogShows(FWindow->RollExport()->FilmExportSaveDialog, filter, folder, typed);
        QString message;
        // The box is accepted so the export flow can finish and trigger can return.
        WhenMessageBoxShows([&message](QMessageBox *box) {
            message = box->text();
            box->accept();
        });
        Component<QAction>(FWindow, "actExportSelectedRoll")->trigger();
        const QString path = folder + QLatin1Char('/') + written;
        // The user is told where the file went.
        QCOMPARE(message, QStringLiteral("Export completed.\r\n\r\nSaved to ") + path);
        // Exactly one roll12 file exists, so the name was not written twice or with a doubled
        // extension.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("roll12*")}), QStringList{written});

        // The file is read back with the separator from the row; the quoted notes must come back
        // unchanged, and the first headings of both blocks must be the expected ones.
        const TRollBlocks roll = RollBlocksOf(ReadCsvWithPython(path, separator));
        QVERIFY2(roll.Error.isEmpty(), qPrintable(roll.Error));
        QCOMPARE(roll.FilmNames.first(), QStringLiteral("camera_name"));
        QCOMPARE(roll.Film(QStringLiteral("notes")), QStringLiteral("the \"good\" roll"));
        QCOMPARE(roll.FrameHeadings.first(), QStringLiteral("frame_number"));
        QCOMPARE(roll.Frames.size(), 1);
        QCOMPARE(roll.Frame(0, QStringLiteral("is_bulb")), QStringLiteral("Yes"));
    }

    // A folder is put where the file would be written, so opening it for writing fails and the
    // error path is taken.
    void unwritableFileIsReported()
    {
        FWindow->Films()->SelectFilmRow(0);
        const QString busy = FData->root() + QStringLiteral("/busy.csv");
        QVERIFY(QDir().mkpath(busy)); // a folder where the file would go
        QString message;
        WhenMessageBoxShows([&message](QMessageBox *box) {
            message = box->text();
            box->accept();
        });
        // Called directly with "/busy" and the CSV format: the ".csv" added to the name gives
        // "/busy.csv", which is the folder made above.
        FWindow->RollExport()->ExportSelectedRollTo(FData->root() + QStringLiteral("/busy"),
                                                    halvex::TRollExportFormat::Csv);
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write to this file - it may be used by another process. "
                                                   "Please choose a different file.\r\n\r\n")),
                 qPrintable(message));
        // The system's reason follows, so the user can tell a folder from a lock.
        QVERIFY2(message.size() > message.indexOf(QStringLiteral("\r\n\r\n")) + 4, qPrintable(message));
        // The failed export left the folder in place rather than removing or replacing it.
        QVERIFY(QFileInfo(busy).isDir());
    }

    // Cancelling the save dialog must leave the data folder without files.
    void cancelledDialogWritesNothing()
    {
        FWindow->Films()->SelectFilmRow(0);
        // Same polling as WhenSaveDialogShows, but the dialog is rejected instead of filled in.
        auto *timer = new QTimer;
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, timer, [this, timer] {
            if (FWindow->RollExport()->FilmExportSaveDialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                FWindow->RollExport()->FilmExportSaveDialog->reject();
            }
        });
        timer->start();
        Component<QAction>(FWindow, "actExportSelectedRoll")->trigger();
        QCOMPARE(QDir(FData->root()).entryList(QDir::Files), QStringList());
    }

private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<THalvexSession> FSession;
    // Not owned: it points into FSession and is only valid between init and cleanup.
    THalvexMainForm *FWindow = nullptr;
};

QTEST_MAIN(TestRollExportFlow)
#include "tst_roll_export_flow.moc"
