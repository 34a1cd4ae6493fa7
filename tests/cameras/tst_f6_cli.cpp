// The F6 end to end through the programs: halvex-camsim serves the F6
// emulator on a pseudo-terminal, halvex-cli downloads from it and imports
// the camera's data files into the per-user library.

#include "support/cli_runner.h"
#include "support/library_query.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

namespace {

// A single F6 data file whose film line is "400,12,3", so it imports as film 780 at ISO 400 with
// 36 frames.
const QString kFixture = QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT");

} // namespace

class TestF6Cli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void downloadThroughCamsim();
    void importDataFiles();

private:
    QStringList column(const QString &SQL);
    // Created fresh in init and released in cleanup, so each test function works on its own
    // library; column() reads filmdata.db from its path.
    std::unique_ptr<TestDataDir> FData;
};

void TestF6Cli::init()
{
    FData = std::make_unique<TestDataDir>();
    // Cleared before every test so neither test starts with this variable set in the process
    // environment.
    qunsetenv("HALVEX_ADAPTER_PORT");
}

void TestF6Cli::cleanup()
{
    FData.reset();
}

QStringList TestF6Cli::column(const QString &SQL)
{
    // Each result row comes back as one string, so callers build multi-field rows by concatenating
    // with '||' in the SQL.
    return libraryColumn(FData->path() + QStringLiteral("/filmdata.db"), SQL);
}

void TestF6Cli::downloadThroughCamsim()
{
    {
        // Inner scope: the simulator lives only until the closing brace, so the second block
        // starts a separate camera. This --films spec gives the two films found by the queries at
        // the end: 780 at ISO 400 with 36 frames, and 782 at ISO 100 with 4.
        TCamsimProcess camera({QStringLiteral("--camera"), QStringLiteral("F6"), QStringLiteral("--films"),
                               QStringLiteral("long;780/400x36+zoom;782/100x4+flash+multi")});
        // An empty device name means the simulator offered no pseudo-terminal; stopping here
        // avoids running the CLI with an empty --port.
        QVERIFY(!camera.Device().isEmpty());
        const TCliRun r = runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device()});
        // On failure the message carries both output streams, so the CLI's own complaint shows in
        // the test log.
        QVERIFY2(r.Code == 0, qPrintable(r.Out + r.Err));
        QVERIFY(r.Out.contains(QStringLiteral("Camera: Nikon F6")));
        QVERIFY(r.Out.contains(QStringLiteral("Films found: 2")));
        // The 40 frames in the summary below are the 36 + 4 of the two films.
        QVERIFY(r.Out.contains(QStringLiteral("Films stored: 2")));
        // The summary is the window's, word for word.
        QVERIFY2(r.Err.contains(QStringLiteral("Import was completed. 2 new film records were imported. They hold 40 "
                                               "frames. These film records are remaining in your camera.")),
                 qPrintable(r.Err));
        // The prompt lines go to stderr like the summary; each is checked on its own so a failure
        // names the line that changed.
        QVERIFY(r.Err.contains(QStringLiteral("NOTE: After import Nikon F6 rear screen may show 80% completion.")));
        QVERIFY(r.Err.contains(QStringLiteral("IMPORTANT: please disconnect your camera from the cable")));
    }
    {
        TCamsimProcess camera({QStringLiteral("--camera"), QStringLiteral("F6"), QStringLiteral("--films"),
                               QStringLiteral("short;781/200x12")});
        QVERIFY(!camera.Device().isEmpty());
        // --delete erases the film data from the simulated camera after storing, which the second
        // download in this scope then sees.
        const TCliRun r = runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device(), QStringLiteral("--delete")});
        QVERIFY2(r.Code == 0, qPrintable(r.Out + r.Err));
        QVERIFY(r.Out.contains(QStringLiteral("Films stored: 1")));
        QVERIFY(r.Out.contains(QStringLiteral("Film data has been deleted from your Nikon F6.")));
        // Erased: the next download finds nothing and adds no note.
        const TCliRun again = runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device()});
        QVERIFY2(again.Code == 0, qPrintable(again.Out + again.Err));
        QVERIFY(again.Out.contains(QStringLiteral("Films found: 0")));
        QVERIFY(!again.Err.contains(QStringLiteral("NOTE:")));
    }

    // The library is not reset between the two simulator scopes, so all three films from both
    // cameras are in it, ordered by film number.
    QCOMPARE(column(QStringLiteral("SELECT camera_type_tag||' '||film_number||' '||iso||' '||frame_count FROM films "
                                   "ORDER BY film_number")),
             (QStringList{"F6 780 400 36", "F6 781 200 12", "F6 782 100 4"}));
    // All 36 frames of film 780 carry the zoom lens and an AE-lock value.
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM frames WHERE lens='28-105mm F/3.5-4.5' AND ae_lock IS NOT NULL")),
             QStringList{"36"});
    // The 12 frames of film 781, whose spec has no lens or flash option, store a null lens and VR
    // and flash_exif 0.
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM frames WHERE lens IS NULL AND flash_exif='0' AND vr IS NULL")),
             QStringList{"12"});
    // Each item is flash_exif directly followed by mult_exposure; film 782's four frames alternate
    // between two such pairs.
    QCOMPARE(column(QStringLiteral("SELECT group_concat(flash_exif||mult_exposure, ' ') FROM frames "
                                   "WHERE film_id=(SELECT id FROM films WHERE film_number='782')")),
             QStringList{"10 651 10 651"});
}

void TestF6Cli::importDataFiles()
{
    QTemporaryDir folder;
    // A copy in a separate folder lets the second run import a folder holding the very same film.
    QVERIFY(QFile::copy(kFixture, folder.filePath(QStringLiteral("N0012.TXT"))));

    // The fixture path is imported directly; stdout names the file, then the camera it was
    // recognised as.
    const TCliRun first = runCli({QStringLiteral("import"), kFixture});
    QVERIFY2(first.Code == 0, qPrintable(first.Out + first.Err));
    QVERIFY(first.Out.contains(QStringLiteral(": imported as Nikon F6")));

    // The folder import finds the copy, whose film 780 is already in the library, so it adds
    // nothing yet still exits with 0.
    const TCliRun again = runCli({QStringLiteral("import"), folder.path()});
    QVERIFY2(again.Code == 0, qPrintable(again.Out + again.Err));
    QVERIFY(again.Out.contains(QStringLiteral("no new film data")));

    // Exactly one film row remains: the folder import added no second row for the same film.
    QCOMPARE(column(QStringLiteral("SELECT camera_type_tag||' '||film_number||' '||iso||' '||frame_count FROM films")),
             QStringList{"F6 780 400 36"});
}

QTEST_GUILESS_MAIN(TestF6Cli)
#include "tst_f6_cli.moc"
