// The F100 driver against its adapter emulator on the in-process port: answer
// validation, downloads, re-analysis, custom settings and the frame views.

#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "emulators/emulator_registry.h"
#include "emulators/scripted_emulator.h"
#include "emulators/virtual_port.h"
#include "support/film_rows.h"
#include "test_cameras.h"

#include <QSqlField>
#include <QtTest>

namespace {

// The emulator is registered under this port name, and the same name must be passed to Open.
const QString kPortName = QStringLiteral("sim:F100");

// The driver with its conversation steps in reach.
class TTestCamera_F100 : public TCamera_F100 {
public:
    using TCamera_F100::TCamera_F100;
    using TCamera_F100::ReadFilmDataSetting;
};

// Emulator, port, film library and driver, wired together.
struct TF100Rig {
    // This is a raw view of the emulator, which Port owns after the move. It stays valid only as
    // long as Port does.
    TF100Emulator *Camera;
    // Members are built in declaration order. Camera takes the pointer before Port moves the
    // emulator away, and Driver is built after Port so that &Port is already set. On destruction,
    // Driver goes before Port and DB.
    TVirtualSerialPort Port;
    TTestFilmDB DB;
    TTestCamera_F100 Driver;

    explicit TF100Rig(std::unique_ptr<TF100Emulator> Emulator = std::make_unique<TF100Emulator>())
        : Camera(Emulator.get()), Port(std::move(Emulator), kPortName), Driver(&Port)
    {
        // The result of Open is not checked. A rig that fails to open shows up as a failing driver
        // call in the test itself.
        Port.Open(kPortName);
        Driver.SetFilmDB(DB.db());
    }
    explicit TF100Rig(const QString &Films) : TF100Rig(TF100Emulator::FromSpec(Films)) {}

    // Returns the frames row of one film and frame. film_number is bound as text because the films
    // table stores it as text. An empty record comes back when no such frame exists.
    QSqlRecord frame(int FilmNumber, int FrameNumber) const
    {
        QSqlQuery q(DB.db());
        q.prepare(QStringLiteral("SELECT frames.* FROM frames JOIN films ON films.id = frames.film_id "
                                 "WHERE films.film_number = :F AND frames.frame_number = :N"));
        q.bindValue(QStringLiteral(":F"), QString::number(FilmNumber));
        q.bindValue(QStringLiteral(":N"), FrameNumber);
        if (!q.exec() || !q.next())
            return {};
        return q.record();
    }
};

QByteArray hex(const char *Text)
{
    return QByteArray::fromHex(Text);
}

// A films row and one frames row to re-analyse; returns the frame id.
int insertFrame(TTestFilmDB &DB, const QByteArray &Raw)
{
    QSqlQuery q(DB.db());
    q.exec(QStringLiteral("INSERT INTO films (camera_type_tag, film_number) VALUES ('F100', '1')"));
    const int filmId = q.lastInsertId().toInt();
    q.prepare(QStringLiteral("INSERT INTO frames (film_id, frame_number, shutter_speed_text, raw_data) "
                             "VALUES (:F, 99, 'old', :R)"));
    q.bindValue(QStringLiteral(":F"), filmId);
    q.bindValue(QStringLiteral(":R"), Raw);
    q.exec();
    return q.lastInsertId().toInt();
}

} // namespace

class TstF100Driver : public QObject {
    Q_OBJECT

private slots:
    // Conversation
    void exchangeValidation_data();
    void exchangeValidation();
    void settingByteNeedsExactlyOneByte();

    // Download
    void downloadStoresEveryFilm();
    void downloadWithBasicRecords();
    void unusualMemories_data();
    void unusualMemories();
    void duplicateFilmNeedsPermission();
    void databaseErrorRollsBackOnlyThatFilm();
    void eraseEmptiesTheCamera();
    void emulatorNotation_data();
    void emulatorNotation();

    // Re-analysis
    void frameDecoding_data();
    void frameDecoding();
    void reparseRejectsIncompleteRecords_data();
    void reparseRejectsIncompleteRecords();
    void reparseRewritesEveryColumn();

    // Custom settings
    void csmAddressing_data();
    void csmAddressing();
    void csmBlockTakesExactlyFourBytes();
    void verifyCanWriteFilmDataSetting_data();
    void verifyCanWriteFilmDataSetting();
    void loadAndSaveSettings();
    void saveLeavesShootingDataWhileFilmIsHeld();
    void saveReportsFailedShootingDataWrite();
    void resetTakesCatalogueDefaults();
    void shippedCatalogueAddressesTheSettingByte();

    // Frame views
    void gridColumns();
    void imageDetails_data();
    void imageDetails();
};

// ---------------------------------------------------------------------------

void TstF100Driver::exchangeValidation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    // The rows pin down the answer's form: two bytes giving the count of the bytes that follow,
    // which must match exactly, and then a first data byte of 0x61. Anything else is refused,
    // silence included.
    QTest::newRow("accepted") << hex("000161") << true;
    QTest::newRow("accepted with data") << hex("00036100ff") << true;
    QTest::newRow("two bytes") << hex("0001") << false;
    QTest::newRow("length too long") << hex("000261") << false;
    QTest::newRow("length too short") << hex("00016100") << false;
    QTest::newRow("not accepted") << hex("00016e") << false;
    QTest::newRow("silence") << QByteArray() << false;
}

void TstF100Driver::exchangeValidation()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    auto script = std::make_unique<TScriptedEmulator>();
    TScriptedEmulator *camera = script.get();
    // An empty answer sets up no script entry, so the camera stays silent after the command.
    if (!answer.isEmpty())
        camera->On(QByteArray("OQ\x00\x00", 4), answer);
    TVirtualSerialPort port(std::move(script), kPortName);
    QVERIFY(port.Open(kPortName));
    TCamera_F100 driver(&port);

    QCOMPARE(driver.Probe(), accepted);
    // Wake byte, then the command frame, on a 9600 baud even-parity line.
    QCOMPARE(camera->Received(), QByteArray("\x00OQ\x00\x00", 5));
    QCOMPARE(camera->LineConfig().BaudRate, 9600u);
    QCOMPARE(camera->LineConfig().Parity, TSerialPortParity::Even);
}

void TstF100Driver::settingByteNeedsExactlyOneByte()
{
    auto script = std::make_unique<TScriptedEmulator>();
    // The MQ answer carries two data bytes after 0x61, where the setting read needs exactly one.
    // The read must fail, leave the caller's value alone, and make the write check report no
    // connection.
    script->On(QByteArray("MQ\x00\x00", 4), hex("0003610800"));
    TVirtualSerialPort port(std::move(script), kPortName);
    port.Open(kPortName);
    TTestCamera_F100 driver(&port);
    uint8_t setting = 0x55;
    QVERIFY(!driver.ReadFilmDataSetting(setting));
    QCOMPARE(setting, uint8_t(0x55));
    QCOMPARE(driver.VerifyCanWriteFilmDataSetting(), TFilmDataWriteCheckResult::NoConnection);
}

// ---------------------------------------------------------------------------

void TstF100Driver::downloadStoresEveryFilm()
{
    TF100Rig rig(QStringLiteral("21x36@400; 22x24@100; 23x36@1600; 24x12@3200"));
    QList<int> added;
    // The callback collects the id of each film row as it is added, in download order. The ids are
    // compared below against the rows ordered by id.
    rig.Driver.AfterAddFilm = [&](int FilmID) { added << FilmID; };
    int downloaded = -1, accepted = -1;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 4);
    QCOMPARE(accepted, 4);
    QCOMPARE(added.size(), 4);

    QSqlQuery q(rig.DB.db());
    QVERIFY(q.exec(QStringLiteral("SELECT id, camera_type_tag, camera_name, camera_short_name, film_number, "
                                  "film_number_int, frame_count, iso, raw_data, download_date, shoot_start_date, "
                                  "(SELECT count(*) FROM frames WHERE film_id = films.id) FROM films ORDER BY id")));
    const QList<QList<int>> expected{{21, 36, 400}, {22, 24, 100}, {23, 36, 1600}, {24, 12, 3200}};
    for (const QList<int> &film : expected) {
        QVERIFY(q.next());
        // Each film's callback id must equal the id of the row in the same position.
        QCOMPARE(q.value(0).toInt(), added.at(expected.indexOf(film)));
        QCOMPARE(q.value(1).toString(), QStringLiteral("F100"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("Nikon F100"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("F100"));
        QCOMPARE(q.value(4).toString(), QString::number(film[0]));
        QCOMPARE(q.value(5).toInt(), film[0]);
        QCOMPARE(q.value(6).toInt(), film[1]);
        QCOMPARE(q.value(7).toInt(), film[2]);
        // A film's stored raw_data is its three-byte header, 00 00 followed by the film number.
        QCOMPARE(q.value(8).toByteArray(), QByteArray("\x00\x00", 2) + char(film[0]));
        QVERIFY(!q.value(9).isNull());
        QVERIFY(!q.value(10).isNull());
        QCOMPARE(q.value(11).toInt(), film[1]);
    }
    QVERIFY(!q.next());

    // The third frame of the generated films, fully decoded.
    CompareColumns(rig.frame(22, 3),
                   {"frame_number=3", "is_bulb=0", "shutter_speed_text=1/500", "shutter_speed_exif=10/5000",
                    "aperture_text=F/4", "aperture_exif=40/10", "focal_length_text=105mm",
                    "focal_length_exif=1050/10", "lens=28-105mm F/3.5-4.5", "metering_mode_text=Center Weighted",
                    "metering_mode_exif=2", "exposure_mode_text=Aperture priority", "exposure_mode_exif=3",
                    "exposure_mode_letter=A", "flash_exif=1", "flash_metering_mode_text=TTL",
                    "flash_sync_mode_text=Rear curtain sync", "flash_exp_comp=0.0 EV", "exp_comp_text=+0.2 EV",
                    "exp_comp_exif=2/10", "ev_diff=+0.5 EV", "sync=1"});
    // The stored raw record must be the very bytes the emulator served for film 22's third frame.
    QCOMPARE(rig.frame(22, 3).value(QStringLiteral("raw_data")).toByteArray(),
             rig.Camera->Films().at(1).Frames.at(2));
    QVERIFY(!rig.frame(22, 3).isNull(QStringLiteral("frame_date")));
    // The seventh frame is a Bulb exposure.
    CompareColumns(rig.frame(21, 7), {"is_bulb=1", "shutter_speed_text=Bulb", "shutter_speed_exif="});
}

void TstF100Driver::downloadWithBasicRecords()
{
    // "basic" makes the emulator serve 5-byte records, which have none of the extended fields.
    // Those columns must be NULL, not empty or zero.
    TF100Rig rig(QStringLiteral("basic; 5x8"));
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 1);
    QCOMPARE(rig.DB.count(QStringLiteral("frames")), 8);
    const QStringList absent{"lens=<NULL>",          "metering_mode_exif=<NULL>",   "metering_mode_text=<NULL>",
                             "exposure_mode_exif=<NULL>", "exposure_mode_text=<NULL>", "exposure_mode_letter=<NULL>",
                             "flash_exp_comp=<NULL>", "exp_comp_exif=<NULL>",        "exp_comp_text=<NULL>",
                             "ev_diff=<NULL>"};
    CompareColumns(rig.frame(5, 1), absent + QStringList{"flash_exif=0", "flash_metering_mode_text=No flash",
                                                          "flash_sync_mode_text="});
    // Without the extended record the flash always synced on the front curtain.
    CompareColumns(rig.frame(5, 5), absent + QStringList{"flash_exif=1", "flash_metering_mode_text=Manual",
                                                          "flash_sync_mode_text=Front curtain sync"});
    QCOMPARE(rig.frame(5, 5).value(QStringLiteral("raw_data")).toByteArray().size(), 5);
}

void TstF100Driver::unusualMemories_data()
{
    // Memories in basic records: header 00 00 NN, frames of 5 bytes, end
    // marker ISO-code FD (code 19 = ISO 400).
    QTest::addColumn<QByteArray>("memory");
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("downloaded");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<QString>("storedFilms");
    QTest::addColumn<bool>("interrupted");

    // A memory that ends inside a film keeps the films before it and says so;
    // a spoilt data answer is a failed read, never an empty camera.
    const QByteArray film1 = hex("000001" "01301e5000" "02301e5000" "13fd");
    QTest::newRow("only the spare byte") << QByteArray() << -1 << false << true << 0 << 0 << "" << false;
    // A header followed straight by the end marker is a whole film with no frames. It is stored
    // with a frame count of 0.
    QTest::newRow("film without frames") << hex("000009" "13fd") << -1 << false << true << 1 << 1 << "9:0" << false;
    // Film 1 is complete. After it, a second header and one frame arrive with no end marker, so
    // only film 1 is kept and the download is flagged as interrupted.
    QTest::newRow("ends inside a film") << film1 + hex("000002" "01301e5000") << -1 << false << true << 1 << 1
                                        << "1:2" << true;
    QTest::newRow("ends inside a record") << film1 + hex("000002" "01301e") << -1 << false << true << 1 << 1
                                          << "1:2" << true;
    QTest::newRow("ends inside a header") << film1 + hex("0000") << -1 << false << true << 1 << 1 << "1:2" << true;
    // OQ answer 3 bytes, MQ answer 4: a cut at 8 spoils the LQ answer.
    QTest::newRow("film data answer spoilt") << film1 << 8 << false << false << 0 << 0 << "" << false;
    // A cut after 4 bytes lets the 3-byte OQ answer through and spoils the MQ answer after its
    // first byte.
    QTest::newRow("setting answer spoilt") << film1 << 4 << false << false << 0 << 0 << "" << false;
    QTest::newRow("camera silent") << film1 << -1 << true << false << 0 << 0 << "" << false;
}

void TstF100Driver::unusualMemories()
{
    QFETCH(QByteArray, memory);
    QFETCH(int, cutAfter);
    QFETCH(bool, silent);
    QFETCH(bool, result);
    QFETCH(int, downloaded);
    QFETCH(int, accepted);
    QFETCH(QString, storedFilms);

    TF100Rig rig;
    // The setting byte is cleared and the memory replaced by the row's raw bytes, so that the
    // rows' headers and records are served exactly as written.
    rig.Camera->SetSettingByte(0x00);
    rig.Camera->SetRawMemory(memory);
    TEmulatorFaults faults;
    faults.CutAfterBytes = cutAfter;
    faults.Silence = silent;
    rig.Camera->SetFaults(faults);

    int gotDownloaded = -1, gotAccepted = -1;
    QCOMPARE(rig.Driver.DownloadFilmData(gotDownloaded, gotAccepted), result);
    QCOMPARE(gotDownloaded, downloaded);
    QCOMPARE(gotAccepted, accepted);
    // Whether the download was interrupted is compared with the row's "interrupted" column.
    QTEST(rig.Driver.LastFilmDataDownloadInterrupted(), "interrupted");
    if (!result || rig.Driver.LastFilmDataDownloadInterrupted())
        QVERIFY2(!rig.Driver.TakeLastErrorMessage().isEmpty(), "the user is told why");

    QStringList films;
    QSqlQuery q(rig.DB.db());
    q.exec(QStringLiteral("SELECT film_number, (SELECT count(*) FROM frames WHERE film_id = films.id) FROM films "
                          "ORDER BY id"));
    while (q.next())
        films << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    QCOMPARE(films.join(QLatin1Char(' ')), storedFilms);
    // section() takes the frame count from the first colon to the end. This works because every
    // row stores at most one film.
    QCOMPARE(rig.DB.count(QStringLiteral("frames")),
             storedFilms.isEmpty() ? 0 : storedFilms.section(QLatin1Char(':'), 1).toInt());
}

void TstF100Driver::duplicateFilmNeedsPermission()
{
    TF100Rig first(QStringLiteral("7x3"));
    int downloaded = 0, accepted = 0;
    // The first download stores film 7 with 3 frames in this rig's library.
    QVERIFY(first.Driver.DownloadFilmData(downloaded, accepted));

    // Same library, a camera holding film 7 again (now 5 frames) and film 8.
    TVirtualSerialPort port(TF100Emulator::FromSpec(QStringLiteral("7x5 8x2")), kPortName);
    port.Open(kPortName);
    TCamera_F100 driver(&port);
    driver.SetFilmDB(first.DB.db());
    // With no OnFilmAlreadyExists handler, a film already in the library is skipped. Film 7 counts
    // as downloaded but not accepted and keeps its 3 frames, while film 8 is stored.
    QVERIFY(driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 2);
    QCOMPARE(accepted, 1);
    QCOMPARE(first.DB.scalar(QStringLiteral("SELECT frame_count FROM films WHERE film_number='7'")).toInt(), 3);
    QCOMPARE(first.DB.count(QStringLiteral("frames")), 3 + 2);

    QStringList asked;
    // Both films now exist, so the handler is asked about each in camera order. It allows only
    // film 7, which is replaced by the 5-frame version and keeps a single row; film 8 is refused.
    driver.OnFilmAlreadyExists = [&](const TFilmInfo &Info, bool &Allow) {
        asked << Info.FilmNumber;
        Allow = Info.FilmNumber == QLatin1String("7");
    };
    QVERIFY(driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(asked, (QStringList{"7", "8"}));
    QCOMPARE(downloaded, 2);
    QCOMPARE(accepted, 1);
    QCOMPARE(first.DB.count(QStringLiteral("films"), QStringLiteral("film_number='7'")), 1);
    QCOMPARE(first.DB.scalar(QStringLiteral("SELECT frame_count FROM films WHERE film_number='7'")).toInt(), 5);
    QCOMPARE(first.DB.count(QStringLiteral("frames")), 5 + 2);
}

void TstF100Driver::databaseErrorRollsBackOnlyThatFilm()
{
    TF100Rig rig(QStringLiteral("1x1 2x3 3x1"));
    // The trigger makes the insert of any frame numbered 2 fail. Film 1, with one frame, is stored
    // before the trigger fires. Film 2 fails on its second frame, and the error surfaces as an
    // exception.
    QVERIFY(rig.DB.exec(QStringLiteral("CREATE TRIGGER no_second_frame BEFORE INSERT ON frames "
                                       "WHEN NEW.frame_number = 2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    int downloaded = -1, accepted = -1;
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, rig.Driver.DownloadFilmData(downloaded, accepted));
    // Only film 1 and its single frame remain: film 2's row and its first frame were rolled back,
    // and film 3 was never stored.
    QCOMPARE(rig.DB.count(QStringLiteral("films")), 1);
    QCOMPARE(rig.DB.count(QStringLiteral("films"), QStringLiteral("film_number='1'")), 1);
    QCOMPARE(rig.DB.count(QStringLiteral("frames")), 1);
    // The connection is usable again: no transaction was left open.
    QVERIFY(rig.DB.exec(QStringLiteral("BEGIN TRANSACTION")));
    QVERIFY(rig.DB.exec(QStringLiteral("ROLLBACK")));
}

void TstF100Driver::eraseEmptiesTheCamera()
{
    TF100Rig rig(QStringLiteral("3x2"));
    // Bit 0x10 of the setting byte is set while the camera holds films. The erase must clear it
    // together with the films.
    QCOMPARE(rig.Camera->SettingByte() & 0x10, 0x10);
    QVERIFY(rig.Driver.DeleteFilmData());
    QCOMPARE(rig.Camera->EraseCount(), 1);
    QVERIFY(rig.Camera->Films().isEmpty());
    QCOMPARE(rig.Camera->SettingByte() & 0x10, 0);

    // The first field is the silence flag, as its use in verifyCanWriteFilmDataSetting shows. An
    // erase a silent camera does not answer must be reported as failed.
    rig.Camera->SetFaults({true, false, -1, -1});
    QVERIFY(!rig.Driver.DeleteFilmData());
}

void TstF100Driver::emulatorNotation_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("films"); // number:frames:iso-code; "error" when refused
    QTest::addColumn<bool>("extended");
    // With an empty spec the emulator serves four demo films with extended records. The expected
    // ISO codes are the ones it reports: 100 gives 13, 400 gives 19, 1600 gives 25, 3200 gives 28.
    QTest::newRow("demo") << "" << "21:36:19 22:24:13 23:36:25 24:12:28" << true;
    QTest::newRow("empty camera") << "none" << "" << true;
    QTest::newRow("defaults") << "basic; 4" << "4:36:19" << false;
    // These are the limits the emulator accepts: 6 is stored as code 1 and 6400 as code 31.
    QTest::newRow("several") << "9x1@6 10x2@6400" << "9:1:1 10:2:31" << true;
    QTest::newRow("no such film speed") << "1x2@300" << "error" << true;
    QTest::newRow("film number above 255") << "256" << "error" << true;
    QTest::newRow("gibberish") << "x3" << "error" << true;
}

void TstF100Driver::emulatorNotation()
{
    QFETCH(QString, spec);
    QFETCH(QString, films);
    QFETCH(bool, extended);
    if (films == QLatin1String("error")) {
        QVERIFY_THROWS_EXCEPTION(EEmulatorSpec, TF100Emulator::FromSpec(spec));
        return;
    }
    const std::unique_ptr<TF100Emulator> camera = TF100Emulator::FromSpec(spec);
    QStringList got;
    for (const TF100Film &film : camera->Films())
        got << QStringLiteral("%1:%2:%3").arg(uint8_t(film.Header.at(2))).arg(film.Frames.size()).arg(film.ISOCode);
    QCOMPARE(got.join(QLatin1Char(' ')), films);
    QCOMPARE(camera->ExtendedRecords(), extended);
    // Bit 0x10 of the setting byte is set exactly when the emulator holds films.
    QCOMPARE(bool(camera->SettingByte() & 0x10), !films.isEmpty());
}

// ---------------------------------------------------------------------------

void TstF100Driver::frameDecoding_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QStringList>("columns");

    // These are the extended-record columns. A 5-byte record must leave them NULL.
    const QStringList noExtended{"lens=<NULL>", "metering_mode_text=<NULL>", "exposure_mode_letter=<NULL>",
                                 "exp_comp_text=<NULL>", "ev_diff=<NULL>", "flash_exp_comp=<NULL>"};
    QTest::newRow("bulb") << hex("01e11e5000")
                          << noExtended + QStringList{"frame_number=1", "is_bulb=1", "shutter_speed_text=Bulb",
                                                      "shutter_speed_exif=", "aperture_text=F/5.6",
                                                      "aperture_exif=56/10", "focal_length_text=50mm",
                                                      "focal_length_exif=500/10", "flash_exif=0",
                                                      "flash_metering_mode_text=No flash", "flash_sync_mode_text="};
    QTest::newRow("aperture 100") << hex("0230645000")
                                  << QStringList{"is_bulb=0", "shutter_speed_text=1/250", "shutter_speed_exif=10/2500",
                                                 "aperture_text=F--", "aperture_exif="};
    QTest::newRow("aperture 0") << hex("0230005000") << QStringList{"aperture_text=F--", "aperture_exif="};
    QTest::newRow("aperture from the curve") << hex("02304f5000")
                                             << QStringList{"aperture_text=F/96", "aperture_exif=959/10"};
    // The fifth byte of a basic record gives the flash. Here 2 means the flash fired but its
    // metering mode is unknown, and a basic record always means front-curtain sync.
    QTest::newRow("flash byte 2") << hex("03301e5002")
                                  << QStringList{"flash_exif=1", "flash_metering_mode_text=Unknown",
                                                 "flash_sync_mode_text=Front curtain sync"};
    // The 13th byte of an extended record chooses the flash sync: 40 gives red-eye slow, 30
    // red-eye, 10 slow, and 70, which is beyond the table, gives Unknown.
    QTest::newRow("red-eye slow sync") << hex("04301e5003" "6a3d1a16000000" "40")
                                       << QStringList{"flash_exif=65", "flash_metering_mode_text=TTL",
                                                      "flash_sync_mode_text=Red-Eye Slow", "metering_mode_text=Multi",
                                                      "metering_mode_exif=5", "exposure_mode_text=Program",
                                                      "exposure_mode_exif=2", "exposure_mode_letter=P",
                                                      "lens=28-105mm F/3.5-4.5", "flash_exp_comp=0.0 EV"};
    QTest::newRow("red-eye") << hex("04301e5001" "6a3d1a16000000" "30")
                             << QStringList{"flash_exif=65", "flash_metering_mode_text=Manual",
                                            "flash_sync_mode_text=Red-Eye"};
    QTest::newRow("slow and rear sync") << hex("04301e5003" "6a3d1a16000000" "10")
                                        << QStringList{"flash_exif=1", "flash_sync_mode_text=Slow"};
    QTest::newRow("sync beyond the table") << hex("04301e5003" "6a3d1a16000000" "70")
                                           << QStringList{"flash_exif=1", "flash_sync_mode_text=Unknown"};
    QTest::newRow("manual exposure") << hex("05301e5000" "6a3d1a1608fffa" "0d")
                                     << QStringList{"metering_mode_text=Spot", "metering_mode_exif=3",
                                                    "exposure_mode_text=Manual", "exposure_mode_exif=1",
                                                    "exposure_mode_letter=M", "ev_diff=+1.3 EV",
                                                    "exp_comp_text=-0.2", "exp_comp_exif=-2/10",
                                                    "flash_exp_comp=-1.0 EV", "flash_exif=0",
                                                    "flash_sync_mode_text="};
    QTest::newRow("shutter priority") << hex("05301e5000" "6a3d1a16000000" "06")
                                      << QStringList{"metering_mode_text=Center Weighted",
                                                     "exposure_mode_text=Shutter priority", "exposure_mode_letter=S"};
    // The lens bytes come with the short focal end first here. The driver must still name the same
    // zoom as when the long end comes first.
    QTest::newRow("zoom short end first") << hex("06301e5000" "3d6a161a000000" "00")
                                          << QStringList{"lens=28-105mm F/3.5-4.5"};
    QTest::newRow("prime lens") << hex("06301e5000" "50500606000000" "00") << QStringList{"lens=50mm F/1.4"};
    QTest::newRow("constant-aperture zoom") << hex("06301e5000" "80601212000000" "00")
                                            << QStringList{"lens=80-200mm F/2.8"};
    // With the aperture bytes set to FD, the lens is named by its focal lengths alone.
    QTest::newRow("lens without apertures") << hex("06301e5000" "6a3dfdfd000000" "00")
                                            << QStringList{"lens=28-105mm"};
    QTest::newRow("no lens data") << hex("06301e5000" "00000000000000" "00") << QStringList{"lens="};
    QTest::newRow("bytes after the record are ignored") << hex("07301e5000" "50500606000000" "00" "ffff")
                                                        << QStringList{"frame_number=7", "lens=50mm F/1.4"};
}

void TstF100Driver::frameDecoding()
{
    QFETCH(QByteArray, raw);
    QFETCH(QStringList, columns);
    TTestFilmDB db;
    TCamera_F100 driver;
    driver.SetFilmDB(db.db());
    const int frameId = insertFrame(db, raw);
    QVERIFY(driver.ReparseFrameData(frameId, raw));
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT * FROM frames WHERE id = %1").arg(frameId));
    QVERIFY(q.next());
    CompareColumns(q.record(), columns);
    // The driver stores only the record's own bytes: the first 13 of an extended record or the
    // first 5 of a basic one. Anything after them is dropped.
    QCOMPARE(q.value(QStringLiteral("raw_data")).toByteArray(), raw.left(raw.size() > 5 ? 13 : 5));
}

void TstF100Driver::reparseRejectsIncompleteRecords_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("knownFrame");
    // A record of 5 bytes is basic and one of 13 is extended. Any other length, empty included, is
    // rejected rather than decoded in part.
    QTest::newRow("9 bytes") << hex("01301e5000" "6a3d1a16") << true;
    QTest::newRow("6 bytes") << hex("01301e5000" "6a") << true;
    QTest::newRow("4 bytes") << hex("01301e50") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("no such frame") << hex("01301e5000") << false;
}

void TstF100Driver::reparseRejectsIncompleteRecords()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, knownFrame);
    TTestFilmDB db;
    TCamera_F100 driver;
    driver.SetFilmDB(db.db());
    const int frameId = insertFrame(db, raw);
    // An id 100 above the only inserted frame names no frame, so the re-analysis has nowhere to
    // write and must fail.
    QVERIFY(!driver.ReparseFrameData(knownFrame ? frameId : frameId + 100, raw));
    QCOMPARE(db.scalar(QStringLiteral("SELECT shutter_speed_text FROM frames")).toString(), QStringLiteral("old"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT frame_number FROM frames")).toInt(), 99);

    // Without a library it is the library that failed, not the record.
    TCamera_F100 detached;
    // Without a library, the driver throws instead of returning false, even for a valid record.
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, detached.ReparseFrameData(frameId, hex("01301e5000")));
}

void TstF100Driver::reparseRewritesEveryColumn()
{
    TF100Rig rig(QStringLiteral("31x8"));
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));

    const QStringList columns{"frame_number", "lens", "is_bulb", "shutter_speed_exif", "shutter_speed_text",
                              "aperture_exif", "aperture_text", "focal_length_exif", "focal_length_text",
                              "metering_mode_exif", "metering_mode_text", "exposure_mode_exif",
                              "exposure_mode_text", "exposure_mode_letter", "flash_exif", "flash_sync_mode_text",
                              "flash_metering_mode_text", "flash_exp_comp", "exp_comp_exif", "exp_comp_text",
                              "ev_diff", "raw_data"};
    // id comes first and frame_date last. The snapshot loop stops before frame_date, so dates are
    // not compared; they are only checked below for not being NULL.
    const QString select = QStringLiteral("SELECT id,%1,frame_date FROM frames ORDER BY id").arg(columns.join(','));
    auto snapshot = [&] {
        QList<QVariantList> rows;
        QSqlQuery q(rig.DB.db());
        q.exec(select);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i <= columns.size(); ++i)
                row << q.value(i);
            rows << row;
        }
        // Each row is id followed by the columns in listed order, so row.last() is raw_data.
        return rows;
    };
    const QList<QVariantList> before = snapshot();
    QCOMPARE(before.size(), 8);

    // Spoil every decoded column, keeping only the raw record.
    QStringList spoil;
    for (const QString &c : columns)
        if (c != QLatin1String("raw_data"))
            spoil << c + QStringLiteral("='x'");
    // Every decoded column is set to 'x' and frame_date to NULL, leaving raw_data as the only true
    // source.
    QVERIFY(rig.DB.exec(QStringLiteral("UPDATE frames SET %1, frame_date=NULL").arg(spoil.join(','))));

    TCamera_F100 decoder;
    decoder.SetFilmDB(rig.DB.db());
    // A fresh driver re-analyses each frame from its stored raw bytes alone.
    for (const QVariantList &row : before)
        QVERIFY(decoder.ReparseFrameData(row.at(0).toInt(), row.last().toByteArray()));
    const QList<QVariantList> after = snapshot();
    // Every compared column must come back exactly as the download first stored it.
    QCOMPARE(after, before);
    // Re-analysis must also restore the dates that were cleared, since frame_date was left out of
    // the comparison.
    QCOMPARE(rig.DB.count(QStringLiteral("frames"), QStringLiteral("frame_date IS NULL")), 0);
}

// ---------------------------------------------------------------------------

void TstF100Driver::csmAddressing_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<uint>("block");
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("write");
    QTest::addColumn<uint>("blockAfter");
    QTest::addColumn<int>("settingAfter");

    // The block holds mixed set and clear bits, so every field reads a known non-trivial value.
    // For example, its top three bits are 101, which is 5.
    const uint block = 0xA5C3F00Fu;
    // The arguments are width, shift and whether the field lives in the setting byte. Bit 4 of the
    // block is 0, so it reads 0, and writing 1 gives 0xA5C3F01F.
    QTest::newRow("one bit") << TCamera_F100::CSMAddress(1, 4, false) << block << 0 << true << 0 << 1 << 0xA5C3F01Fu
                             << 0;
    QTest::newRow("three bits at the top") << TCamera_F100::CSMAddress(3, 29, false) << block << 0 << true << 5 << 2
                                           << 0x45C3F00Fu << 0;
    // Bits 8 and 9 read 0. Writing 7 keeps only the two bits that fit, 7 AND 3 = 3, so the block
    // becomes 0xA5C3F30F.
    QTest::newRow("value wider than the setting") << TCamera_F100::CSMAddress(2, 8, false) << block << 0 << true << 0
                                                  << 0x7 << 0xA5C3F30Fu << 0;
    // A field of width 0 reads 0, and writing to it leaves the block unchanged.
    QTest::newRow("width 0") << TCamera_F100::CSMAddress(0, 3, false) << block << 0 << true << 0 << 1 << block << 0;
    // A field in the setting byte. Setting 0x08 has bit 3 set, so the field reads 1, and writing 0
    // leaves 0x00.
    QTest::newRow("shooting data bit 3") << TCamera_F100::CSMAddress(1, 3, true) << block << 0x08 << true << 1 << 0
                                         << block << 0x00;
    // Bits 6 and 7 of 0x4F are 01, so the field reads 1. Writing 2 sets them to 10, giving 0x8F.
    QTest::newRow("shooting data bits 6-7") << TCamera_F100::CSMAddress(2, 6, true) << block << 0x4F << true << 1
                                            << 2 << block << 0x8F;
    // A shift of 8 lies outside the one setting byte, so both reading and writing fail and nothing
    // changes.
    QTest::newRow("shooting data shift 8") << TCamera_F100::CSMAddress(1, 8, true) << block << 0xEF << false << 0
                                           << 1 << block << 0xEF;
}

void TstF100Driver::csmAddressing()
{
    QFETCH(int, address);
    QFETCH(uint, block);
    QFETCH(int, setting);
    QFETCH(bool, ok);
    QFETCH(int, read);
    QFETCH(int, write);
    QFETCH(uint, blockAfter);
    QFETCH(int, settingAfter);

    // The setting byte comes from the camera; the block from a preset.
    TF100Rig rig;
    rig.Camera->SetSettingByte(uint8_t(setting));
    rig.Camera->SetCSMBlock(block);
    QVERIFY(rig.Driver.LoadCSMFromCamera());
    // An address belongs to the setting byte exactly when its 0x80 bit is set. Addresses built for
    // the setting byte carry that bit.
    QCOMPARE(rig.Driver.IsFilmDataSetting(TCSMFunction::Init(address)), (address & 0x80) != 0);

    TCSMFunction function = TCSMFunction::Init(address);
    QCOMPARE(rig.Driver.ReadCSMFunction(function), ok);
    if (ok) {
        QCOMPARE(function.FValueType, TCSMValueType::Int);
        QCOMPARE(function.FAsInteger, read);
    }
    function.SetAsInteger(write);
    QCOMPARE(rig.Driver.WriteCSMFunction(function), ok);

    TBinData stored;
    QVERIFY(rig.Driver.GetCSMBlock(stored));
    QCOMPARE(stored.Length(), 4);
    // The block comes back as four bytes with the position at the start, so ReadU32 reads the
    // whole value.
    QCOMPARE(stored.Position(), 0);
    QCOMPARE(stored.ReadU32(), blockAfter);
    // What the camera gets: the block, and the setting byte when it changed.
    QVERIFY(rig.Driver.SaveCSMToCamera());
    QCOMPARE(rig.Camera->CSMBlock(), blockAfter);
    QCOMPARE(int(rig.Camera->SettingByte()), settingAfter);
    // NP is sent only when the setting byte was actually written. The value-mode setting writes
    // change the byte, and block writes never send NP.
    QCOMPARE(rig.Camera->Commands().contains("NP"), ok && (address & 0x80) != 0);
}

void TstF100Driver::csmBlockTakesExactlyFourBytes()
{
    TCamera_F100 driver;
    // The block is stored little-endian. Bytes 78 56 34 12 are the value 0x12345678, so bits 0-2
    // read 0 and bits 28-30 read 1.
    QVERIFY(driver.SetCSMBlock(TBinData::Init(hex("78563412"))));
    for (const QByteArray &wrong : {hex("010203"), hex("0102030405"), QByteArray()})
        QVERIFY(!driver.SetCSMBlock(TBinData::Init(wrong)));
    TBinData block;
    QVERIFY(driver.GetCSMBlock(block));
    QCOMPARE(block.toByteArray(), hex("78563412"));
    TCSMFunction lowNibble = TCSMFunction::Init(TCamera_F100::CSMAddress(3, 0, false));
    QVERIFY(driver.ReadCSMFunction(lowNibble));
    QCOMPARE(lowNibble.FAsInteger, 0);
    TCSMFunction topBits = TCSMFunction::Init(TCamera_F100::CSMAddress(3, 28, false));
    QVERIFY(driver.ReadCSMFunction(topBits));
    QCOMPARE(topBits.FAsInteger, 1);
}

void TstF100Driver::verifyCanWriteFilmDataSetting_data()
{
    QTest::addColumn<QString>("films");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("result");
    QTest::newRow("empty camera") << "none" << false << int(TFilmDataWriteCheckResult::CanWrite);
    // A camera holding films refuses changes to the setting byte. That is a different result from
    // a camera that does not answer at all.
    QTest::newRow("film data held") << "1x2" << false << int(TFilmDataWriteCheckResult::CannotWriteWithFilmData);
    QTest::newRow("no answer") << "none" << true << int(TFilmDataWriteCheckResult::NoConnection);
}

void TstF100Driver::verifyCanWriteFilmDataSetting()
{
    QFETCH(QString, films);
    QFETCH(bool, silent);
    QFETCH(int, result);
    TF100Rig rig(films);
    rig.Camera->SetFaults({silent, false, -1, -1});
    QCOMPARE(int(rig.Driver.VerifyCanWriteFilmDataSetting()), result);
}

void TstF100Driver::loadAndSaveSettings()
{
    TF100Rig rig(QStringLiteral("none"));
    rig.Camera->SetCSMBlock(0x12345678);
    // The setting byte 0x09 has bit 3, which the test clears, and bit 0, which must pass through
    // unchanged.
    rig.Camera->SetSettingByte(0x08 | 0x01);
    QVERIFY(rig.Driver.LoadCSMFromCamera());
    TBinData block;
    rig.Driver.GetCSMBlock(block);
    // The camera's 0x12345678 arrives as the little-endian bytes 78 56 34 12.
    QCOMPARE(block.toByteArray(), hex("78563412"));

    TCSMFunction extended = TCSMFunction::Init(TCamera_F100::CSMAddress(1, 3, true));
    QVERIFY(rig.Driver.ReadCSMFunction(extended));
    QCOMPARE(extended.FAsInteger, 1);
    extended.SetAsInteger(0);
    QVERIFY(rig.Driver.WriteCSMFunction(extended));
    QVERIFY(rig.Driver.SetCSMBlock(TBinData::Init(hex("01020304"))));

    QVERIFY(rig.Driver.SaveCSMToCamera());
    QCOMPARE(rig.Camera->CSMBlock(), 0x04030201u);
    // The byte 0x09 with bit 3 cleared gives 0x01.
    QCOMPARE(rig.Camera->SettingByte(), uint8_t(0x01)); // other bits passed through
    QCOMPARE(rig.Camera->Commands().count("NP"), 1);

    // Saved once: a second save sends only the block.
    QVERIFY(rig.Driver.SaveCSMToCamera());
    QCOMPARE(rig.Camera->Commands().count("NP"), 1);
    // Every save sends the block again, but the setting byte only once.
    QCOMPARE(rig.Camera->Commands().count("DP"), 2);

    // A camera that does not answer the block request leaves the driver's block alone.
    rig.Camera->SetFaults({true, false, -1, -1});
    QVERIFY(!rig.Driver.LoadCSMFromCamera());
    rig.Driver.GetCSMBlock(block);
    QCOMPARE(block.toByteArray(), hex("01020304"));
    // The save fails too, since the camera is still silent.
    QVERIFY(!rig.Driver.SaveCSMToCamera());
}

void TstF100Driver::saveLeavesShootingDataWhileFilmIsHeld()
{
    TF100Rig rig(QStringLiteral("4x2"));
    QVERIFY(rig.Driver.LoadCSMFromCamera());
    TCSMFunction extended = TCSMFunction::Init(TCamera_F100::CSMAddress(1, 3, true));
    extended.SetAsInteger(0);
    rig.Driver.WriteCSMFunction(extended);
    rig.Driver.SetCSMBlock(TBinData::Init(hex("aabbccdd")));

    // With a film held, the block is still saved, the setting byte is left alone, and the save
    // counts as successful with no message.
    QVERIFY(rig.Driver.SaveCSMToCamera());
    QCOMPARE(rig.Camera->CSMBlock(), 0xDDCCBBAAu);
    QVERIFY(!rig.Camera->Commands().contains("NP"));
    QVERIFY(rig.Camera->ExtendedRecords());
    QVERIFY(rig.Driver.TakeLastErrorMessage().isEmpty());
}

void TstF100Driver::saveReportsFailedShootingDataWrite()
{
    TF100Rig rig(QStringLiteral("none"));
    QVERIFY(rig.Driver.LoadCSMFromCamera());
    TCSMFunction extended = TCSMFunction::Init(TCamera_F100::CSMAddress(1, 3, true));
    extended.SetAsInteger(0);
    rig.Driver.WriteCSMFunction(extended);

    // The line dies after the block's answer (3 bytes) and two setting answers
    // (4 bytes each: the check before writing and the check inside it).
    TEmulatorFaults faults;
    faults.DisconnectAfterBytes = 3 + 4 + 4;
    rig.Camera->SetFaults(faults);
    // The block was written but the setting byte was not, so the save reports failure with its own
    // message.
    QVERIFY(!rig.Driver.SaveCSMToCamera());
    QCOMPARE(rig.Driver.TakeLastErrorMessage(),
             QStringLiteral("Custom settings were saved, but shooting data settings could not be modified. Please "
                            "make sure no film is loaded in the camera, then try again."));
    // Taking the message clears it, so a second take returns nothing.
    QVERIFY(rig.Driver.TakeLastErrorMessage().isEmpty());
    QVERIFY(rig.Camera->ExtendedRecords());
}

void TstF100Driver::resetTakesCatalogueDefaults()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("f100_csm_fixture");
    {
        QSqlDatabase csm = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        csm.setDatabaseName(dir.filePath(QStringLiteral("csm.db")));
        QVERIFY(csm.open());
        QSqlQuery q(csm);
        const QStringList script{
            "CREATE TABLE camera_types (id INTEGER PRIMARY KEY, type_tag TEXT)",
            "CREATE TABLE fgroups (id INTEGER PRIMARY KEY, camera_type_id INTEGER, name TEXT, sort_order INTEGER)",
            "CREATE TABLE functions (id INTEGER PRIMARY KEY, fgroup_id INTEGER, parent_function_id INTEGER, "
            "code TEXT, description TEXT, data_int INTEGER, data_bin BLOB)",
            "CREATE TABLE fvalues (id INTEGER PRIMARY KEY, function_id INTEGER, name TEXT, data_int INTEGER, "
            "is_default INTEGER)",
            "INSERT INTO camera_types VALUES (1, 'F100'), (2, 'F5')",
            "INSERT INTO fgroups VALUES (10, 1, 'A', 1), (20, 2, 'B', 1)",
            // bits 0-1 default 2; bit 7 default 1; a shooting-data bit default 1; another camera's function
            "INSERT INTO functions VALUES (1, 10, NULL, 'a', 'a', 2, NULL), (2, 10, NULL, 'b', 'b', 29, NULL), "
            "(3, 10, NULL, 's', 's', 141, NULL), (4, 20, NULL, 'x', 'x', 66, NULL)",
            "INSERT INTO fvalues VALUES (1, 1, 'one', 1, 0), (2, 1, 'two', 2, 1), (3, 2, 'on', 1, 1), "
            "(4, 3, 'on', 1, 1), (5, 4, 'on', 1, 1)",
        };
        for (const QString &sql : script)
            QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    {
        TF100Rig rig(QStringLiteral("none"));
        rig.Camera->SetSettingByte(0x00);
        QVERIFY(rig.Driver.LoadCSMFromCamera());
        rig.Driver.SetCSMBlock(TBinData::Init(hex("ffffffff")));
        // Setting the catalogue replaces the whole block, here the 0xFF bytes, with the
        // catalogue's F100 defaults.
        rig.Driver.SetCSMDB(QSqlDatabase::database(name));
        TBinData block;
        rig.Driver.GetCSMBlock(block);
        QCOMPARE(block.toByteArray(), hex("82000000"));
        // The shooting-data byte keeps what the camera said.
        TCSMFunction extended = TCSMFunction::Init(141);
        QVERIFY(rig.Driver.ReadCSMFunction(extended));
        // The catalogue's default of 1 is not applied to the setting byte. It keeps the 0x00 the
        // camera reported.
        QCOMPARE(extended.FAsInteger, 0);
    }
    QSqlDatabase::removeDatabase(name);
}

void TstF100Driver::shippedCatalogueAddressesTheSettingByte()
{
    const QString name = QStringLiteral("f100_shipped_csm");
    {
        QSqlDatabase csm = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        csm.setDatabaseName(testBinDir() + QStringLiteral("/Database/csm.db"));
        // The catalogue is shipped with the build and is opened read-only, so the test cannot
        // change it.
        csm.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(csm.open());
        QSqlQuery q(csm);
        QVERIFY(q.exec(QStringLiteral("SELECT functions.data_int FROM functions JOIN fgroups ON fgroups.id = "
                                      "functions.fgroup_id JOIN camera_types ON camera_types.id = "
                                      "fgroups.camera_type_id WHERE camera_types.type_tag = 'F100'")));
        TCamera_F100 driver;
        int functions = 0;
        while (q.next()) {
            ++functions;
            TCSMFunction function = TCSMFunction::Init(q.record());
            // Each F100 function in the shipped catalogue addresses the setting byte, and each
            // must be readable by the driver.
            QVERIFY(driver.IsFilmDataSetting(function));
            QVERIFY(driver.ReadCSMFunction(function));
        }
        QVERIFY(functions > 0);
        driver.SetCSMDB(csm);
        TBinData block;
        driver.GetCSMBlock(block);
        // Since every function lives in the setting byte, the catalogue's defaults leave the block
        // all zero.
        QCOMPARE(block.toByteArray(), hex("00000000"));
    }
    QSqlDatabase::removeDatabase(name);
}

// ---------------------------------------------------------------------------

void TstF100Driver::gridColumns()
{
    TCamera_F100 driver;
    QList<TFrameGridColumn> columns{{QStringLiteral("Old"), QStringLiteral("x")}};
    // The driver replaces the given list entirely: the "Old" column is dropped.
    driver.ProcessFrameGridColumns(columns);
    QStringList headers;
    for (const TFrameGridColumn &c : columns)
        headers << c.Header;
    QCOMPARE(headers, (QStringList{"#", "FL", "Shutter", "F-Num", "Include"}));
    // Each column is compared whole: header, database field, width 60, plain format and the final
    // flag.
    QCOMPARE(columns.at(1), (TFrameGridColumn{"FL", "focal_length_text", 60, TColumnFormat::Plain, true}));
    QCOMPARE(columns.at(2), (TFrameGridColumn{"Shutter", "shutter_speed_text", 60, TColumnFormat::Plain, true}));
    QCOMPARE(columns.at(3), (TFrameGridColumn{"F-Num", "aperture_text", 60, TColumnFormat::Plain, true}));
}

void TstF100Driver::imageDetails_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("flash");
    QTest::addColumn<QVariant>("iso");
    QTest::addColumn<QStringList>("expected");

    // With letter m, the ev_diff goes in slot 6 together with 6_meter=1. A flash value of 65
    // counts as fired and adds the flash compensation. An ISO adds slot 8.
    QTest::newRow("manual, flash, ISO")
        << "m" << "65" << QVariant(400)
        << QStringList{"exp_mode_letter=m", "flash=1", "flash_exp_comp=-1.0 EV", "flash_mode=Red-Eye",
                       "1=1/250", "2=F/8", "3=Spot", "4=50mm", "6=+0.5 EV", "6_meter=1", "8=ISO 400", "9=50mm F/1.4"};
    // With letter A, slot 6 holds the exposure compensation instead. A flash value of 0 leaves out
    // the flash compensation, and an absent ISO leaves out slot 8.
    QTest::newRow("aperture priority, no flash, no ISO")
        << "A" << "0" << QVariant()
        << QStringList{"exp_mode_letter=A", "flash=0", "flash_mode=Red-Eye", "1=1/250", "2=F/8", "3=Spot",
                       "4=50mm", "6=+0.2 EV", "9=50mm F/1.4"};
    // An empty letter adds no exp_mode_letter entry, and a flash value of "x" counts as 0.
    QTest::newRow("basic record") << "" << "x" << QVariant(100)
                                  << QStringList{"flash=0", "flash_mode=Red-Eye", "1=1/250", "2=F/8", "3=Spot",
                                                 "4=50mm", "6=+0.2 EV", "8=ISO 100", "9=50mm F/1.4"};
}

void TstF100Driver::imageDetails()
{
    QFETCH(QString, letter);
    QFETCH(QString, flash);
    QFETCH(QVariant, iso);
    QFETCH(QStringList, expected);

    TCamera_F100 driver;
    const QSqlRecord frame = RecordOf({{"exposure_mode_letter", letter},
                                     {"flash_exif", flash},
                                     {"flash_exp_comp", QStringLiteral("-1.0 EV")},
                                     {"flash_sync_mode_text", QStringLiteral("Red-Eye")},
                                     {"shutter_speed_text", QStringLiteral("1/250")},
                                     {"aperture_text", QStringLiteral("F/8")},
                                     {"metering_mode_text", QStringLiteral("Spot")},
                                     {"focal_length_text", QStringLiteral("50mm")},
                                     {"ev_diff", QStringLiteral("+0.5 EV")},
                                     {"exp_comp_text", QStringLiteral("+0.2 EV")},
                                     {"lens", QStringLiteral("50mm F/1.4")}});
    const QSqlRecord film = RecordOf({{"iso", iso}});
    QStringList values{QStringLiteral("stale=1")};
    // The list is cleared first: "stale=1" must not survive the call.
    driver.FillImageDetails(frame, film, values);
    QCOMPARE(values, expected);

    // An empty frame record leaves the list empty, even with a film record that has an ISO.
    driver.FillImageDetails(QSqlRecord(), film, values);
    QVERIFY(values.isEmpty());
}

QTEST_GUILESS_MAIN(TstF100Driver)
#include "tst_f100_driver.moc"
