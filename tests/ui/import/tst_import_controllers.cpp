// The import controllers built without the main window: widgets made here, a
// real library, the emulated F100 behind the adapter port, and a film list
// side that notes what it was told.
#include "app/adapter_port.h"
#include "app/import/import_summary.h"
#include "app/library/film_database.h"
#include "cameras/camera_class_list.h"
#include "cameras/data_file_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"
#include "ui/import/camera_import_controller.h"
#include "ui/import/file_import_controller.h"
#include "ui/library/film_list_side.h"

#include <QAction>
#include <QProgressBar>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// The film list as the import flows see it: each call, in order.
class TRecordedFilmList : public TFilmListSide {
public:
    // Records the state and the call together, so ImportRunning() answers with whatever the last
    // call set, and the "running" and "done" entries let a test check that the import brackets its
    // other calls.
    void SetImportRunning(bool Running) override
    {
        Running_ = Running;
        Calls << (Running ? QStringLiteral("running") : QStringLiteral("done"));
    }
    bool ImportRunning() const override { return Running_; }
    void ClearFilmSelection() override { Calls << QStringLiteral("unselect"); }
    void UpdateFilms() override { Calls << QStringLiteral("update"); }
    void ResetFilmFilters() override { Calls << QStringLiteral("reset"); }
    void AdjustFilmFiltersForImport(const QString &Tag) override { Calls << QStringLiteral("follow ") + Tag; }
    void SelectFilm(qint64 FilmID) override { Calls << QStringLiteral("select %1").arg(FilmID); }

    // One entry per call, in call order; "follow" and "select" entries carry their argument, so a
    // test can compare the whole sequence with one QStringList.
    QStringList Calls;

private:
    // Starts false, so ImportRunning() reports no import until SetImportRunning(true) has been
    // called.
    bool Running_ = false;
};

// Holds every object the controllers are given by pointer: Services and the widget structs point
// into the rig, so a controller must not outlive the rig it was built from.
struct TImportRig {
    QWidget Host;
    TScriptedPrompts Prompts;
    TCameraClassList Classes;
    TAdapterPort Port;
    TPreferences Preferences;
    TRecordedFilmList Films;
    TImportServices Services;
    QAction ImportData, FromFile, FromFolder, CameraSetup;
    // Parented to Host, so these widgets are deleted together with Host and their raw pointers
    // need no cleanup of their own.
    QToolButton *ShowFilters = new QToolButton(&Host);
    QToolButton *CancelImport = new QToolButton(&Host);
    QProgressBar *Progress = new QProgressBar(&Host);
    QWidget *Busy = new QWidget(&Host);

    explicit TImportRig(QSqlDatabase Db)
    {
        Services.FilmDB = Db;
        Services.Classes = &Classes;
        Services.Port = &Port;
        Services.Preferences = &Preferences;
        // The controller reaches the prompts through this lambda, so every dialog it shows goes to
        // this rig's TScriptedPrompts and is recorded in Prompts.Shown.
        Services.Prompts = [this]() -> TUserPrompts & { return Prompts; };
        Services.Films = &Films;
        Services.DialogParent = &Host;
    }
    // Hands the camera controller the rig's own actions and widgets, so a test can read enabling
    // and captions on the same objects the controller changes.
    TCameraImportWidgets CameraWidgets()
    {
        TCameraImportWidgets w;
        w.actImportData = &ImportData;
        w.actImportDataFromFile = &FromFile;
        w.actImportDataFromFolder = &FromFolder;
        w.bbShowFilmFilters = ShowFilters;
        w.pbFilmImport = Progress;
        w.aniFilmImport = Busy;
        w.actCameraSetup = &CameraSetup;
        w.bbCancelImport = CancelImport;
        return w;
    }
    // The file controller gets only the file and folder actions and the progress bar, a smaller
    // set than the camera controller takes.
    TFileImportWidgets FileWidgets()
    {
        TFileImportWidgets w;
        w.actImportDataFromFile = &FromFile;
        w.actImportDataFromFolder = &FromFolder;
        w.pbFilmImport = Progress;
        return w;
    }
};

// Returns the first column of the first row as an int, or -1 when the query fails or returns no
// row, so a broken query fails a comparison instead of passing as zero.
int Count(QSqlDatabase Db, const QString &Sql)
{
    QSqlQuery query(Db);
    return query.exec(Sql) && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class TestImportControllers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set once for the whole run, before any controller or port reads them; the last one
        // points the adapter port at the emulated F100.
        qputenv("HALVEX_NONINTERACTIVE", "1");
        qputenv("HALVEX_SIM_WIRE_TIMING", "0");
        qputenv(TAdapterPort::EnvironmentVariable(), "sim:F100");
    }
    void init()
    {
        // Each test function gets a fresh data directory and a new connection under a unique name.
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("import"))));
    }
    void cleanup()
    {
        // Released in the reverse order of init: the connection goes before the data directory.
        FConnection.reset();
        FData.reset();
    }

    // "Import Data": the emulated camera's films land in the library while
    // no film is selected and the controls are off; afterwards the list
    // follows the camera and the summary is shown.
    void cameraFilmsLandInTheLibrary()
    {
        TImportRig rig(Db());
        // With deletion set to Never, no erase question is asked, and the summary ends with the
        // films remaining in the camera.
        rig.Preferences.FilmDataDeletion = TFilmDataDeletion::Never;
        TCameraImportController controller(rig.CameraWidgets(), rig.Services, &rig.Host);
        controller.ImportRetryPauseMsec = 0;
        bool offDuringImport = false;
        // The check runs at the moment the "Reading films from" text is shown, mid-import, and
        // records whether every import control was off and the film list was told an import runs.
        connect(&controller, &TCameraImportController::ProgressShown, this, [&](const QString &Text) {
            if (Text.startsWith(QLatin1String("Reading films from")))
                offDuringImport = !rig.ImportData.isEnabled() && !rig.CameraSetup.isEnabled() &&
                                  !rig.ShowFilters->isEnabled() && rig.Films.ImportRunning();
        });

        // The trigger starts a background task: it is running right after the trigger, and
        // qWaitFor keeps processing events until it ends or 60 seconds pass.
        rig.ImportData.trigger();
        QVERIFY(controller.IsTaskRunning());
        QVERIFY(QTest::qWaitFor([&controller] { return !controller.IsTaskRunning(); }, 60000));

        // The emulated camera yields more than one film, so a count above 1 shows the import
        // stored several films, not just one.
        const int stored = Count(Db(), QStringLiteral("SELECT count(*) FROM films WHERE camera_type_tag='F100'"));
        QVERIFY(stored > 1);
        QVERIFY(Count(Db(), QStringLiteral("SELECT count(*) FROM frames")) > 0);
        // The exact order: the list is marked running, the selection is cleared, the filters
        // follow the camera tag, and the list is marked done; neither "update" nor "select" may
        // appear.
        QCOMPARE(rig.Films.Calls, (QStringList{"running", "unselect", "follow F100", "done"}));
        QVERIFY(offDuringImport);
        QCOMPARE(rig.ImportData.text(), QStringLiteral("Import Data"));
        QVERIFY(rig.ImportData.isEnabled() && rig.CameraSetup.isEnabled() && rig.ShowFilters->isEnabled());
        // The summary counts what was stored; the camera keeps its films.
        QCOMPARE(rig.Prompts.Shown.size(), 1);
        // The expected text is built from the database counts, so it matches whatever the emulator
        // supplied; startsWith allows further text after the summary.
        QVERIFY2(rig.Prompts.Shown.first().startsWith(
                     QStringLiteral("Information: Import was completed. %1 new film records were imported. They "
                                    "hold %2 frames. These film records are remaining in your camera.")
                         .arg(stored)
                         .arg(Count(Db(), QStringLiteral("SELECT count(*) FROM frames")))),
                 qPrintable(rig.Prompts.Shown.first()));
    }

    // "Choose a File...": a data file lands and the list follows its camera;
    // the same file again, with existing films skipped by preference, is
    // nothing new.
    void dataFileLands()
    {
        TImportRig rig(Db());
        // Skipping existing films makes the second import of the same file store nothing.
        rig.Preferences.SkipExistingFilms = true;
        TFileImportController controller(rig.FileWidgets(), rig.Services, &rig.Host);
        const QString file = FData->root() + QStringLiteral("/roll.txt");
        QVERIFY(fixtures::writeLines(file, fixtures::lumuFile(QStringLiteral("400\tBeach\tLeica M6"),
                                                              {fixtures::lumuRow(1, "1/250", "F5.6", "dune",
                                                                                 "48.8566", "2.3522")})));
        // Replaces the file dialog, so each trigger imports the same path without user input.
        controller.DataFileChooser = [&file] { return file; };

        // The file import completes within trigger(): the counts are read right afterwards, with
        // no wait.
        rig.FromFile.trigger();
        QCOMPARE(Count(Db(), QStringLiteral("SELECT count(*) FROM films")), 1);
        QCOMPARE(Count(Db(), QStringLiteral("SELECT count(*) FROM frames")), 1);
        QSqlQuery tag(Db());
        QVERIFY(tag.exec(QStringLiteral("SELECT camera_type_tag FROM films")) && tag.next());
        // The file import makes a single "follow" call, with the tag read back from the stored
        // film, and none of the running, unselect or done calls of the camera import.
        QCOMPARE(rig.Films.Calls, QStringList{QStringLiteral("follow ") + tag.value(0).toString()});
        QCOMPARE(rig.Prompts.Shown,
                 QStringList{QStringLiteral("Information: ") + QLatin1String(halvex::import_texts::kFileImported)});

        // Cleared, so the next comparison sees only the second import's message.
        rig.Prompts.Shown.clear();
        rig.FromFile.trigger();
        QCOMPARE(Count(Db(), QStringLiteral("SELECT count(*) FROM films")), 1);
        QCOMPARE(rig.Prompts.Shown,
                 QStringList{QStringLiteral("Information: ") + QLatin1String(halvex::import_texts::kFileNothingNew)});
    }

private:
    // Valid only between init() and cleanup(), while FConnection holds an open connection.
    QSqlDatabase Db() { return FConnection->db(); }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
};

QTEST_MAIN(TestImportControllers)
#include "tst_import_controllers.moc"
