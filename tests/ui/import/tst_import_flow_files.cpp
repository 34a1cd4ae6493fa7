// "Choose a File..." and "Choose a Folder..." driven through the main window
// with small F6 and Lumu data files: messages, how the film filters follow
// the import, default rights, and a folder whose import fails mid-way.
#include "app/library/sql_grid_model.h"
#include "cameras/data_file_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/shell/app_session.h"
#include "ui/shell/main_window.h"
#include "ui/import/file_import_controller.h"
#include "ui/library/film_list_controller.h"
#include "ui/ui_test_helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QProgressBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An F6 data file of one film with two frames.
QStringList F6File(int FilmNumber)
{
    // Five lines: the film header, the film row with speed 400 and the given number, the frame
    // header, then frames 1 and 2. WriteFolder relies on these indexes when it cuts after index 2
    // or inserts a bad line at index 4.
    return {QStringLiteral("Film speed,Film number,Camera ID"), QStringLiteral("400,%1,0").arg(FilmNumber),
            QStringLiteral("Frame No.,Shutter speed,Aperture,Focal length,Maximum aperture,Metering system type,"
                           "Exposure mode,Flash sync mode,Exposure compensation,Metered value difference,"
                           "Flash exposure compensation,Flash mode,Multiple exposure,AE lock,Vibration reduction,"
                           "Date,Time"),
            QStringLiteral("1,250,F16,50,F1.4,Center weighted,Aperture-priority auto,,+0.3,+1.0,0.0,None,None,"
                           "AE Lock off,VR off,2005/06/14,9:13"),
            QStringLiteral("2,125,F3.5,35(28-105),F3.5-F4.5,Spot,Shutter-priority auto,,-0.7,-1.3,0.0,None,None,"
                           "AE Lock off,VR off,2005/06/14,9:26")};
}

QStringList LumuFile(const QString &FilmName)
{
    // The film name goes in the second tab-separated field, which folderFailingMidway later finds
    // as films.film_number. The file holds a single frame row.
    return fixtures::lumuFile(QStringLiteral("400\t%1\tLeica M6").arg(FilmName),
                              {fixtures::lumuRow(1, "1/250", "F5.6", "bridge", "48.8566", "2.3522")});
}

// name=kind entries: kind "F6:<number>", "F6 cut:<number>", "F6 damaged:<number>"
// (a bad line after the first frame), "LUMU:<film name>" or "text".
void WriteFolder(const QString &folder, const QStringList &files)
{
    // Each entry is split at its first '=': the part before it is the file name under folder,
    // which may name a subfolder as in "sub/N0014.txt". The part after it is the kind, whose
    // prefix length sets the mid() offset, so "F6 cut:12" drops 7 characters to leave "12".
    for (const QString &entry : files) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QString kind = entry.section(QLatin1Char('='), 1);
        QStringList lines;
        if (kind.startsWith(QLatin1String("F6:")))
            lines = F6File(kind.mid(3).toInt());
        else if (kind.startsWith(QLatin1String("F6 cut:")))
            lines = F6File(kind.mid(7).toInt()).mid(0, 3); // cut after its headers
        else if (kind.startsWith(QLatin1String("F6 damaged:"))) {
            lines = F6File(kind.mid(11).toInt());
            // Inserted at index 4, between frame 1 and frame 2, so only frame 1 comes before the
            // first bad line. The bad line and frame 2 after it are the 2 unread lines that
            // damagedFileIsToldIncomplete expects.
            lines.insert(4, QStringLiteral("2,125,F3.5,35(28-1"));
        }
        else if (kind.startsWith(QLatin1String("LUMU:")))
            lines = LumuFile(kind.mid(5));
        else
            lines = {QStringLiteral("just some notes")};
        // A failed write ends only this helper, through QVERIFY's return, and the failure is still
        // recorded against the running test.
        QVERIFY(fixtures::writeLines(folder + QLatin1Char('/') + name, lines));
    }
}

// Ties a fresh session to scripted prompts, so every message the window shows is collected in
// Prompts->Shown instead of waiting for a user.
struct TFileImportSession {
    THalvexSession Session;
    TScriptedPrompts *Prompts = nullptr;

    TFileImportSession()
    {
        auto prompts = std::make_unique<TScriptedPrompts>();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. From
        // then on the window owns the prompts, and Prompts stays valid as long as Session does.
        Prompts = prompts.get();
        Window()->SetPrompts(std::move(prompts));
    }
    THalvexMainForm *Window() const { return Session.MainForm(); }

    int Count(const QString &sql) const
    {
        QSqlQuery q(Window()->dbConnFilmData);
        // Returns the first column of the first row as an int, or -1 when the query fails or
        // yields no row, so a broken query cannot pass as a zero count.
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    // Camera filter on the first camera, both date filters on.
    void SetFilters()
    {
        THalvexMainForm *w = Window();
        Named<QCheckBox>(w, "cbFilmFilterLimitByCamera")->setChecked(true);
        // The first camera entry is what the "nothing new" row expects to find unchanged, "Minolta
        // DM7", with the after date ten days back and the before date five days back.
        Named<QComboBox>(w, "cbFilmFilterCameraType")->setCurrentIndex(0);
        Named<QDateEdit>(w, "deFilmFilterImportDateAfter")->setDate(QDate::currentDate().addDays(-10));
        Named<QCheckBox>(w, "cbFilmFilterImportedAfter")->setChecked(true);
        Named<QDateEdit>(w, "deFilmFilterImportDateBefore")->setDate(QDate::currentDate().addDays(-5));
        Named<QCheckBox>(w, "cbFilmFilterImportedBefore")->setChecked(true);
    }
    // "<camera filter>|<after>|<before>" with "-" for an unchecked one.
    QString Filters() const
    {
        THalvexMainForm *w = Window();
        // An unchecked filter prints "-" whatever its widget holds, so "-|-|-" means all three
        // filters are off.
        const auto state = [](QCheckBox *box, const QString &value) { return box->isChecked() ? value : "-"; };
        return state(Named<QCheckBox>(w, "cbFilmFilterLimitByCamera"),
                     Named<QComboBox>(w, "cbFilmFilterCameraType")->currentText()) +
               "|" +
               state(Named<QCheckBox>(w, "cbFilmFilterImportedAfter"),
                     Named<QDateEdit>(w, "deFilmFilterImportDateAfter")->date().toString(Qt::ISODate)) +
               "|" +
               state(Named<QCheckBox>(w, "cbFilmFilterImportedBefore"),
                     Named<QDateEdit>(w, "deFilmFilterImportDateBefore")->date().toString(Qt::ISODate));
    }
};

QString Iso(int daysFromToday)
{
    // Dates are compared as yyyy-MM-dd text relative to the day the test runs, so Iso(0) is today
    // and Iso(-10) matches the after date that SetFilters sets.
    return QDate::currentDate().addDays(daysFromToday).toString(Qt::ISODate);
}

} // namespace

class TestImportFlowFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set once, before any session is built by the tests below.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        // Keeps the application running when a test's main window closes, so the later tests can
        // still run.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void folderImport_data()
    {
        // "files" uses WriteFolder's name=kind entries, "message" is the one expected prompt
        // before the unread-file part is appended, "filters" is the Filters() text after the
        // import, and "listed" is the film list's row count.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("unread"); // the file listed as no film data

        // Two F6 films: the camera filter moves to Nikon F6, the after date stays ten days back,
        // and the before date moves to today.
        QTest::newRow("all F6 follow the camera")
            << QStringList{"N0012.txt=F6:12", "N0013.txt=F6:13"}
            << "Information: Import was completed, 2 new film records were imported from the folder."
            << "Nikon F6|" + Iso(-10) + "|" + Iso(0) << 2 << "";
        // The last file examined brought nothing: the filters are reset.
        QTest::newRow("F6 then a text file")
            << QStringList{"N0012.txt=F6:12", "N0013.txt=F6:13", "notes.txt=text"}
            << "Warning: Import was completed, 2 new film records were imported from the folder."
            << "-|-|-" << 2 << "notes.txt";
        // Films from two different kinds of device leave no single camera to filter on, so all
        // three filters are turned off.
        QTest::newRow("F6 and Lumu reset the filters")
            << QStringList{"a.txt=F6:12", "b.txt=LUMU:Portra", "c.txt=F6:13"}
            << "Information: Import was completed, 3 new film records were imported from the folder."
            << "-|-|-" << 3 << "";
        // Only notes.txt is reported as unread. The hidden file, the file in a subfolder and the
        // .csv file are not examined, so no film arrives and the filters set by SetFilters stay as
        // they were.
        QTest::newRow("nothing new")
            << QStringList{"notes.txt=text", ".hidden.txt=F6:12", "sub/N0014.txt=F6:14", "N0015.csv=F6:15"}
            << "Warning: No new film records were found in specified folder."
            << "Minolta DM7|" + Iso(-10) + "|" + Iso(-5) << 0 << "notes.txt";
    }
    void folderImport()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        QFETCH(QString, filters);
        QFETCH(int, listed);
        QFETCH(QString, unread);
        TestDataDir data;
        QTemporaryDir folder;
        WriteFolder(folder.path(), files);
        TFileImportSession s;
        s.SetFilters();
        // Replacing the chooser with the temporary folder's path skips the folder dialog.
        s.Window()->FileImport()->DataFolderChooser = [&folder] { return folder.path(); };
        Named<QAction>(s.Window(), "actImportDataFromFolder")->trigger();
        // The unread part is built with CRLF breaks and native separators, matching the prompt
        // text exactly on each platform.
        if (!unread.isEmpty())
            message += "\r\n\r\nThese files hold no film data Halvex can read:\r\n" +
                       QDir::toNativeSeparators(folder.filePath(unread)) +
                       ": its first line, \u201Cjust some notes\u201D, begins no camera, light meter or logbook file "
                       "Halvex reads";
        // Exactly one prompt, so no extra error or second message appeared.
        QCOMPARE(s.Prompts->Shown, QStringList{message});
        QCOMPARE(s.Filters(), filters);
        QCOMPARE(s.Window()->Films()->Model()->rowCount(), listed);
        // The progress bar must be hidden again once the import ends; folderFailingMidway checks
        // the same after a failure.
        QVERIFY(Named<QProgressBar>(s.Window(), "pbFilmImport")->isHidden());
    }

    // A file whose import raises: the error is shown, the films of the files
    // before it stay and are listed, the files after it are not read. The
    // failing film's rights are written in its own transaction, so it is not
    // stored without them.
    void folderFailingMidway()
    {
        TestDataDir data;
        QTemporaryDir folder;
        WriteFolder(folder.path(), {"a.txt=LUMU:Portra", "b.txt=LUMU:Ektar", "c.txt=LUMU:Tri-X"});
        TFileImportSession s;
        QSqlQuery q(s.Window()->dbConnFilmData);
        // The temporary trigger exists only on the window's own connection. It aborts any write of
        // exif_author_name to frames of the film named Ektar, so the second file fails while its
        // default rights are written, after its film row already exists.
        QVERIFY(q.exec("CREATE TEMP TRIGGER full_disk BEFORE UPDATE OF exif_author_name ON frames WHEN "
                       "(SELECT film_number FROM films WHERE id=NEW.film_id)='Ektar' BEGIN SELECT "
                       "RAISE(ABORT, 'database or disk is full'); END"));
        s.Window()->FileImport()->DataFolderChooser = [&folder] { return folder.path(); };
        Named<QAction>(s.Window(), "actImportDataFromFolder")->trigger();
        // Only one prompt: the error takes the place of the completion message.
        QCOMPARE(s.Prompts->Shown.size(), 1);
        QVERIFY2(s.Prompts->Shown[0].startsWith("Error: ") && s.Prompts->Shown[0].contains("disk is full"),
                 qPrintable(s.Prompts->Shown[0]));
        QCOMPARE(s.Count("SELECT count(*) FROM films WHERE film_number='Portra'"), 1);
        QCOMPARE(s.Count("SELECT count(*) FROM films"), 1); // Ektar rolled back, Tri-X never read
        // No frame is left pointing at a film that the rollback removed.
        QCOMPARE(s.Count("SELECT count(*) FROM frames WHERE film_id NOT IN (SELECT id FROM films)"), 0);
        QCOMPARE(s.Window()->Films()->Model()->rowCount(), 1);
        QVERIFY(Named<QProgressBar>(s.Window(), "pbFilmImport")->isHidden());
    }

    // A recognised file that is refused is reported as an error with its
    // reason, never as "nothing new"; the other files are still imported.
    void folderWithRefusedFile()
    {
        TestDataDir data;
        QTemporaryDir folder;
        // "F6 cut" keeps only the three header lines, so N0012.txt is recognised as F6 data yet
        // holds no frame.
        WriteFolder(folder.path(), {"N0012.txt=F6 cut:12", "N0013.txt=F6:13"});
        TFileImportSession s;
        s.Window()->FileImport()->DataFolderChooser = [&folder] { return folder.path(); };
        Named<QAction>(s.Window(), "actImportDataFromFolder")->trigger();
        // The error for the refused file comes first, then a completion message that counts only
        // N0013.txt, in the singular form.
        QCOMPARE(s.Prompts->Shown.size(), 2);
        QVERIFY2(s.Prompts->Shown[0].startsWith("Error: There was an error while importing film data.")
                     && s.Prompts->Shown[0].endsWith("N0012.txt: The file holds no frame that can be read."),
                 qPrintable(s.Prompts->Shown[0]));
        QCOMPARE(s.Prompts->Shown[1], QStringLiteral("Information: Import was completed, 1 new film record was "
                                                      "imported from the folder."));
        QCOMPARE(s.Count("SELECT count(*) FROM films"), 1);
    }

    // A damaged file keeps the frames before its first bad line, and the
    // user is told the film is incomplete, alone or in a folder.
    void damagedFileIsToldIncomplete()
    {
        TestDataDir data;
        QTemporaryDir single;
        QTemporaryDir folder;
        WriteFolder(single.path(), {"N0012.txt=F6 damaged:12"});
        WriteFolder(folder.path(), {"N0014.txt=F6 damaged:14", "N0015.txt=F6:15"});
        TFileImportSession s;
        // Both damaged files share this text; %1 is the film number from the data file, 12 and 14
        // here.
        const QString incomplete = QStringLiteral("Film %1 is incomplete: 2 line(s) of the file could not be read.");

        s.Window()->FileImport()->DataFileChooser = [&single] { return single.filePath("N0012.txt"); };
        Named<QAction>(s.Window(), "actImportDataFromFile")->trigger();
        QCOMPARE(s.Prompts->Shown,
                 QStringList{"Information: Film data has been imported.\r\n\r\n" + incomplete.arg(12)});
        // Frame 1 is the only frame of film 12 that is kept.
        QCOMPARE(s.Count("SELECT frame_count FROM films WHERE film_number='12'"), 1);

        s.Prompts->Shown.clear();
        s.Window()->FileImport()->DataFolderChooser = [&folder] { return folder.path(); };
        Named<QAction>(s.Window(), "actImportDataFromFolder")->trigger();
        QCOMPARE(s.Prompts->Shown,
                 QStringList{"Information: Import was completed, 2 new film records were imported from the "
                             "folder.\r\n\r\n" + QDir::toNativeSeparators(folder.filePath("N0014.txt")) + ": " +
                             incomplete.arg(14)});
        // One frame from film 12, one from damaged film 14 and two from the undamaged film 15.
        QCOMPARE(s.Count("SELECT count(*) FROM frames"), 1 + 1 + 2);
    }

    // One file: imported with the default rights, then nothing new; a
    // cancelled choice does nothing.
    void fileImport()
    {
        TestDataDir data;
        WriteSettingsFile(data.path(), {"exif_author=Ann", "exif_copyright=(c) Ann"});
        QTemporaryDir folder;
        WriteFolder(folder.path(), {"N0012.txt=F6:12", "notes.txt=text"});
        TFileImportSession s;
        s.SetFilters();
        // An empty path stands for a cancelled dialog, so the first trigger must show nothing.
        QString chosen;
        s.Window()->FileImport()->DataFileChooser = [&chosen] { return chosen; };

        Named<QAction>(s.Window(), "actImportDataFromFile")->trigger();
        QVERIFY(s.Prompts->Shown.isEmpty());

        chosen = folder.filePath("N0012.txt");
        Named<QAction>(s.Window(), "actImportDataFromFile")->trigger();
        QCOMPARE(s.Prompts->Shown, QStringList{"Information: Film data has been imported."});
        // As in the single-camera folder case, the camera moves to Nikon F6 and the before date to
        // today.
        QCOMPARE(s.Filters(), "Nikon F6|" + Iso(-10) + "|" + Iso(0));
        QCOMPARE(s.Window()->Films()->Model()->rowCount(), 1);
        QCOMPARE(s.Count("SELECT count(*) FROM frames WHERE exif_author_name='Ann' AND "
                         "exif_copyright_notice='(c) Ann'"),
                 2);

        s.Prompts->Shown.clear();
        Named<QAction>(s.Window(), "actImportDataFromFile")->trigger(); // the same film again: skipped
        // The second path points at a file with no film data; each of the two triggers adds one
        // prompt, in order.
        chosen = folder.filePath("notes.txt");
        Named<QAction>(s.Window(), "actImportDataFromFile")->trigger();
        // Nothing new for the film already stored; the reason for a file of no film data.
        const QString nothing = "Information: No new film data has been found in the specified file.";
        const QString notes = "Warning: This file holds no film data Halvex can read.\r\n\r\n" +
                              QDir::toNativeSeparators(chosen) +
                              ": its first line, \u201Cjust some notes\u201D, begins no camera, light meter or "
                              "logbook file Halvex reads";
        // The extra parentheses keep the brace list's comma out of QCOMPARE's macro arguments.
        QCOMPARE(s.Prompts->Shown, (QStringList{nothing, notes}));
        // Neither the repeated film nor the notes file stored anything.
        QCOMPARE(s.Count("SELECT count(*) FROM films"), 1);
    }
};

// QTEST_MAIN builds the application object that qApp refers to in initTestCase, then runs each
// private slot, with folderImport_data feeding folderImport row by row.
QTEST_MAIN(TestImportFlowFiles)
#include "tst_import_flow_files.moc"
