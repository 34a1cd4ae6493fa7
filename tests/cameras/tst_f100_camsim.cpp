// An F100 served by halvex-camsim on a pseudo-terminal (a line that cannot
// carry the camera's even parity) and downloaded by halvex-cli, as a user
// would: the films must land exactly as an in-process download stores them.

#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "emulators/virtual_port.h"
#include "support/cli_runner.h"
#include "test_cameras.h"

#include <QProcess>
#include <QtTest>

namespace {

// Four films as number x frames, some with @ISO. Film 5 names no speed; the CLI check below
// expects ISO 400 for it. The frame counts 3, 36, 12 and 1 give the expected row total.
const QString kFilms = QStringLiteral("5x3; 6x36@100; 7x12@1600; 8x1@6400");

// Every stored column a download decides, film by film and frame by frame;
// the moments of the download are left out.
QStringList libraryContents(const QSqlDatabase &DB)
{
    QStringList rows;
    QSqlQuery q(DB);
    // These are the seven film columns a download decides. They are ordered by film number so that
    // both libraries list films in the same order, whatever their ids.
    q.exec(QStringLiteral("SELECT camera_type_tag, camera_name, film_number, film_number_int, frame_count, iso, "
                          "hex(raw_data) FROM films ORDER BY film_number_int"));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 7; ++i)
            row << q.value(i).toString();
        rows << row.join(QLatin1Char('|'));
    }
    // Frame columns are listed by name. frame_date and ids stay out, because they differ between
    // two downloads of the same memory.
    const QStringList columns{
        "frame_number",  "lens",          "is_bulb",          "shutter_speed_exif",   "shutter_speed_text",
        "aperture_exif", "aperture_text", "focal_length_exif", "focal_length_text",   "metering_mode_exif",
        "metering_mode_text", "exposure_mode_exif", "exposure_mode_text", "exposure_mode_letter", "flash_exif",
        "flash_sync_mode_text", "flash_metering_mode_text", "flash_exp_comp", "exp_comp_exif", "exp_comp_text",
        "ev_diff", "raw_data", "sync"};
    QStringList items;
    // raw_data goes through hex() so that the blob compares as text in the joined row.
    for (const QString &c : columns)
        items << (c == QLatin1String("raw_data") ? QStringLiteral("hex(frames.raw_data)") : QStringLiteral("frames.") + c);
    q.exec(QStringLiteral("SELECT films.film_number,%1 FROM frames JOIN films ON films.id = frames.film_id "
                          "ORDER BY films.film_number_int, frames.frame_number")
               .arg(items.join(QLatin1Char(','))));
    while (q.next()) {
        QStringList row{q.value(0).toString()};
        for (int i = 0; i < columns.size(); ++i)
            row << columns[i] + QLatin1Char('=') + (q.isNull(i + 1) ? QStringLiteral("<NULL>") : q.value(i + 1).toString());
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TstF100Camsim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void downloadThroughPseudoTerminal();

private:
    QProcess FCamsim;
};

void TstF100Camsim::initTestCase()
{
    QVERIFY2(QFile::exists(testBinDir() + QStringLiteral("/halvex-camsim")), "build halvex-camsim first");
    QVERIFY2(QFile::exists(testBinDir() + QStringLiteral("/halvex-cli")), "build halvex-cli first");
}

void TstF100Camsim::cleanup()
{
    // Each test function ends by stopping the simulator: a polite terminate, then a kill if it has
    // not ended within five seconds, and a final wait so that the process is reaped.
    if (FCamsim.state() != QProcess::NotRunning) {
        FCamsim.terminate();
        if (!FCamsim.waitForFinished(5000))
            FCamsim.kill();
        FCamsim.waitForFinished();
    }
}

void TstF100Camsim::downloadThroughPseudoTerminal()
{
    TestDataDir home;
    FCamsim.start(testBinDir() + QStringLiteral("/halvex-camsim"),
                  {QStringLiteral("--camera"), QStringLiteral("F100"), QStringLiteral("--films"), kFilms});
    QVERIFY(FCamsim.waitForStarted(5000));
    QElapsedTimer wait;
    wait.start();
    // The simulator prints the pseudo-terminal's device path as its first output line. The test
    // polls for that line in 100 ms steps for up to five seconds.
    while (!FCamsim.canReadLine() && wait.elapsed() < 5000)
        FCamsim.waitForReadyRead(100);
    const QString device = QString::fromLocal8Bit(FCamsim.readLine()).trimmed();
    // Without a /dev/ path the simulator printed something else, probably an error. That text is
    // shown in the failure.
    QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(device));

    // The CLI's library lands in the TestDataDir's directory. It is opened there below as
    // filmdata.db.
    const TCliRun first = runCli({QStringLiteral("download"), QStringLiteral("--port"), device});
    QVERIFY2(first.Code == 0, qPrintable(first.Out + first.Err));
    QVERIFY2(first.Out.contains(QLatin1String("Camera: Nikon F100")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films found: 4")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films stored: 4")), qPrintable(first.Out));

    // The same memory downloaded in process, through the virtual port.
    TTestFilmDB reference;
    {
        // The same film spec is served in process, so the two libraries can be compared row by
        // row.
        TVirtualSerialPort port(TF100Emulator::FromSpec(kFilms), QStringLiteral("sim:F100"));
        QVERIFY(port.Open(QStringLiteral("sim:F100")));
        TCamera_F100 driver(&port);
        driver.SetFilmDB(reference.db());
        int downloaded = 0, accepted = 0;
        QVERIFY(driver.DownloadFilmData(downloaded, accepted));
        // Here accepted is 4 because the reference library starts empty.
        QCOMPARE(accepted, 4);
    }

    const QString connection = QStringLiteral("f100_cli_library");
    {
        // A named connection is used so that the default connection is left alone. The scope ends
        // before removeDatabase, because no QSqlDatabase handle may still exist when a connection
        // is removed.
        QSqlDatabase library = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        library.setDatabaseName(home.path() + QStringLiteral("/filmdata.db"));
        QVERIFY(library.open());
        const QStringList stored = libraryContents(library);
        // There is one row per film (4) plus one per frame (3 + 36 + 12 + 1).
        QCOMPARE(stored.size(), 4 + 3 + 36 + 12 + 1);
        QCOMPARE(stored, libraryContents(reference.db()));
        // The first row is film 5: tag, names, number as text and as an integer, 3 frames, ISO
        // 400, and a raw header beginning 00 00 05.
        QVERIFY(stored.first().startsWith(QLatin1String("F100|Nikon F100|5|5|3|400|000005")));
    }
    QSqlDatabase::removeDatabase(connection);

    // Again, erasing afterwards: all four are known already, then the camera is empty.
    const TCliRun again =
        runCli({QStringLiteral("download"), QStringLiteral("--port"), device, QStringLiteral("--delete")});
    QVERIFY2(again.Code == 0, qPrintable(again.Out + again.Err));
    QVERIFY2(again.Out.contains(QLatin1String("Films stored: 0")), qPrintable(again.Out));
    // A third download, run after the erase, must find no films at all.
    const TCliRun empty = runCli({QStringLiteral("download"), QStringLiteral("--port"), device});
    QVERIFY2(empty.Code == 0, qPrintable(empty.Out + empty.Err));
    QVERIFY2(empty.Out.contains(QLatin1String("Films found: 0")), qPrintable(empty.Out));
}

QTEST_GUILESS_MAIN(TstF100Camsim)
#include "tst_f100_camsim.moc"
