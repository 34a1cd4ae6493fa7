// An EOS-1V served by halvex-camsim on a pseudo-terminal and downloaded by
// halvex-cli, as a user would: the library must hold exactly what an
// in-process download through the virtual port stores.

#include "support/cli_runner.h"
#include "support/library_query.h"
#include "tst_1v_rig.h"

#include <QtTest>

namespace {

const QString kFilms =
    QStringLiteral("01-001x36; 01-002x12@400+multi; 01-003x24@1600+split+bulb=3725; 01-004x8+basic; id=5");

// Every stored column a download decides, film by film and frame by frame;
// the moment of the download is left out.
const QString kFilmColumns = QStringLiteral(
    "camera_type_tag||'|'||camera_name||'|'||camera_number||'|'||film_number||'|'||film_number_int||'|'||"
    "frame_count||'|'||ifnull(iso,'NULL')||'|'||ifnull(shoot_start_date,'NULL')||'|'||hex(raw_data)");
const QStringList kFrameColumns{
    "frame_number", "is_bulb", "shutter_speed_exif", "shutter_speed_text", "aperture_exif", "aperture_text", "iso",
    "focal_length_exif", "focal_length_text", "metering_mode_exif", "metering_mode_text", "exposure_mode_exif",
    "exposure_mode_text", "exposure_mode_letter", "drive_mode_text", "focus_af_enabled", "focus_mode_text",
    "flash_exif", "flash_sync_mode_text", "flash_metering_mode_text", "flash_exp_comp", "exp_comp_exif",
    "exp_comp_text", "ev_diff", "frame_date", "hex(raw_data)", "mult_exposure"};

QString frameSQL()
{
    QStringList items;
    for (const QString &c : kFrameColumns)
        items << QStringLiteral("ifnull(%1,'NULL')").arg(c);
    return QStringLiteral("SELECT film_id||'|'||%1 FROM frames ORDER BY id").arg(items.join(QStringLiteral("||'|'||")));
}

QStringList stored(const QString &DBPath)
{
    return libraryColumn(DBPath, QStringLiteral("SELECT %1 FROM films ORDER BY id").arg(kFilmColumns))
           + libraryColumn(DBPath, frameSQL());
}

} // namespace

class Tst1VCamsim : public QObject {
    Q_OBJECT

private slots:
    void downloadThroughPseudoTerminal();
};

void Tst1VCamsim::downloadThroughPseudoTerminal()
{
    QVERIFY2(QFile::exists(testBinDir() + QStringLiteral("/halvex-camsim")), "build halvex-camsim first");
    TestDataDir home;
    TCamsimProcess camsim({QStringLiteral("--camera"), QStringLiteral("1V"), QStringLiteral("--films"), kFilms});
    QVERIFY2(camsim.Device().startsWith(QLatin1String("/dev/")), qPrintable(camsim.Device()));

    const TCliRun first = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device(),
                                  QStringLiteral("--verbose")});
    QVERIFY2(first.Code == 0, qPrintable(first.Out + first.Err));
    QVERIFY2(first.Out.contains(QLatin1String("Camera: Canon 1V")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films found: 4")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films stored: 4")), qPrintable(first.Out));
    // Progress over the five roll headers while fetching, then over the films.
    QVERIFY2(first.Err.contains(QLatin1String("Downloaded 5 of 5")), qPrintable(first.Err));
    QVERIFY2(first.Err.contains(QLatin1String("Downloaded 4 of 5")), qPrintable(first.Err));

    // The same memory downloaded in process, through the virtual port.
    T1VRig reference(kFilms);
    int downloaded = 0, accepted = 0;
    QVERIFY(reference.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 4);
    const QString referencePath = reference.DB.db().databaseName();

    const QString library = home.path() + QStringLiteral("/filmdata.db");
    const QStringList rows = stored(library);
    QCOMPARE(rows.size(), 4 + 36 + 12 + 24 + 8);
    QCOMPARE(rows, stored(referencePath));
    QVERIFY2(rows.first().startsWith(QLatin1String("1V|Canon 1V|5|01-001|1001|36|100|")), qPrintable(rows.first()));

    // Again, erasing afterwards: nothing new, then the camera is empty.
    const TCliRun again = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device(),
                                  QStringLiteral("--delete")});
    QVERIFY2(again.Code == 0, qPrintable(again.Out + again.Err));
    QVERIFY2(again.Out.contains(QLatin1String("Films stored: 0")), qPrintable(again.Out));
    QVERIFY2(again.Out.contains(QLatin1String("Film data has been deleted from your Canon 1V.")), qPrintable(again.Out));
    QCOMPARE(stored(library), rows);
    const TCliRun empty = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device()});
    QVERIFY2(empty.Code == 0, qPrintable(empty.Out + empty.Err));
    QVERIFY2(empty.Out.contains(QLatin1String("Films found: 0")), qPrintable(empty.Out));
}

QTEST_GUILESS_MAIN(Tst1VCamsim)
#include "tst_1v_camsim.moc"
