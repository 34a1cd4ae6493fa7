/*
 * Runs halvex-cli as a child process and checks its exit codes, its stdout and stderr text, and
 * the film library it leaves on disk. Before each test, init gives it a fresh data folder, so
 * every test starts with no filmdata.db. Every call goes through run(), which passes the same
 * environment with wire timing set to "0". filmCount and scalar read the database file that the
 * child process wrote. The tests cover usage errors, help text, detection without a camera,
 * repeated downloads and imports, a download while another connection holds a read open, and
 * downloads cut off by halvex-camsim.
 */
#include "app/library/film_database.h"
#include "app/library/sql_grid_model.h"
#include "cameras/camera_class_list.h"
#include "cameras/test_cameras.h"
#include "emulators/emulator_registry.h"
#include "emulators/virtual_port.h"
#include "support/cli_runner.h"
#include "support/library_query.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

// The exit codes scripts rely on (cli_exit_codes.h).
enum { kOk = 0, kError = 1, kUsage = 2, kNoAdapter = 3, kNoCamera = 4 };

// Tags that both an emulator and a registered driver serve: download works.
QStringList downloadableTags()
{
    // Keeps only the emulator tags that have a registered class able to download directly. A tag
    // with no class gives null and is skipped, so every tag returned can be probed and downloaded
    // through "sim:<tag>".
    const TCameraClassList classes;
    QStringList tags;
    for (const QString &tag : halvex::EmulatorTags()) {
        const TCameraClass *cls = classes.ClassByTag(tag);
        if (cls && cls->SupportsDirectFilmDownload())
            tags << tag;
    }
    return tags;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void usageErrors_data();
    void usageErrors();
    void helpNamesTheProgram_data();
    void helpNamesTheProgram();
    void detectWithoutCamera_data();
    void detectWithoutCamera();
    void detectNamesEmulatedCameras();
    void downloadStoresSkipsAndReplaces();
    void downloadWithoutAdapterStoresNothing();
    void importReportsEachFile();
    void importNamesWhyAFileIsNoFilmData_data();
    void importNamesWhyAFileIsNoFilmData();
    void importStoresDataFilesOnce();
    void importAppliesDefaultRightsAndLeavesSettings();
    void importAndDownloadWhileTheWindowReadsTheList();
    void brokenDownloadFailsAndKeepsTheCamera_data();
    void brokenDownloadFailsAndKeepsTheCamera();

private:
    TCliRun run(const QStringList &args);
    int filmCount();
    QVariant scalar(const QString &sql);

    // This is recreated in init and dropped in cleanup, so no library or settings file carries
    // over from one test to the next.
    std::unique_ptr<TestDataDir> FData;
};

void TestCli::init()
{
    FData = std::make_unique<TestDataDir>();
    // run() copies the current process environment, so the variable is removed here to keep it out
    // of every child run; the tests name their port with --port instead.
    qunsetenv("HALVEX_ADAPTER_PORT");
}

void TestCli::cleanup()
{
    FData.reset();
}

TCliRun TestCli::run(const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the copy given to the child is changed; the test process's own environment stays as it
    // is.
    env.insert(QStringLiteral("HALVEX_SIM_WIRE_TIMING"), QStringLiteral("0"));
    return runCli(args, env);
}

int TestCli::filmCount()
{
    // Gives 0 when the CLI has not created the database yet. Gives -1 when the query fails, so a
    // broken library is never taken for an empty one.
    if (!QFile::exists(FData->path() + QStringLiteral("/filmdata.db")))
        return 0;
    const QVariant count = scalar(QStringLiteral("SELECT count(*) FROM films"));
    return count.isValid() ? count.toInt() : -1;
}

QVariant TestCli::scalar(const QString &sql)
{
    return libraryScalar(FData->path() + QStringLiteral("/filmdata.db"), sql);
}

void TestCli::usageErrors_data()
{
    // Only an unknown command and an empty command line print the full usage text. The other rows
    // print just an error line, but they still exit with 2.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("usage"); // the whole usage text on stderr
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << true;
    QTest::newRow("unknown option") << QStringList{"detect", "--colour"} << false;
    QTest::newRow("import without paths") << QStringList{"import"} << false;
    QTest::newRow("port without device") << QStringList{"download", "--port"} << false;
    QTest::newRow("no arguments") << QStringList{} << true;
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(bool, usage);
    const TCliRun r = run(args);
    QCOMPARE(r.Code, int(kUsage));
    QVERIFY(!r.Err.isEmpty());
    // Usage errors go only to stderr, so stdout stays empty for a script reading the pipe.
    QCOMPARE(r.Out, QString()); // a script's pipe gets no usage text
    if (usage)
        QVERIFY2(r.Err.contains(QStringLiteral("Usage: halvex-cli <command>")), qPrintable(r.Err));
}

// Started by its full path, as from the build folder: every help names the
// program, never the folder it was started from.
void TestCli::helpNamesTheProgram_data()
{
    QTest::addColumn<QString>("command");
    // One data row per command, so every help text gets its own check.
    for (const char *command : {"detect", "download", "import", "films", "film", "new-roll", "frame", "embed",
                                "geotag", "contact-sheet", "export"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestCli::helpNamesTheProgram()
{
    QFETCH(QString, command);
    const TCliRun r = run({command, QStringLiteral("--help")});
    QCOMPARE(r.Code, int(kOk));
    // The build folder's path must appear on neither stream, so help names the program only by
    // "halvex-cli".
    QVERIFY2(!r.Err.contains(testBinDir()), qPrintable(r.Err));
    QVERIFY2(r.Out.startsWith(QStringLiteral("Usage: halvex-cli ")), qPrintable(r.Out));
    QVERIFY2(!r.Out.contains(testBinDir()), qPrintable(r.Out));
}

void TestCli::detectWithoutCamera_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // An unknown sim tag and a device path that does not exist both count as no adapter (exit 3).
    // A plain file also exits 3, but with its own message. An echoing line exits 4, because the
    // adapter is there but no camera answered.
    QTest::newRow("unknown emulator") << "sim:NOPE" << int(kNoAdapter) << "No Halvex camera adapters found.";
    QTest::newRow("missing device") << "/nonexistent/ttyUSB9" << int(kNoAdapter) << "No Halvex camera adapters found.";
    // A plain file is there but is no serial line.
    QTest::newRow("not a serial device") << "FILE" << int(kNoAdapter) << "Cannot activate the camera adapter.";
    // Every byte comes straight back: no driver may take it for its camera.
    QTest::newRow("echoing line") << "sim:ECHO" << int(kNoCamera) << "Film data not found.";
}

void TestCli::detectWithoutCamera()
{
    QFETCH(QString, port);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The FILE row is turned into an empty file under the test's data root. It is made here
    // because its path is known only once the folder exists.
    if (port == QLatin1String("FILE")) {
        port = FData->root() + QStringLiteral("/not-a-port");
        QFile f(port);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const TCliRun r = run({QStringLiteral("detect"), QStringLiteral("--port"), port});
    QCOMPARE(r.Code, code);
    QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
    QVERIFY(r.Out.isEmpty());
    // Messages must carry no carriage return, so they stay single lines on every platform.
    QVERIFY(!r.Err.contains(QLatin1Char('\r')));
}

void TestCli::detectNamesEmulatedCameras()
{
    const QStringList tags = downloadableTags();
    QVERIFY2(!tags.isEmpty(), "no camera has both a driver and an emulator");
    const TCameraClassList classes;
    for (const QString &tag : tags) {
        // With --verbose, stdout holds only the camera's full name, and stderr logs a "Trying"
        // line for that same class.
        const TCliRun r = run({QStringLiteral("detect"), QStringLiteral("--port"), QStringLiteral("sim:") + tag,
                            QStringLiteral("--verbose")});
        QVERIFY2(r.Code == kOk, qPrintable(tag + QLatin1Char(' ') + r.Err));
        QCOMPARE(r.Out.trimmed(), classes.ClassByTag(tag)->GetCameraFullName());
        QVERIFY(r.Err.contains(QStringLiteral("Trying ") + classes.ClassByTag(tag)->GetCameraFullName()));
    }
}

void TestCli::downloadStoresSkipsAndReplaces()
{
    const QStringList tags = downloadableTags();
    QVERIFY2(!tags.isEmpty(), "no camera has both a driver and an emulator");
    // Download tests use only the first tag that can be downloaded.
    const QStringList port{QStringLiteral("--port"), QStringLiteral("sim:") + tags.first()};

    const TCliRun first = run(QStringList{QStringLiteral("download")} + port);
    QVERIFY2(first.Code == kOk, qPrintable(first.Err));
    const QRegularExpression found(QStringLiteral("Films found: (\\d+)"));
    const QRegularExpression stored(QStringLiteral("Films stored: (\\d+)"));
    const int films = found.match(first.Out).captured(1).toInt();
    QVERIFY2(films > 0, qPrintable(first.Out));
    QCOMPARE(stored.match(first.Out).captured(1).toInt(), films);
    QCOMPARE(filmCount(), films);

    // The second run finds the same number of films but stores 0. It prints one "skipped" line per
    // film, and the count in the library does not change.
    const TCliRun again = run(QStringList{QStringLiteral("download")} + port);
    QCOMPARE(again.Code, int(kOk));
    QCOMPARE(found.match(again.Out).captured(1).toInt(), films);
    QCOMPARE(stored.match(again.Out).captured(1).toInt(), 0);
    QCOMPARE(again.Out.count(QStringLiteral("already in the library: skipped")), films);
    QCOMPARE(filmCount(), films);

    // --replace stores every film again, but the film count stays the same, so replacing never
    // adds duplicates.
    const TCliRun replaced = run(QStringList{QStringLiteral("download"), QStringLiteral("--replace")} + port);
    QCOMPARE(replaced.Code, int(kOk));
    QCOMPARE(stored.match(replaced.Out).captured(1).toInt(), films);
    QCOMPARE(filmCount(), films);
}

void TestCli::downloadWithoutAdapterStoresNothing()
{
    const TCliRun r = run({QStringLiteral("download"), QStringLiteral("--port"), QStringLiteral("sim:ECHO")});
    QCOMPARE(r.Code, int(kNoCamera));
    QVERIFY(r.Err.contains(QStringLiteral("Film data not found.")));
    // Detection failed, so no film may be stored; this also holds if no database file was created
    // at all.
    QCOMPARE(filmCount(), 0);
}

void TestCli::importReportsEachFile()
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    // Five files are written, but only notes.txt and random.txt count as examined. The dot-file,
    // the .jpg and the file inside sub are left out, as the totals line below shows.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    write(QStringLiteral("notes.txt"), "shopping list\nmilk\n");
    write(QStringLiteral(".hidden.txt"), "x");
    write(QStringLiteral("picture.jpg"), "x");
    write(QStringLiteral("sub/deeper.txt"), "x");
    // The length is given because the content holds a NUL byte; without it, QByteArray would stop
    // at the first byte.
    write(QStringLiteral("random.txt"), QByteArray("\x00\xff\x13\x37\x80\x01,,,\n\x02", 11));

    const TCliRun r = run({QStringLiteral("import"), dir.path()});
    // Files in a folder that hold no data still give exit 0: each one is reported on stderr, but
    // none of them fails the run.
    QCOMPARE(r.Code, int(kOk));
    // Each file says why it is none; other files in a folder do not fail the run.
    QVERIFY2(r.Err.contains(dir.filePath(QStringLiteral("notes.txt")) +
                            QStringLiteral(": not a film data file: its first line, \u201Cshopping list\u201D, begins no "
                                           "camera, light meter or logbook file Halvex reads")),
             qPrintable(r.Err));
    QVERIFY(r.Err.contains(dir.filePath(QStringLiteral("random.txt")) +
                           QStringLiteral(": not a film data file: not a text file")));
    QVERIFY(!r.Out.contains(QStringLiteral("hidden")));
    QVERIFY(!r.Out.contains(QStringLiteral("deeper")));
    QVERIFY(!r.Out.contains(QStringLiteral("picture")));
    QVERIFY(r.Out.contains(QStringLiteral("Files examined: 2, imported: 0, no new data: 0, not data files: 2, failed: 0")));
    QCOMPARE(filmCount(), 0);

    const TCliRun missing = run({QStringLiteral("import"), dir.filePath(QStringLiteral("gone.txt")),
                              dir.filePath(QStringLiteral("notes.txt"))});
    // A path named on the command line that does not exist makes the run exit 1. The other file
    // named is still reported.
    QCOMPARE(missing.Code, int(kError));
    QVERIFY(missing.Err.contains(QStringLiteral("gone.txt: no such file or folder")));
    QVERIFY(missing.Err.contains(QStringLiteral("notes.txt: not a film data file")));
}

// A file named on the command line that holds no film data fails the run
// with its reason, never as "no new data", and stores nothing.
void TestCli::importNamesWhyAFileIsNoFilmData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The JSON is cut inside a string, so the parser reports where the text ended.
    const QByteArray json = "{\"id\": 12, \"name\": \"Harbour walk\", \"date\": \"202";
    QTest::newRow("cut Exif Notes JSON") << "roll.json" << json
                                         << "not a film data file: not JSON: ends early at line 1, column 48";
    QTest::newRow("JSON of another program") << "config.json" << QByteArray("{\n  \"volume\": 3\n}\n")
                                             << "not a film data file: JSON, but no logbook export";
    QTest::newRow("bad JSON") << "x.json" << QByteArray("{\n  \"a\": nope\n}")
                              << "not a film data file: not JSON: illegal value at line 2, column";
    QTest::newRow("empty file") << "empty.txt" << QByteArray() << "not a film data file: the file is empty";
    // This file is recognised as an Exif Notes CSV, so the reason begins with "rejected:" rather
    // than "not a film data file". It names the roll and says the column row ends early.
    const QByteArray csv = "Roll name: Harbour walk\nLoaded on: 2024-05-01 09:15\nUnloaded on: \nDeveloped on: \n"
                           "Film stock: Kodak Tri-X 400\nISO: 400\nFormat: 35 mm\nPush/pull: \nCamera: Olympus OM-2n\n"
                           "Serial number: \nNotes: \nArtist name: \nCopyright: \nFrame Count,Date,Lens,Le";
    QTest::newRow("Exif Notes CSV cut in its column row")
        << "Harbour walk_csv.txt" << csv
        << "rejected: Roll \u201CHarbour walk\u201D: an Exif Notes CSV without frames: its column row ends early.";
}

void TestCli::importNamesWhyAFileIsNoFilmData()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const TCliRun r = run({QStringLiteral("import"), file.fileName()});
    // Every row makes the run exit 1 and is counted as "failed: 1", never as "not data files" or
    // "no new data".
    QCOMPARE(r.Code, int(kError));
    QVERIFY2(r.Err.contains(file.fileName() + QStringLiteral(": ") + reason), qPrintable(r.Err));
    QVERIFY(!r.Out.contains(QStringLiteral("no new film data")));
    QVERIFY2(r.Out.contains(QStringLiteral("imported: 0, no new data: 0, not data files: 0, failed: 1")), qPrintable(r.Out));
    QCOMPARE(filmCount(), 0);
}

void TestCli::importStoresDataFilesOnce()
{
    const QString sample = QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT");
    const TCameraClass *f6 = TCameraClassList().ClassByTag(QStringLiteral("F6"));
    // The test stops early if the sample file, the F6 class or its file import is missing.
    QVERIFY2(QFile::exists(sample) && f6 && f6->SupportsFileImport(), "no F6 data file import");
    QTemporaryDir dir;
    QVERIFY(QFile::copy(sample, dir.filePath(QStringLiteral("N0012.txt"))));
    QFile junk(dir.filePath(QStringLiteral("readme.txt")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not film data\n");
    junk.close();

    // The folder holds the sample and readme.txt. That gives the report "examined 2, imported 1,
    // not data 1", and the run still exits 0.
    const TCliRun first = run({QStringLiteral("import"), dir.path()});
    QCOMPARE(first.Code, int(kOk));
    QVERIFY2(first.Out.contains(QStringLiteral("N0012.txt: imported as Nikon F6")), qPrintable(first.Out));
    QVERIFY(first.Err.contains(QStringLiteral("readme.txt: not a film data file")));
    QVERIFY(first.Out.contains(QStringLiteral("Files examined: 2, imported: 1, no new data: 0, not data files: 1")));
    const int films = filmCount();
    QVERIFY(films > 0);

    // Importing the same file again stores nothing new and skips its film, so the count stays the
    // same.
    const TCliRun again = run({QStringLiteral("import"), dir.filePath(QStringLiteral("N0012.txt"))});
    QCOMPARE(again.Code, int(kOk));
    QVERIFY(again.Out.contains(QStringLiteral("N0012.txt: no new film data")));
    QVERIFY(again.Out.contains(QStringLiteral("already in the library: skipped")));
    QCOMPARE(filmCount(), films);

    const TCliRun replaced = run({QStringLiteral("import"), QStringLiteral("--replace"),
                               dir.filePath(QStringLiteral("N0012.txt"))});
    QCOMPARE(replaced.Code, int(kOk));
    QVERIFY(replaced.Out.contains(QStringLiteral("N0012.txt: imported as Nikon F6")));
    QCOMPARE(filmCount(), films);

    // A recognised file that is refused (cut after its header) fails the run.
    QFile cut(dir.filePath(QStringLiteral("N0099.txt")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The file has the CRLF header and its values, then a column row with no frames below it. It
    // is recognised but refused, so it counts as failed and the library is unchanged.
    cut.write("Film speed,Film number,Camera ID\r\n400,99,3\r\nFrame No.,Shutter speed\r\n");
    cut.close();
    const TCliRun refused = run({QStringLiteral("import"), cut.fileName()});
    QCOMPARE(refused.Code, int(kError));
    QVERIFY2(refused.Err.contains(QStringLiteral("rejected: The file holds no frame that can be read.")),
             qPrintable(refused.Err));
    QVERIFY(refused.Out.contains(QStringLiteral("no new data: 0, not data files: 0, failed: 1")));
    QCOMPARE(filmCount(), films);
}

void TestCli::importAppliesDefaultRightsAndLeavesSettings()
{
    const QString sample = QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT");
    const TCameraClass *f6 = TCameraClassList().ClassByTag(QStringLiteral("F6"));
    QVERIFY2(QFile::exists(sample) && f6 && f6->SupportsFileImport(), "no F6 data file import");
    QVERIFY(QDir().mkpath(FData->path()));
    // The settings are written with CRLF line ends and a non-Latin author name. Both must come
    // through into every imported frame.
    const QByteArray settings = QStringLiteral("exif_author=Анна Ковальчук\r\nexif_copyright=(c) 2026\r\n").toUtf8();
    QFile file(FData->path() + QStringLiteral("/settings.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();

    const TCliRun result = run({QStringLiteral("import"), sample});
    QVERIFY2(result.Code == kOk, qPrintable(result.Err));
    QVERIFY(filmCount() > 0);
    // No frame may be missing either value. SQLite's IS NOT also counts NULL as a mismatch, so a
    // frame without the fields is caught.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM frames WHERE exif_author_name IS NOT 'Анна Ковальчук' "
                                   "OR exif_copyright_notice IS NOT '(c) 2026'")).toInt(), 0);
    // This makes sure frames exist, so the zero count above is not true just because the table is
    // empty.
    QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM frames")).toInt() > 0);

    // The command line only reads the user's settings.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must be byte for byte what was written, so the import only read the settings.
    QCOMPARE(file.readAll(), settings);
}

// The window's film grid reads a long list lazily and keeps its statement
// open; halvex-cli still commits beside it.
void TestCli::importAndDownloadWhileTheWindowReadsTheList()
{
    const QString sample = QStringLiteral(HALVEX_TEST_SOURCE_DIR "/cameras/data/f6/N0012.TXT");
    TScopedDbConnection window(halvex::openUserFilmDatabase(QStringLiteral("window")));
    {
        QSqlQuery fill(window.db());
        QVERIFY(fill.exec(QStringLiteral("BEGIN TRANSACTION")));
        // 300 filler films with numbers 1000 to 1299 are committed in one transaction. That is
        // enough rows that the grid cannot fetch them all in its first batch.
        for (int i = 0; i < 300; ++i)
            QVERIFY(fill.exec(QStringLiteral("INSERT INTO films (film_number, camera_type_tag) VALUES ('%1', 'X')")
                                  .arg(i + 1000)));
        QVERIFY(fill.exec(QStringLiteral("COMMIT")));
    }
    TSqlGridModel grid;
    grid.Open(window.db(), QStringLiteral("SELECT * FROM films ORDER BY id DESC"));
    // The grid now holds an open statement with rows still waiting to be fetched.
    QVERIFY(grid.canFetchMore({}));

    const TCliRun imported = run({QStringLiteral("import"), sample});
    QVERIFY2(imported.Code == kOk, qPrintable(imported.Out + imported.Err));
    QVERIFY(imported.Out.contains(QStringLiteral("imported as Nikon F6")));
    const TCliRun downloaded =
        run({QStringLiteral("download"), QStringLiteral("--port"), QStringLiteral("sim:F100")});
    QVERIFY2(downloaded.Code == kOk, qPrintable(downloaded.Out + downloaded.Err));
    // After both CLI runs have committed, the grid can still fetch more, so its statement stayed
    // open the whole time.
    QVERIFY(grid.canFetchMore({}));
    grid.Close();
    // The total is the 300 filler films plus at least one imported film and at least one
    // downloaded film.
    QVERIFY(filmCount() > 301);
}

// halvex-camsim cuts the F100's data answer or the F6's dump: the command
// says so, exits non-zero, never erases (also with --delete), and a clean
// download afterwards finds every film.
void TestCli::brokenDownloadFailsAndKeepsTheCamera_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("erase");
    for (const char *tag : {"F100", "F6"}) {
        QTest::addRow("%s", tag) << tag << false;
        QTest::addRow("%s --delete", tag) << tag << true;
    }
}

void TestCli::brokenDownloadFailsAndKeepsTheCamera()
{
    QFETCH(QString, tag);
    QFETCH(bool, erase);
    // The camera's own conversation, measured in process: the cut falls
    // in the middle of it, inside the data answer.
    qint64 bytes = 0;
    int films = 0;
    {
        TVirtualSerialPort port(halvex::CreateEmulator(tag), QStringLiteral("sim:") + tag);
        QVERIFY(port.Open(QStringLiteral("sim:") + tag));
        std::unique_ptr<TCameraBase> camera = TCameraClassList().ClassByTag(tag)->Create(&port);
        TTestFilmDB db;
        camera->SetFilmDB(db.db());
        int accepted = 0;
        QVERIFY(camera->Probe());
        // Faults are cleared after detection, so the measured byte count comes from a download
        // with no faults.
        port.Emulator().SetFaults({});
        QVERIFY(camera->DownloadFilmData(films, accepted));
        bytes = port.Emulator().AnsweredBytes();
    }
    QVERIFY(films > 0);
    TCamsimProcess camsim({QStringLiteral("--camera"), tag,
                           QStringLiteral("--fault"), QStringLiteral("cut=%1").arg(bytes / 2)});
    // halvex-camsim needs a pseudo-terminal; without one its device name is empty and the test is
    // skipped.
    if (camsim.Device().isEmpty())
        QSKIP("no pseudo-terminal");
    const QStringList port{QStringLiteral("--port"), camsim.Device()};
    const TCliRun broken =
        run(QStringList{QStringLiteral("download")} + (erase ? QStringList{QStringLiteral("--delete")} : QStringList{})
            + port);
    // Under load the cut may fall in the detection instead: no camera, still no success.
    QVERIFY2(broken.Code == kError || broken.Code == kNoCamera, qPrintable(broken.Out + broken.Err));
    QVERIFY2(broken.Err.contains(QStringLiteral("Not all film records may have been downloaded"))
                 || broken.Err.contains(QStringLiteral("Film data could not be downloaded"))
                 || broken.Err.contains(QStringLiteral("Film data not found.")),
             qPrintable(broken.Err));
    // Even with --delete, a download that failed never reports erasing the camera.
    QVERIFY(!broken.Out.contains(QStringLiteral("has been deleted")));

    // This uses the same camsim device. Every film counted in the in-process download must end up
    // in the library, so the broken run erased nothing on the camera.
    const TCliRun clean = run(QStringList{QStringLiteral("download")} + port);
    QVERIFY2(clean.Code == kOk, qPrintable(clean.Out + clean.Err));
    QCOMPARE(filmCount(), films);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
