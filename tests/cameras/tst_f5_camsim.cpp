// An F5 served by halvex-camsim on a pseudo-terminal and downloaded by
// halvex-cli, as a user would: the films must land exactly as an in-process
// download through the virtual port stores them, erasing works over the
// same line, and a second download stores nothing new.

#include "cameras/drivers/f5/camera_f5.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "emulators/virtual_port.h"
#include "support/cli_runner.h"
#include "support/library_query.h"
#include "test_cameras.h"

#include <QtTest>

namespace {

// Every recording level, a body numbered 5.
const QString kFilms = QStringLiteral("id=5 11x3/0 12x4/1 13x12/2 14x8/3 15x36/4 16x10@1600/5");

// A level-0, -1 or -5 film is dated by its download; those dates are left out.
const QString kRecordDated = QStringLiteral("substr(hex(films.raw_data), 7, 2) IN ('02', '03', '04')");

// One line per film and per frame with every column a download decides.
QStringList libraryContents(const QString &DBPath)
{
    const auto joined = [](const QStringList &Items) {
        QStringList quoted;
        for (const QString &item : Items)
            quoted << QStringLiteral("quote(%1)").arg(item);
        return quoted.join(QStringLiteral(" || '|' || "));
    };
    const QString dated = QStringLiteral("CASE WHEN %1 THEN %2 END").arg(kRecordDated);
    QStringList rows = libraryColumn(
        DBPath, QStringLiteral("SELECT %1 FROM films ORDER BY film_number_int")
                    .arg(joined({"camera_type_tag", "camera_name", "camera_short_name", "camera_number",
                                 "film_number", "film_number_int", "frame_count", "iso", "hex(raw_data)",
                                 dated.arg(QStringLiteral("shoot_start_date")),
                                 dated.arg(QStringLiteral("shoot_end_date"))})));
    const QStringList columns{
        "film_number",   "frame_number",      "is_bulb",           "shutter_speed_exif", "shutter_speed_text",
        "aperture_exif", "aperture_text",     "focal_length_exif", "focal_length_text",  "metering_mode_exif",
        "metering_mode_text", "exposure_mode_exif", "exposure_mode_text", "exposure_mode_letter", "flash_exif",
        "flash_sync_mode_text", "flash_metering_mode_text", "exp_comp_exif", "exp_comp_text", "ev_diff", "comment",
        "sync"};
    QStringList items;
    for (const QString &c : columns)
        items << (c == QLatin1String("film_number") ? QStringLiteral("films.") : QStringLiteral("frames.")) + c;
    items << QStringLiteral("hex(frames.raw_data)") << dated.arg(QStringLiteral("frames.frame_date"));
    rows += libraryColumn(DBPath, QStringLiteral("SELECT %1 FROM frames JOIN films ON films.id = frames.film_id "
                                                 "ORDER BY films.film_number_int, frames.id")
                                      .arg(joined(items)));
    return rows;
}

} // namespace

class TstF5Camsim : public QObject {
    Q_OBJECT

private slots:
    void downloadAndEraseThroughPseudoTerminal();
};

void TstF5Camsim::downloadAndEraseThroughPseudoTerminal()
{
    TestDataDir home;
    TCamsimProcess camera({QStringLiteral("--camera"), QStringLiteral("F5"), QStringLiteral("--films"), kFilms});
    QVERIFY2(camera.Device().startsWith(QLatin1String("/dev/")), qPrintable(camera.Device()));

    const TCliRun first = runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device()});
    QVERIFY2(first.Code == 0, qPrintable(first.Out + first.Err));
    QVERIFY2(first.Out.contains(QLatin1String("Camera: Nikon F5")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films found: 6")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films stored: 6")), qPrintable(first.Out));

    // The same memory downloaded in process.
    TTestFilmDB reference;
    {
        TVirtualSerialPort port(TF5Emulator::FromSpec(kFilms), QStringLiteral("sim:F5"));
        QVERIFY(port.Open(QStringLiteral("sim:F5")));
        TCamera_F5 driver(&port);
        driver.SetFilmDB(reference.db());
        int downloaded = 0, accepted = 0;
        QVERIFY(driver.DownloadFilmData(downloaded, accepted));
        QCOMPARE(accepted, 6);
    }
    const QString library = home.path() + QStringLiteral("/filmdata.db");
    const QStringList stored = libraryContents(library);
    QCOMPARE(stored.size(), 6 + 3 + 4 + 12 + 8 + 36 + 10);
    QCOMPARE(stored, libraryContents(reference.db().databaseName()));
    QVERIFY2(stored.first().startsWith(QLatin1String("'F5'|'Nikon F5'|'F5'|'5'|'11'|11|3|400|'000B1500'|NULL")),
             qPrintable(stored.first()));

    // Again, erasing afterwards: all six are known already, then the camera is empty.
    const TCliRun again =
        runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device(), QStringLiteral("--delete")});
    QVERIFY2(again.Code == 0, qPrintable(again.Out + again.Err));
    QVERIFY2(again.Out.contains(QLatin1String("Films found: 6")), qPrintable(again.Out));
    QVERIFY2(again.Out.contains(QLatin1String("Films stored: 0")), qPrintable(again.Out));
    const TCliRun empty = runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device()});
    QVERIFY2(empty.Code == 0, qPrintable(empty.Out + empty.Err));
    QVERIFY2(empty.Out.contains(QLatin1String("Films found: 0")), qPrintable(empty.Out));
    QCOMPARE(libraryColumn(library, QStringLiteral("SELECT count(*) FROM films")), QStringList{"6"});
}

QTEST_GUILESS_MAIN(TstF5Camsim)
#include "tst_f5_camsim.moc"
