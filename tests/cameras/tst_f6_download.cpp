// Nikon F6 over the adapter, against the F6 emulator on the in-process
// port: the conversation steps, frame-record decoding (long and short),
// dumps that end early, faults, duplicates, re-analysis and presentation.

#include "cameras/drivers/f6/camera_f6.h"
#include "cameras/drivers/f6/f6_emulator.h"
#include "cameras/test_cameras.h"
#include "emulators/virtual_port.h"

#include <QSqlRecord>
#include <QtTest>

namespace {

// The rig uses this name twice, once when the virtual port wraps the emulator and again when the
// port is opened, so both uses must be the same string.
const QString kPortName = QStringLiteral("sim:F6");

// Applies comma-separated "index=value" patches to a copy of Record and returns the copy; the
// caller's array is left alone. The value is parsed with base 0, so "1=0x81,2=0x2C" sets byte 1 to
// 0x81 and byte 2 to 0x2C, while "2=250" is read as decimal. Empty parts are skipped, so an empty
// Patches string returns the record unchanged.
QByteArray withPatches(QByteArray Record, const QString &Patches)
{
    for (const QString &patch : Patches.split(QLatin1Char(','), Qt::SkipEmptyParts))
        Record[patch.section(QLatin1Char('='), 0, 0).toInt()] = char(patch.section(QLatin1Char('='), 1).toInt(nullptr, 0));
    return Record;
}

// A dump's answer: "a", the 11-byte header (byte 7 the record form), films.
QByteArray dumpAnswer(bool Long, const QByteArray &Films)
{
    // Byte 7 is 3 for the long form and 1 for the short form; the other header bytes stay zero.
    // The answer is 1 + 11 + Films bytes long, which is why the fault rows count 12 bytes before
    // the first film.
    QByteArray header(11, '\0');
    header[7] = char(Long ? 3 : 1);
    return QByteArray(1, 'a') + header + Films;
}

// The film key goes in bytes 0 and 1, high byte first, so 780 (0x030C) gives 0x03 then 0x0C. The
// default speed code 42 reads back as ISO 400 in the F6 value table.
QByteArray filmHeader(int Key, int IsoCode = 42)
{
    QByteArray header(3, '\0');
    header[0] = char(Key >> 8);
    header[1] = char(Key & 0xFF);
    header[2] = char(IsoCode);
    return header;
}

// Starts from TF6FrameRecord's default long record and changes only the frame number and the
// capture time. The minute is Number % 60, so frame 61 gets minute 1. Per the faults rows, a long
// record is 26 bytes.
QByteArray frame(int Number, int Day = 14)
{
    TF6FrameRecord r;
    r.Number = uint8_t(Number);
    r.Taken = QDateTime(QDate(2005, 6, Day), QTime(10, Number % 60));
    return r.ToLong();
}

// Members are built in declaration order, and that order matters. Camera copies the raw pointer
// before Port takes ownership of the emulator; if Camera came after Port, it would copy a
// moved-from pointer. Port also exists before Driver takes its address.
struct TRig {
    // Non-owning pointer to the emulator inside Port. Tests use it to script answers, set faults
    // and read back the commands the emulator received.
    TF6Emulator *Camera;
    TVirtualSerialPort Port;
    TTestFilmDB DB;
    TCamera_F6 Driver;

    explicit TRig(std::unique_ptr<TF6Emulator> Emulator = std::make_unique<TF6Emulator>())
        : Camera(Emulator.get()), Port(std::move(Emulator), kPortName), Driver(&Port)
    {
        // Opening the port and handing the driver its database here means every test starts with a
        // live line and a place to store films.
        Port.Open(kPortName);
        Driver.SetFilmDB(DB.db());
    }
    // Spec text as used in these tests: ";"-separated parts, with optional "clock=..." and
    // "long"/"short" parts, then films such as "300/100x2", which stores as film 300 at ISO 100
    // with 2 frames, plus "+option" flags.
    static std::unique_ptr<TF6Emulator> spec(const QString &Films) { return TF6Emulator::FromSpec(Films); }

    bool download(int &Downloaded, int &Accepted) { return Driver.DownloadFilmData(Downloaded, Accepted); }
    // Returns the accepted count, or -1 when the driver reports failure, so a comparison against
    // an expected count also catches a failed download.
    int download()
    {
        int downloaded = -1, accepted = -1;
        if (!Driver.DownloadFilmData(downloaded, accepted))
            return -1;
        return accepted;
    }
    // Column name -> value text ("NULL" for NULL) of one frames row.
    QMap<QString, QString> frameRow(const QString &Where = QStringLiteral("1=1"))
    {
        QMap<QString, QString> row;
        QSqlQuery q(DB.db());
        if (!q.exec(QStringLiteral("SELECT * FROM frames WHERE ") + Where + QStringLiteral(" ORDER BY id")) || !q.next())
            return row;
        for (int i = 0; i < q.record().count(); ++i)
            row[q.record().fieldName(i)] = q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString();
        return row;
    }
    // Returns the first column of every result row, in query order. The exec result is ignored, so
    // a failing statement gives an empty list.
    QStringList column(const QString &SQL)
    {
        QStringList out;
        QSqlQuery q(DB.db());
        q.exec(SQL);
        while (q.next())
            out << (q.isNull(0) ? QStringLiteral("NULL") : q.value(0).toString());
        return out;
    }
};

// Each command becomes unpadded lower-case hex, joined by spaces: {0x9353, 0x8155} gives "9353
// 8155", the form used in the expected strings.
QString hexCommands(const QList<uint16_t> &Commands)
{
    QStringList out;
    for (uint16_t c : Commands)
        out << QString::number(c, 16);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each slot is a test; a slot ending in _data supplies rows to the slot of the same name, which
// reads them through QFETCH and QTEST.
class TestF6Download : public QObject {
    Q_OBJECT
private slots:
    void probe_data();
    void probe();
    void sleepingCameraDoesNotAnswer();
    void deleteFilmData_data();
    void deleteFilmData();

    void longRecord_data();
    void longRecord();
    void shortRecordsLeaveLongOnlyItemsAbsent();
    void dumpShapes_data();
    void dumpShapes();
    void invalidFrameDateRollsBackThatFilmOnly();
    void faults_data();
    void faults();
    void duplicatesAreSkippedOrReplaced();
    void threeFilms();

    void reanalysisRewritesDownloadedFrames();
    void reanalysisRejectsOtherData();
    void presentation();
};

// A non-empty handshake replaces the emulator's answer to 0x9353. When that answer is refused, the
// driver sends nothing after the first command, so only "9353" is expected. An accepted probe goes
// on with three more commands, even when the camera's clock is invalid; it is still found, with a
// null QDateTime.
void TestF6Download::probe_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QByteArray>("handshake"); // empty: the camera's own
    QTest::addColumn<bool>("found");
    QTest::addColumn<QDateTime>("cameraTime");
    QTest::addColumn<QString>("commands");

    const QDateTime t(QDate(2024, 5, 6), QTime(10, 20, 30));
    QTest::newRow("camera with clock") << "clock=2024-05-06T10:20:30" << QByteArray() << true << t
                                       << "9353 9559 9557 9151";
    QTest::newRow("invalid camera date") << "clock=invalid" << QByteArray() << true << QDateTime()
                                         << "9353 9559 9557 9151";
    QTest::newRow("handshake aa") << "" << QByteArray("aa") << false << QDateTime() << "9353";
    QTest::newRow("handshake b") << "" << QByteArray("b") << false << QDateTime() << "9353";
}

// The spec adds a single one-frame film after the clock part. The baud check shows the line is at
// 9600 once probing ends.
void TestF6Download::probe()
{
    QFETCH(QString, clock);
    QFETCH(QByteArray, handshake);
    QFETCH(QDateTime, cameraTime);
    TRig rig(TRig::spec(clock + QStringLiteral(";1x1")));
    if (!handshake.isEmpty())
        rig.Camera->SetAnswer(0x9353, handshake);
    QTEST(rig.Driver.Probe(), "found");
    QCOMPARE(rig.Driver.CameraDateTime(), cameraTime);
    QTEST(hexCommands(rig.Camera->Commands()), "commands");
    QCOMPARE(rig.Port.Emulator().LineConfig().BaudRate, uint32_t(9600));
}

// Sends 0x9353 by hand at 9600 with even parity, without the driver's wake step, and expects an
// empty read. Two Probe calls in a row then both succeed, so the driver wakes the camera for each
// conversation.
void TestF6Download::sleepingCameraDoesNotAnswer()
{
    // Commands without the wake-up pulse first go unheard.
    TRig rig(TRig::spec(QStringLiteral("1x1")));
    QVERIFY(rig.Port.Configure({9600, TSerialPortParity::Even}));
    QVERIFY(rig.Port.SendCommand(TBinData::InitWithArrayOfByte({0x93, 0x53})));
    QCOMPARE(rig.Port.ReadResponse(50, 1).Length(), 0);
    // After a conversation the camera sleeps again: each one wakes it.
    QVERIFY(rig.Driver.Probe());
    QVERIFY(rig.Driver.Probe());
}

void TestF6Download::deleteFilmData_data()
{
    QTest::addColumn<QByteArray>("eraseAnswer"); // empty: the camera's own
    QTest::addColumn<bool>("erased");
    QTest::newRow("erased") << QByteArray() << true;
    QTest::newRow("answer b") << QByteArray("b") << false;
}

// The erase command is sent, and counted once, whatever the answer. Only when the emulator's own
// answer is kept does a download follow, and it finds no films.
void TestF6Download::deleteFilmData()
{
    QFETCH(QByteArray, eraseAnswer);
    TRig rig(TRig::spec(QStringLiteral("1x2;2x1")));
    if (!eraseAnswer.isEmpty())
        rig.Camera->SetAnswer(0x8157, eraseAnswer);
    QTEST(rig.Driver.DeleteFilmData(), "erased");
    QCOMPARE(hexCommands(rig.Camera->Commands()), QStringLiteral("9353 8157 9151"));
    QCOMPARE(rig.Camera->EraseCount(), 1);

    int downloaded = -1, accepted = -1;
    if (eraseAnswer.isEmpty()) {
        QVERIFY(rig.download(downloaded, accepted));
        QCOMPARE(downloaded, 0);
    }
}

// Each row patches bytes of the default long record and lists only the columns it checks. An entry
// like "aperture_exif=" expects an empty string; a NULL would read as "NULL". Both bulb rows show
// the text as hours:minutes:seconds: 300 s is 00:05:00 and 3725 s is 01:02:05. Reversed zoom ends
// give the same lens text, equal aperture bytes give a single F number, bytes 23 and 24 read as on
// for both 0 and 1, and ev_diff shows "-0.2" with no " EV" suffix.
void TestF6Download::longRecord_data()
{
    QTest::addColumn<QString>("patches");   // byte=value over the default record
    QTest::addColumn<QStringList>("expected");

    // Default: frame 1, 1/250, f/5.6, 50 mm on a 50 mm f/1.4, program,
    // matrix, no flash, 2005-06-14 10:01, AE lock and VR off.
    QTest::newRow("default") << ""
        << QStringList{"frame_number=1", "is_bulb=0", "shutter_speed_exif=10/2500", "shutter_speed_text=1/250",
                       "aperture_exif=56/10", "aperture_text=F/5.6", "focal_length_exif=500/10",
                       "focal_length_text=50mm", "lens=50mm F/1.4", "metering_mode_exif=5",
                       "metering_mode_text=Color Matrix", "exposure_mode_exif=2", "exposure_mode_text=Program",
                       "exposure_mode_letter=P", "flash_exif=0", "flash_metering_mode_text=No flash",
                       "flash_sync_mode_text=", "flash_exp_comp=0.0 EV", "exp_comp_exif=0/10",
                       "exp_comp_text=0.0 EV", "ev_diff=0.0 EV", "mult_exposure=0", "ae_lock=0", "vr=0",
                       "frame_date=2005-06-14 10:01:00.000"};
    QTest::newRow("bulb 300 s") << "1=0x81,2=0x2C"
        << QStringList{"is_bulb=1", "shutter_speed_exif=300/1", "shutter_speed_text=00:05:00"};
    QTest::newRow("bulb 3725 s") << "1=0x8E,2=0x8D"
        << QStringList{"is_bulb=1", "shutter_speed_exif=3725/1", "shutter_speed_text=01:02:05"};
    QTest::newRow("aperture code 128") << "3=128" << QStringList{"aperture_exif=", "aperture_text=F--"};
    QTest::newRow("aperture code 0") << "3=0" << QStringList{"aperture_exif=", "aperture_text=F--"};
    QTest::newRow("zoom") << "5=60,6=106,7=44,8=52" << QStringList{"lens=28-105mm F/3.5-4.5"};
    QTest::newRow("zoom ends reversed") << "5=106,6=60,7=52,8=44" << QStringList{"lens=28-105mm F/3.5-4.5"};
    QTest::newRow("constant-aperture zoom") << "5=96,6=128,7=36,8=36" << QStringList{"lens=80-200mm F/2.8"};
    QTest::newRow("no lens data") << "5=0,6=0,7=0,8=0" << QStringList{"lens="};
    QTest::newRow("lens aperture beyond the table") << "7=255" << QStringList{"lens=50mm"};
    QTest::newRow("TTL flash, red-eye slow sync") << "15=5,14=3,11=6"
        << QStringList{"flash_metering_mode_text=TTL Auto flash", "flash_sync_mode_text=Red eye reduction/Slow sync",
                       "flash_exif=65", "flash_exp_comp=+1.0 EV"};
    QTest::newRow("non-TTL flash, rear curtain") << "15=4,14=4"
        << QStringList{"flash_metering_mode_text=Non-TTL Auto flash", "flash_sync_mode_text=Rear curtain sync",
                       "flash_exif=1"};
    QTest::newRow("other flash, red-eye") << "15=1,14=1"
        << QStringList{"flash_metering_mode_text=Flash on", "flash_sync_mode_text=Red eye reduction", "flash_exif=65"};
    QTest::newRow("flash, sync 5 and 9") << "15=5,14=5" << QStringList{"flash_sync_mode_text=Unknown", "flash_exif=1"};
    QTest::newRow("flash, rear slow") << "15=5,14=6" << QStringList{"flash_sync_mode_text=Rear curtain sync/Slow sync"};
    QTest::newRow("AE lock and VR byte 0") << "23=0,24=0" << QStringList{"ae_lock=1", "vr=1"};
    QTest::newRow("AE lock and VR byte 1") << "23=1,24=1" << QStringList{"ae_lock=1", "vr=1"};
    QTest::newRow("manual, spot, EVs") << "13=3,12=3,10=8,9=255"
        << QStringList{"exposure_mode_letter=M", "exposure_mode_exif=1", "metering_mode_text=Spot",
                       "metering_mode_exif=3", "exp_comp_text=+1.3 EV", "exp_comp_exif=13/10", "ev_diff=-0.2"};
    QTest::newRow("metering code 1") << "12=1" << QStringList{"metering_mode_text=Unknown", "metering_mode_exif=0"};
    QTest::newRow("multiple exposure") << "17=1" << QStringList{"mult_exposure=1"};
    QTest::newRow("two seconds") << "2=250" << QStringList{"shutter_speed_text=2\"", "shutter_speed_exif=20/10"};
}

// Sends one film (key 780), holding the patched record and then the 0xFE end mark. A column
// missing from the row reads "<absent>", so a renamed column fails instead of matching. raw_data
// must keep the record bytes unchanged; it is compared as upper-case hex because SQLite's hex()
// returns upper case.
void TestF6Download::longRecord()
{
    QFETCH(QString, patches);
    QFETCH(QStringList, expected);
    TRig rig;
    const QByteArray record = withPatches(frame(1), patches);
    rig.Camera->SetAnswer(0x8155, dumpAnswer(true, filmHeader(780) + record + char(0xFE)));
    QCOMPARE(rig.download(), 1);
    const QMap<QString, QString> row = rig.frameRow();
    for (const QString &e : expected)
        QCOMPARE(row.value(e.section(QLatin1Char('='), 0, 0), QStringLiteral("<absent>")), e.section(QLatin1Char('='), 1));
    QCOMPARE(rig.column(QStringLiteral("SELECT hex(raw_data) FROM frames")), QStringList{QString::fromLatin1(record.toHex().toUpper())});
}

// Short records are 14 bytes. Although the spec asks for flash, zoom and VR, the long-only columns
// come back NULL, flash_exif is 0 rather than NULL, and frame_date keeps the day with a zero time.
void TestF6Download::shortRecordsLeaveLongOnlyItemsAbsent()
{
    TRig rig(TRig::spec(QStringLiteral("short;300/100x2+flash+zoom+vr")));
    QCOMPARE(rig.download(), 1);
    const QMap<QString, QString> row = rig.frameRow();
    for (const char *absent : {"lens", "flash_sync_mode_text", "flash_metering_mode_text", "flash_exp_comp", "ae_lock", "vr"})
        QCOMPARE(row.value(QLatin1String(absent)), QStringLiteral("NULL"));
    QCOMPARE(row.value("flash_exif"), QStringLiteral("0"));
    QCOMPARE(row.value("frame_date"), QStringLiteral("2005-06-14 00:00:00.000")); // the time is long-only
    QCOMPARE(row.value("focal_length_text"), QStringLiteral("28mm"));
    QCOMPARE(row.value("shutter_speed_text"), QStringLiteral("1/250"));
    QCOMPARE(rig.column(QStringLiteral("SELECT length(raw_data) FROM frames")), (QStringList{"14", "14"}));
    QCOMPARE(rig.column(QStringLiteral("SELECT film_number||' '||iso||' '||frame_count FROM films")),
             QStringList{"300 100 2"});
}

// 0xFE ends the dump and 0xFD ends one film before the next header. Here "downloaded" is both the
// films reported and the films stored. An end mark straight after the 11 header bytes is an empty
// camera that still reads successfully.
void TestF6Download::dumpShapes_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("downloaded");
    QTest::addColumn<QStringList>("stored"); // film_number:frame_count

    const QByteArray two = filmHeader(1) + frame(1) + frame(2);
    QTest::newRow("12 bytes after the a") << dumpAnswer(true, QByteArray(1, char(0xFE))) << true << 0 << QStringList{};
    // No dump, or one that is refused, is a failed read, never an empty camera.
    QTest::newRow("no answer") << QByteArray() << false << 0 << QStringList{};
    QTest::newRow("wrong first byte") << QByteArray("b") + dumpAnswer(true, two + char(0xFE)).mid(1) << false << 0
                                      << QStringList{};
    QTest::newRow("bytes after the end mark are ignored")
        << dumpAnswer(true, two + char(0xFE) + filmHeader(2) + frame(1) + char(0xFD)) << true << 1
        << QStringList{"1:2"};
    QTest::newRow("film without frames") << dumpAnswer(true, two + char(0xFD) + filmHeader(2) + char(0xFE)) << true
                                         << 2 << QStringList{"1:2", "2:0"};
    QTest::newRow("ends after a film mark") << dumpAnswer(true, two + char(0xFD)) << true << 1 << QStringList{"1:2"};
    // A dump without its end mark keeps the films before the cut (interrupted).
    QTest::newRow("ends inside a film header") << dumpAnswer(true, two + char(0xFD) + filmHeader(2).left(2)) << true
                                               << 1 << QStringList{"1:2"};
    QTest::newRow("ends inside a film") << dumpAnswer(true, two + char(0xFD) + filmHeader(2) + frame(1)) << true << 1
                                        << QStringList{"1:2"};
    QTest::newRow("ends inside a record")
        << dumpAnswer(true, two + char(0xFD) + filmHeader(2) + frame(1) + frame(2).left(20)) << true << 1
        << QStringList{"1:2"};
    QTest::newRow("short records") << dumpAnswer(false, filmHeader(1) + TF6FrameRecord::ToShort(frame(1)) + char(0xFE))
                                   << true << 1 << QStringList{"1:1"};
}

// No row holds a duplicate, so accepted always equals downloaded. The expected frame count is 2 if
// "1:2" is stored plus 1 if "1:1" is. Every row, failures included, must end with 8155 then 9151,
// and the BEGIN/ROLLBACK pair would fail if the driver left a transaction open.
void TestF6Download::dumpShapes()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, downloaded);
    QFETCH(QStringList, stored);
    TRig rig;
    rig.Camera->SetAnswer(0x8155, answer);
    int gotDownloaded = -1, accepted = -1;
    QTEST(rig.download(gotDownloaded, accepted), "result");
    QCOMPARE(gotDownloaded, downloaded);
    QCOMPARE(accepted, downloaded);
    QCOMPARE(rig.Driver.RecentImportNumFilms(), std::max(downloaded, 0));
    QCOMPARE(rig.column(QStringLiteral("SELECT film_number||':'||frame_count FROM films ORDER BY id")), stored);
    QCOMPARE(rig.DB.count(QStringLiteral("frames")), 2 * int(stored.contains(QStringLiteral("1:2"))) + int(stored.contains("1:1")));
    QVERIFY(hexCommands(rig.Camera->Commands()).endsWith(QStringLiteral("8155 9151")));
    QVERIFY(rig.DB.exec(QStringLiteral("BEGIN TRANSACTION")) && rig.DB.exec(QStringLiteral("ROLLBACK"))); // none left open
}

// Byte 19 of film 2's second frame is set to 13. The driver throws with "invalid date". Film 1
// stays stored, film 2 is dropped together with its valid first frame, and film 3 is never stored.
// downloaded reads 0 even though one film was kept.
void TestF6Download::invalidFrameDateRollsBackThatFilmOnly()
{
    TRig rig;
    const QByteArray bad = withPatches(frame(2), QStringLiteral("19=13"));
    rig.Camera->SetAnswer(0x8155, dumpAnswer(true, filmHeader(1) + frame(1) + char(0xFD) + filmHeader(2) + frame(1) + bad
                                                       + char(0xFD) + filmHeader(3) + frame(1) + char(0xFE)));
    int downloaded = -1, accepted = -1;
    try {
        rig.download(downloaded, accepted);
        QFAIL("no exception");
    } catch (const ECamera_F6 &e) {
        QVERIFY(e.message().contains(QStringLiteral("invalid date")));
    }
    QCOMPARE(rig.column(QStringLiteral("SELECT film_number FROM films")), QStringList{"1"});
    QCOMPARE(rig.DB.count(QStringLiteral("frames")), 1);
    QCOMPARE(downloaded, 0);
}

// A disconnectAfter of -1 keeps the line up. Film 2 is also 3 + 2 * 26 + 1 = 56 bytes including
// the 0xFE end mark, so an offset of 57 into it lies past the whole dump, and both films arrive.
// An offset of 30 cuts film 2 short, so only film 1 is kept and the read still succeeds.
void TestF6Download::faults_data()
{
    QTest::addColumn<int>("silence");
    QTest::addColumn<int>("corrupt");
    QTest::addColumn<int>("disconnectAfter");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("stored");

    // Answer bytes: wake "a" (1), then "a" + 11 header bytes + films.
    // Film 1: 3 + 2 * 26 + 1 = 56 bytes, so byte 1 + 12 + 56 + 30 falls in film 2.
    QTest::newRow("silent camera") << 1 << 0 << -1 << false << QStringList{};
    QTest::newRow("corrupt answers") << 0 << 1 << -1 << false << QStringList{};
    QTest::newRow("line dies during film 2") << 0 << 0 << 1 + 12 + 56 + 30 << true << QStringList{"1"};
    QTest::newRow("line dies after the dump") << 0 << 0 << 1 + 12 + 56 + 57 << true << QStringList{"1", "2"};
}

// Every row ends with a failed Probe: after each fault here, including a cut that comes after a
// complete dump, the next conversation with the camera fails.
void TestF6Download::faults()
{
    QFETCH(int, silence);
    QFETCH(int, corrupt);
    QFETCH(int, disconnectAfter);
    QFETCH(QStringList, stored);
    TRig rig(TRig::spec(QStringLiteral("1x2;2x2")));
    TEmulatorFaults faults;
    faults.Silence = silence != 0;
    faults.CorruptChecksum = corrupt != 0;
    faults.DisconnectAfterBytes = disconnectAfter;
    rig.Camera->SetFaults(faults);
    int downloaded = -1, accepted = -1;
    QTEST(rig.download(downloaded, accepted), "result");
    QCOMPARE(rig.column(QStringLiteral("SELECT film_number FROM films ORDER BY id")), stored);
    QVERIFY(!rig.Driver.Probe());
}

// The first download stores films 10 and 11 with no handler set. On the second, the handler is
// asked about both films in dump order, refuses 10 and allows 11. The refused film keeps its
// "mine" note, the replaced film loses it, and AfterAddFilm fires only for the film that was
// written. 2 + 3 = 5 frames shows that replacing does not leave the old frames behind.
void TestF6Download::duplicatesAreSkippedOrReplaced()
{
    TRig rig(TRig::spec(QStringLiteral("10x2;11x3")));
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.download(downloaded, accepted));
    QCOMPARE(accepted, 2);

    QStringList asked;
    rig.Driver.OnFilmAlreadyExists = [&](const TFilmInfo &Info, bool &Allow) {
        asked << Info.FilmNumber;
        Allow = Info.FilmNumber == QLatin1String("11");
    };
    QList<int> added;
    rig.Driver.AfterAddFilm = [&](int FilmID) { added << FilmID; };
    rig.DB.exec(QStringLiteral("UPDATE films SET notes='mine'"));
    QVERIFY(rig.download(downloaded, accepted));
    QCOMPARE(downloaded, 2);
    QCOMPARE(accepted, 1);
    QCOMPARE(asked, (QStringList{"10", "11"}));
    QCOMPARE(added.size(), 1);
    QCOMPARE(rig.column(QStringLiteral("SELECT film_number||':'||ifnull(notes,'-')||':'||frame_count FROM films ORDER BY id")),
             (QStringList{"10:mine:2", "11:-:3"}));
    QCOMPARE(rig.DB.count(QStringLiteral("frames")), 5);
}

// The short-form rig's driver is pointed at the first rig's database, so all three films end up in
// one table. Each film's raw_data is 3 bytes, the size of a film header, and the short film's
// start date has a zero time. The after-import note is checked right after the long download;
// presentation() shows it is empty on a driver that has not imported.
void TestF6Download::threeFilms()
{
    // The record form belongs to the whole dump: two downloads.
    TRig rig(TRig::spec(QStringLiteral("long;780/400x36+zoom;782/100x4+flash+multi")));
    TRig shortForm(TRig::spec(QStringLiteral("short;781/200x12")));
    shortForm.Driver.SetFilmDB(rig.DB.db());
    QCOMPARE(rig.download(), 2);
    QVERIFY(rig.Driver.GetExtraAfterImportPrompt().startsWith(QStringLiteral("\r\n\r\nNOTE: After import Nikon F6")));
    QCOMPARE(shortForm.download(), 1);

    QCOMPARE(rig.column(QStringLiteral("SELECT film_number||' '||film_number_int||' '||iso||' '||frame_count||' '||"
                                       "shoot_start_date||' '||length(raw_data) FROM films ORDER BY film_number")),
             (QStringList{"780 780 400 36 2005-06-14 09:00:00.000 3", "781 781 200 12 2005-06-14 00:00:00.000 3",
                          "782 782 100 4 2005-06-15 09:00:00.000 3"}));
    QCOMPARE(rig.column(QStringLiteral("SELECT shoot_end_date FROM films WHERE film_number='780'")),
             QStringList{"2005-06-14 13:05:00.000"});
    QCOMPARE(rig.column(QStringLiteral("SELECT count(*) FROM frames JOIN films ON films.id=frames.film_id "
                                       "WHERE film_number='780' AND lens='28-105mm F/3.5-4.5'")),
             QStringList{"36"});
    QCOMPARE(rig.column(QStringLiteral("SELECT frames.frame_number||' '||flash_exif||' '||flash_metering_mode_text||' '||"
                                       "mult_exposure FROM frames JOIN films ON films.id=frames.film_id "
                                       "WHERE film_number='782' ORDER BY frames.frame_number")),
             (QStringList{"1 1 TTL Auto flash 0", "2 65 Non-TTL Auto flash 1", "3 1 Non-TTL Auto flash 0",
                          "4 65 TTL Auto flash 1"}));
    QCOMPARE(rig.column(QStringLiteral("SELECT count(*) FROM frames JOIN films ON films.id=frames.film_id "
                                       "WHERE film_number='781' AND lens IS NULL AND vr IS NULL")),
             QStringList{"12"});
}

// The snapshot renders every column of every frame row. After decoded columns are overwritten, a
// driver with no port rebuilds each of the 6 frames (3 long, 3 short) from raw_data alone, and the
// rows must match the originals exactly, including the NULLs the short form leaves.
void TestF6Download::reanalysisRewritesDownloadedFrames()
{
    TRig rig(TRig::spec(QStringLiteral("long;1x3+flash+zoom+bulb")));
    TRig shortForm(TRig::spec(QStringLiteral("short;2x3")));
    shortForm.Driver.SetFilmDB(rig.DB.db());
    QCOMPARE(rig.download(), 1);
    QCOMPARE(shortForm.download(), 1);
    const auto snapshot = [&] {
        QStringList out;
        QSqlQuery q(rig.DB.db());
        q.exec(QStringLiteral("SELECT * FROM frames ORDER BY id"));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    };
    const QStringList original = snapshot();
    QVERIFY(rig.DB.exec(QStringLiteral("UPDATE frames SET lens='x', shutter_speed_text='x', ae_lock=NULL, vr=1, "
                                       "flash_exif='9', frame_date=NULL, is_bulb=NULL")));
    QVERIFY(snapshot() != original);

    TCamera_F6 reader; // as the re-analysis action makes it: no port
    reader.SetFilmDB(rig.DB.db());
    QSqlQuery q(rig.DB.db());
    QVERIFY(q.exec(QStringLiteral("SELECT id,raw_data FROM frames")));
    QList<QPair<int, QByteArray>> frames;
    while (q.next())
        frames.append({q.value(0).toInt(), q.value(1).toByteArray()});
    QCOMPARE(frames.size(), 6);
    for (const auto &f : frames)
        QVERIFY(reader.ReparseFrameData(f.first, f.second));
    QCOMPARE(snapshot(), original);
}

// Each rejected call returns false and leaves the row untouched: 25 bytes is one short of a long
// record, empty data, a record whose byte 20 gives day 0, and an id with no frame row.
void TestF6Download::reanalysisRejectsOtherData()
{
    TRig rig(TRig::spec(QStringLiteral("1x1")));
    QCOMPARE(rig.download(), 1);
    const int id = rig.column(QStringLiteral("SELECT id FROM frames")).value(0).toInt();
    const QStringList before = rig.column(QStringLiteral("SELECT shutter_speed_text||lens||frame_date FROM frames"));
    QVERIFY(!rig.Driver.ReparseFrameData(id, QByteArray(25, '\x01')));
    QVERIFY(!rig.Driver.ReparseFrameData(id, QByteArray()));
    QVERIFY(!rig.Driver.ReparseFrameData(id, withPatches(frame(1), QStringLiteral("20=0")))); // day 0
    QVERIFY(!rig.Driver.ReparseFrameData(id + 100, frame(1)));                               // no such frame
    QCOMPARE(rig.column(QStringLiteral("SELECT shutter_speed_text||lens||frame_date FROM frames")), before);

    // Without a library it is the library that failed, not the record.
    TCamera_F6 noDatabase;
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, noDatabase.ReparseFrameData(id, frame(1)));
}

// ProcessFrameGridColumns replaces the incoming list: the "old" column is gone and five fixed
// columns remain. FillImageDetails clears details first, so "stale=1" disappears, and it leaves
// the list empty when the frame record is empty. The film header passes speed code 0, which shows
// as "ISO 0".
void TestF6Download::presentation()
{
    TCamera_F6 camera;
    QCOMPARE(camera.GetExtraAfterImportPrompt(), QString());
    QVERIFY(camera.SupportsFrameReparse());
    const TCameraClass &cls = camera.CameraClass();
    QVERIFY(cls.SupportsFileImport() && cls.SupportsDirectFilmDownload() && cls.SupportsFilmDeletion());
    QVERIFY(!cls.SupportsCSM());

    QList<TFrameGridColumn> columns{{QStringLiteral("old"), QStringLiteral("x")}};
    camera.ProcessFrameGridColumns(columns);
    QStringList shape;
    for (const TFrameGridColumn &c : columns)
        shape << QStringLiteral("%1:%2:%3:%4").arg(c.Header, c.Field).arg(c.Width).arg(int(c.Format));
    QCOMPARE(shape, (QStringList{QStringLiteral("#:frame_number:28:%1").arg(int(TColumnFormat::Plain)),
                                 QStringLiteral("Date/Time:frame_date:140:%1").arg(int(TColumnFormat::LocalDateTime)),
                                 QStringLiteral("FL:focal_length_text:60:%1").arg(int(TColumnFormat::Plain)),
                                 QStringLiteral("Flash:flash_exif:60:%1").arg(int(TColumnFormat::FlashOnOff)),
                                 QStringLiteral("Include:sync:55:%1").arg(int(TColumnFormat::IncludeFlag))}));

    // The info strip from real rows: a manual flash frame, then a plain one
    // of a film without a film speed.
    TRig rig;
    const QByteArray flashFrame = withPatches(frame(1), QStringLiteral("13=3,15=5,14=0,11=6,9=250,10=8,24=1,17=1"));
    rig.Camera->SetAnswer(0x8155, dumpAnswer(true, filmHeader(5, 0) + flashFrame + frame(2) + char(0xFE)));
    QCOMPARE(rig.download(), 1);
    QSqlQuery film(rig.DB.db());
    QVERIFY(film.exec(QStringLiteral("SELECT * FROM films")) && film.next());
    QSqlQuery frames(rig.DB.db());
    QVERIFY(frames.exec(QStringLiteral("SELECT * FROM frames ORDER BY frame_number")) && frames.next());
    QStringList details{QStringLiteral("stale=1")};
    rig.Driver.FillImageDetails(frames.record(), film.record(), details);
    QCOMPARE(details, (QStringList{"exp_mode_letter=M", "flash=1", "flash_exp_comp=+1.0 EV",
                                   "flash_mode=Front curtain sync", "1=1/250", "2=F/5.6", "3=Color Matrix", "4=50mm",
                                   "5=VR", "6=-1.0 EV", "6_meter=1", "7=Mult", "8=ISO 0", "9=50mm F/1.4"}));
    QVERIFY(frames.next());
    rig.Driver.FillImageDetails(frames.record(), film.record(), details);
    // No flash: its compensation and the empty sync text stay absent, as do VR and Mult.
    QCOMPARE(details, (QStringList{"exp_mode_letter=P", "flash=0", "1=1/250", "2=F/5.6", "3=Color Matrix", "4=50mm",
                                   "6=0.0 EV", "8=ISO 0", "9=50mm F/1.4"}));
    rig.Driver.FillImageDetails(QSqlRecord(), film.record(), details);
    QVERIFY(details.isEmpty());
}

QTEST_GUILESS_MAIN(TestF6Download)
#include "tst_f6_download.moc"
