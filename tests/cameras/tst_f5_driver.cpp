// The F5 driver against its emulator on the in-process port: framing and
// answers, the camera ID, downloads at every recording level, erasing,
// custom settings and the frame views.

#include "cameras/drivers/f5/camera_f5.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "cameras/drivers/f5/f5_protocol.h"
#include "emulators/emulator_registry.h"
#include "emulators/scripted_emulator.h"
#include "emulators/virtual_port.h"
#include "support/film_rows.h"
#include "test_cameras.h"

#include <QtTest>

namespace {

// The same name is given to each virtual port and to its Open call.
const QString kPortName = QStringLiteral("sim:F5");
using TKind = TCamera_F5::TCSMKind;

// Exposes the protected BuildCommand and inherits the constructors, so tests can build the exact
// frames the driver sends.
class TTestCamera_F5 : public TCamera_F5 {
public:
    using TCamera_F5::BuildCommand;
    using TCamera_F5::TCamera_F5;
};

// Emulator, port, film library and driver, wired together.
struct TF5Rig {
    // Borrowed pointer to the emulator, which the port owns; it lets tests inspect and fault the
    // camera after the port has taken it.
    TF5Emulator *Camera;
    TVirtualSerialPort Port;
    TTestFilmDB DB;
    TTestCamera_F5 Driver;

    // Members are set up in declaration order, so Camera takes the raw pointer before Port moves
    // the unique_ptr away, and Driver gets a port that already exists.
    explicit TF5Rig(std::unique_ptr<TF5Emulator> Emulator = std::make_unique<TF5Emulator>())
        : Camera(Emulator.get()), Port(std::move(Emulator), kPortName), Driver(&Port)
    {
        // Open's result is not checked here; a port that failed to open shows up later as failed
        // conversations.
        Port.Open(kPortName);
        Driver.SetFilmDB(DB.db());
    }
    // Builds the emulator from the film notation that emulatorNotation checks, such as "id=7
    // 1x3/0".
    explicit TF5Rig(const QString &Films) : TF5Rig(TF5Emulator::FromSpec(Films)) {}

    // film_number is stored as text and bound as a string, while frame_number is bound as an
    // integer; with no matching row an empty record is returned, whose values read as null.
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
    // "film:frames" of every stored film, in storing order.
    QString storedFilms() const
    {
        QStringList films;
        QSqlQuery q(DB.db());
        // The subquery counts frames per film, so a film stored without frames appears as "9:0";
        // ordering by id gives storing order.
        q.exec(QStringLiteral("SELECT film_number, (SELECT count(*) FROM frames WHERE film_id = films.id) "
                              "FROM films ORDER BY id"));
        while (q.next())
            films << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return films.join(QLatin1Char(' '));
    }
};

// Shorthand for literal byte strings written in hex.
QByteArray hex(const char *Text)
{
    return QByteArray::fromHex(Text);
}

// A film header: number, film-speed code 21 (ISO 400), level.
QByteArray header(int Number, int Level)
{
    QByteArray bytes;
    // Film number as two big-endian bytes, then code 21 and the level: header(5, 4) is 00 05 15
    // 04, the raw_data that downloadStoresEveryLevel expects for film 5.
    for (const int b : {Number >> 8, Number & 0xFF, 21, Level})
        bytes += char(b);
    return bytes;
}

// Marker that closes a film's records in a raw memory image; every hand-built film ends with it.
const QByteArray kEnd = hex("8081");

} // namespace

// QtTest runs the slots in declaration order; each builds its own emulator, port and library, so
// no state passes from one to the next.
class TstF5Driver : public QObject {
    Q_OBJECT

private slots:
    // Conversation
    void probeFrameAndAnswers_data();
    void probeFrameAndAnswers();
    void framesCarryLengthAndChecksum();
    void cameraWithoutIDIsGivenOne();

    // Download
    void downloadStoresEveryLevel();
    void frameColumns_data();
    void frameColumns();
    void unusualMemories_data();
    void unusualMemories();
    void pauseInsideAnAnswerIsReadThrough_data();
    void pauseInsideAnAnswerIsReadThrough();
    void shootingDates();
    void duplicateFilmNeedsPermission();
    void databaseErrorRollsBackAndEndsConversation();
    void eraseEmptiesTheCamera();
    void emulatorNotation_data();
    void emulatorNotation();
    void emulatorsIgnoreOtherCameras();

    // Custom settings
    void csmAddressing_data();
    void csmAddressing();
    void loadAndSaveSettings();
    void failedLoadKeepsTheBlock();
    void saveGivesTheCameraItsNewID();
    void csmBlockTakesExactlyFifteenBytes();
    void privateFunctionSurvivesPresetBlock();
    void resetTakesCatalogueDefaults();

    // Frame views
    void gridColumns();
    void imageDetails_data();
    void imageDetails();
};

// ---------------------------------------------------------------------------

void TstF5Driver::probeFrameAndAnswers_data()
{
    // Bytes the scripted camera returns to the probe, and whether Probe should then report a
    // camera.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("found");
    // The first two bytes give the length of the whole answer, counting themselves: 0003 followed
    // by one byte is complete.
    QTest::newRow("answered") << hex("000300") << true;
    // A length with no byte after it is refused, whatever the length says.
    QTest::newRow("two bytes") << hex("0003") << false;
    QTest::newRow("no data") << hex("0002") << false;
    QTest::newRow("length says more") << hex("000400") << false;
    QTest::newRow("length says less") << hex("00020000") << false;
    // A line that only echoes the probe back is not an answer.
    QTest::newRow("echo of the probe") << hex("ff4100040145") << false;
    QTest::newRow("silence") << QByteArray() << false;
}

void TstF5Driver::probeFrameAndAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, found);
    // The raw pointer is taken before ownership moves into the port, so the test can still read
    // what the camera received.
    auto script = std::make_unique<TScriptedEmulator>();
    TScriptedEmulator *camera = script.get();
    // Checksum worked: ff^41^00^04^01 = bb, and bb + 45 = 0x100, which is 0 modulo 256.
    const QByteArray probe = hex("ff4100040145"); // broadcast, "A", length 4, command 1, checksum
    // With no scripted answer the emulator stays silent, which gives the "silence" row.
    if (!answer.isEmpty())
        camera->On(probe, answer);
    TVirtualSerialPort port(std::move(script), kPortName);
    QVERIFY(port.Open(kPortName));
    TCamera_F5 driver(&port);

    QCOMPARE(driver.Probe(), found);
    // Whatever the answer, the camera receives exactly one probe and nothing more.
    QCOMPARE(camera->Received(), probe);
    // The F5 line runs at 9600 baud with even parity; the probe must set this before sending.
    QCOMPARE(camera->LineConfig().BaudRate, 9600u);
    QCOMPARE(camera->LineConfig().Parity, TSerialPortParity::Even);
}

void TstF5Driver::framesCarryLengthAndChecksum()
{
    // The XOR of a whole frame plus its checksum byte is 0 modulo 256.
    for (const QByteArray &payload : {QByteArray(), hex("02"), QByteArray(16, char(0xA5))}) {
        // Frame layout: address, 0x41 ("A"), a two-byte length, the command, the payload and the
        // checksum, so six bytes plus the payload.
        const QByteArray frame = TTestCamera_F5::BuildCommand(7, 0x21, payload);
        QCOMPARE(frame.size(), payload.size() + 6);
        QCOMPARE(frame.left(2), hex("0741"));
        // The big-endian length field is the payload size plus 4: 0004 for an empty payload, 0014
        // for 16 bytes.
        QCOMPARE((uint8_t(frame.at(2)) << 8) | uint8_t(frame.at(3)), int(payload.size()) + 4);
        uint8_t x = 0;
        for (qsizetype i = 0; i < frame.size() - 1; ++i)
            x ^= uint8_t(frame.at(i));
        // The checksum is what the byte XOR needs to add up to 0 modulo 256, not the XOR itself.
        QCOMPARE(uint8_t(x + uint8_t(frame.back())), uint8_t(0));
    }
    // ff^41^00^04^02 = b8, and b8 + 48 = 0x100; for the second frame 01^41^00^04^05 = 41, and 41 +
    // bf = 0x100.
    QCOMPARE(TTestCamera_F5::BuildCommand(0xFF, 0x02), hex("ff4100040248"));
    QCOMPARE(TTestCamera_F5::BuildCommand(0x01, 0x05), hex("0141000405bf"));
}

void TstF5Driver::cameraWithoutIDIsGivenOne()
{
    // Camera number 0 means the body has no ID yet; one film with two frames.
    TF5Rig rig(QStringLiteral("id=0 12x2"));
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 1);
    QCOMPARE(rig.Camera->CameraID(), uint8_t(1));
    QCOMPARE(rig.Driver.CameraID(), uint8_t(1));
    // SetCameraID is put between connect and the film read only because the ID was 0.
    QCOMPARE(rig.Camera->Commands(),
             (QList<uint8_t>{f5::kConnect, f5::kSetCameraID, f5::kReadFilmData, f5::kEndConversation}));
    // The new ID goes to the broadcast address 0xFF, since the camera answers to no address of its
    // own yet.
    QCOMPARE(rig.Camera->Received().at(1), TTestCamera_F5::BuildCommand(0xFF, f5::kSetCameraID, hex("01")));
    // The first byte of a frame is its address, so the film read is already sent to the new ID 1.
    QCOMPARE(uint8_t(rig.Camera->Received().at(2).at(0)), uint8_t(1));
    // Films are stored under the newly given number, not under 0.
    QCOMPARE(rig.DB.scalar(QStringLiteral("SELECT camera_number FROM films")).toString(), QStringLiteral("1"));
    // The conversation is ended and the camera left disconnected after a successful download too.
    QVERIFY(!rig.Camera->Connected());
}

// ---------------------------------------------------------------------------

void TstF5Driver::downloadStoresEveryLevel()
{
    // One film at each recording level 0 to 5, the last at ISO 1600, on a body numbered 7.
    TF5Rig rig(QStringLiteral("id=7 1x3/0 2x3/1 3x4/2 4x4/3 5x5/4 6x5@1600/5"));
    QList<int> added;
    // AfterAddFilm runs once for each film actually stored, with its database ID.
    rig.Driver.AfterAddFilm = [&](int FilmID) { added << FilmID; };
    // Starting at -1 shows that DownloadFilmData writes both counts.
    int downloaded = -1, accepted = -1;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 6);
    QCOMPARE(accepted, 6);
    QCOMPARE(added.size(), 6);
    QCOMPARE(rig.storedFilms(), QStringLiteral("1:3 2:3 3:4 4:4 5:5 6:5"));
    QCOMPARE(rig.DB.count(QStringLiteral("films"), QStringLiteral("camera_type_tag='F5' AND camera_name='Nikon F5' "
                                                                  "AND camera_short_name='F5' AND camera_number='7'")),
             6);
    QCOMPARE(rig.DB.scalar(QStringLiteral("SELECT iso FROM films WHERE film_number='6'")).toInt(), 1600);
    // A film's raw_data is its 4-byte header: number 00 05, code 0x15 and level 04.
    QCOMPARE(rig.DB.scalar(QStringLiteral("SELECT hex(raw_data) FROM films WHERE film_number='5'")).toString(),
             QStringLiteral("00051504"));
    // What each level holds: comments from 3, modes from 4 (and 5 without comment).
    QCOMPARE(rig.DB.count(QStringLiteral("frames"), QStringLiteral("metering_mode_text IS NOT NULL")), 10);
    QCOMPARE(rig.DB.count(QStringLiteral("frames"), QStringLiteral("comment IS NOT NULL")), 3 + 4);
    // Every frame's raw_data is 38 bytes, whatever its level, so short records are padded.
    QCOMPARE(rig.DB.count(QStringLiteral("frames"), QStringLiteral("length(raw_data) <> 38")), 0);
    // Comments keep characters beyond ASCII.
    QCOMPARE(rig.frame(4, 1).value(QStringLiteral("comment")).toString(), QString::fromUtf8("Café 1"));
    // With a non-zero ID no SetCameraID is sent: connect, read, end.
    QCOMPARE(rig.Camera->Commands(), (QList<uint8_t>{f5::kConnect, f5::kReadFilmData, f5::kEndConversation}));

    // A second download finds the same films and stores nothing new.
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 6);
    QCOMPARE(accepted, 0);
    QCOMPARE(rig.DB.count(QStringLiteral("films")), 6);
}

void TstF5Driver::frameColumns_data()
{
    QTest::addColumn<int>("level");
    // Bytes of one frame record, placed after a film header and before kEnd.
    QTest::addColumn<QByteArray>("record");
    // "column=value" pairs checked by CompareColumns; "<NULL>" stands for a null column.
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QByteArray>("raw"); // the stored 38 bytes; empty: the record padded with zeros

    // Columns a level without mode bytes leaves null.
    const QStringList modesAbsent{"metering_mode_exif=<NULL>", "metering_mode_text=<NULL>",
                                  "exposure_mode_exif=<NULL>", "exposure_mode_text=<NULL>",
                                  "exposure_mode_letter=<NULL>", "flash_exif=<NULL>",
                                  "flash_sync_mode_text=<NULL>", "flash_metering_mode_text=<NULL>",
                                  "exp_comp_exif=<NULL>", "exp_comp_text=<NULL>", "ev_diff=<NULL>"};
    // Shutter 1/250, f/5.6, 50mm, an undecoded byte, frame 7.
    const QByteArray basic = hex("4e1e50aa07");
    const QByteArray date = hex("5a0102030405"); // 2090-01-02 03:04:05
    // Level 0 keeps only the basic bytes, decoded to text and EXIF with the same lookups as the
    // tables.
    QTest::newRow("level 0") << 0 << basic
                             << modesAbsent + QStringList{"frame_number=7", "is_bulb=0", "shutter_speed_text=1/250",
                                                          "shutter_speed_exif=10/2500", "aperture_text=F/5.6",
                                                          "aperture_exif=56/10", "focal_length_text=50mm",
                                                          "focal_length_exif=500/10", "comment=<NULL>"}
                             << QByteArray();
    // Level 1 has the same five bytes; this row checks only the frame number and the null columns.
    QTest::newRow("level 1") << 1 << basic << modesAbsent + QStringList{"frame_number=7", "comment=<NULL>"}
                             << QByteArray();
    // Levels 2 and up add six date bytes: year, month, day, hour, minute, second.
    QTest::newRow("level 2 year 90") << 2 << basic + date
                                     << modesAbsent + QStringList{"frame_date=2090-01-02 03:04:05.000",
                                                                  "comment=<NULL>"}
                                     << QByteArray();
    // Year byte 91 gives 1991 and 90 gives 2090, and 0 in the next row gives 2000, so the century
    // changes between 90 and 91.
    QTest::newRow("level 2 year 91") << 2 << basic + hex("5b0c1f173b3b")
                                     << QStringList{"frame_date=1991-12-31 23:59:59.000"} << QByteArray();
    QTest::newRow("level 2 year 00") << 2 << basic + hex("00020d000000")
                                     << QStringList{"frame_date=2000-02-13 00:00:00.000"} << QByteArray();
    // A date that cannot exist (month 13, year byte 100, hour 24) is stored as null instead of
    // being adjusted.
    QTest::newRow("level 2 month 13") << 2 << basic + hex("050d01000000") << QStringList{"frame_date=<NULL>"}
                                      << QByteArray();
    QTest::newRow("level 2 year byte 100") << 2 << basic + hex("640101000000") << QStringList{"frame_date=<NULL>"}
                                           << QByteArray();
    QTest::newRow("level 2 hour 24") << 2 << basic + hex("050101180000") << QStringList{"frame_date=<NULL>"}
                                     << QByteArray();
    // Level 3 adds a 22-byte comment; one made only of spaces is trimmed to nothing and stored as
    // null.
    QTest::newRow("level 3 blank comment") << 3 << basic + date + QByteArray(22, ' ')
                                           << modesAbsent + QStringList{"comment=<NULL>"} << QByteArray();
    // Comment bytes are read as Latin-1 (0xE9 becomes é) and trimmed, and the zero padding is cut
    // off.
    QTest::newRow("level 3 Latin-1 comment")
        << 3 << basic + date + QByteArray("  Caf\xe9 au lait ") + QByteArray(7, '\0')
        << QStringList{"comment=" + QString::fromUtf8("Café au lait")} << QByteArray();
    // A zero byte ends the comment even when other bytes follow it.
    QTest::newRow("level 3 comment stops at a zero") << 3 << basic + date + QByteArray("ab\0cd", 5) + QByteArray(17, 'x')
                                                     << QStringList{"comment=ab"} << QByteArray();
    // Even with no zero byte only 21 characters are kept, so the 22nd byte is never part of the
    // text.
    QTest::newRow("level 3 last comment byte ends it") << 3 << basic + date + QByteArray(22, 'Z')
                                                       << QStringList{"comment=" + QString(21, QLatin1Char('Z'))}
                                                       << QByteArray();
    // Bulb, no aperture, matrix, manual, flash, no metered difference, -1.0 compensation.
    QTest::newRow("level 4") << 4 << hex("85fc50aa07") + date + QByteArray("Note") + QByteArray(18, '\0') + hex("010301" "80" "06")
                             << QStringList{"is_bulb=1", "shutter_speed_text=Bulb", "shutter_speed_exif=",
                                            "aperture_text=F--", "aperture_exif=", "metering_mode_text=Color Matrix",
                                            "metering_mode_exif=5", "exposure_mode_text=Manual",
                                            "exposure_mode_exif=1", "exposure_mode_letter=M", "flash_exif=1",
                                            "flash_sync_mode_text=Rear", "flash_metering_mode_text=",
                                            "ev_diff=0.0 EV", "exp_comp_text=-1.0 EV", "exp_comp_exif=-10/10",
                                            "comment=Note", "frame_date=2090-01-02 03:04:05.000"}
                             << QByteArray();
    // With flash off the flash texts are empty strings, and this compensation text has no " EV"
    // unit.
    QTest::newRow("level 4 no flash") << 4 << hex("4e0050aa07") + date + QByteArray(22, '\0') + hex("030000" "fa" "ff")
                                      << QStringList{"aperture_text=F--", "metering_mode_text=Spot",
                                                     "exposure_mode_letter=P", "flash_exif=0",
                                                     "flash_sync_mode_text=", "flash_metering_mode_text=",
                                                     "ev_diff=+1.0 EV", "exp_comp_text=+0.2"}
                                      << QByteArray();
    // Level 5 has mode bytes but no date or comment; the stored raw_data puts the mode bytes 28
    // zeros later, at offset 33, where level 4 keeps them.
    QTest::newRow("level 5") << 5 << basic + hex("0201050304")
                             << QStringList{"comment=<NULL>", "metering_mode_text=Center Weighted",
                                            "exposure_mode_text=Shutter priority", "exposure_mode_letter=S",
                                            "flash_exif=1", "ev_diff=-0.5 EV", "exp_comp_text=-0.7 EV"}
                             << basic + QByteArray(28, '\0') + hex("0201050304");
}

void TstF5Driver::frameColumns()
{
    QFETCH(int, level);
    QFETCH(QByteArray, record);
    QFETCH(QStringList, columns);
    QFETCH(QByteArray, raw);
    // A default rig whose generated memory is replaced by the hand-built bytes below.
    TF5Rig rig;
    // Film 3 holding a single record of the given level.
    rig.Camera->SetRawMemory(header(3, level) + record + kEnd);
    // One second of slack on each side keeps the download-date check stable at second boundaries.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 1);
    // Frame 7 is taken from the record's frame-number byte, not from its position.
    const QSqlRecord frame = rig.frame(3, 7);
    CompareColumns(frame, columns);
    // An empty raw column means the record zero-padded to 38 bytes.
    QCOMPARE(frame.value(QStringLiteral("raw_data")).toByteArray(),
             raw.isEmpty() ? record + QByteArray(38 - record.size(), '\0') : raw);
    // Levels 0, 1 and 5 carry no clock, so frame_date must fall inside the download's own time
    // window.
    if (level < 2 || level == 5) {
        // Levels without a clock are dated by the download.
        const QDateTime stored =
            QDateTime::fromString(frame.value(QStringLiteral("frame_date")).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        QVERIFY(stored >= before && stored <= QDateTime::currentDateTime().addSecs(1));
    }
}

void TstF5Driver::unusualMemories_data()
{
    QTest::addColumn<QByteArray>("memory");
    // Bytes the emulator sends before cutting the line; -1 means no cut.
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("downloaded");
    QTest::addColumn<QString>("storedFilms");
    QTest::addColumn<bool>("interrupted");

    // A level-1 film number 1 with two basic records, frames 1 and 2.
    const QByteArray film1 = header(1, 1) + hex("4e1e500001") + hex("4e1e500002") + kEnd;
    // An empty memory is a whole, successful download of nothing.
    QTest::newRow("empty memory") << QByteArray() << -1 << true << 0 << "" << false;
    // A header followed straight away by kEnd is stored as a film with zero frames.
    QTest::newRow("film without frames") << header(9, 4) + kEnd << -1 << true << 1 << "9:0" << false;
    // A level-6 header ends the walk: later films are never read, earlier ones are kept, and the
    // download counts as interrupted.
    QTest::newRow("level 6 stops the walk") << film1 + header(2, 6) + hex("4e1e500001") + kEnd + film1 << -1 << true
                                            << 1 << "1:2" << true;
    // A film without its end marker is dropped, not stored in part; the films before it stay.
    QTest::newRow("ends inside a film") << film1 + header(2, 1) + hex("4e1e500001") << -1 << true << 1 << "1:2" << true;
    QTest::newRow("ends inside a record") << film1 + header(2, 1) + hex("4e1e50") << -1 << true << 1 << "1:2" << true;
    // The 2 bytes after the cut record would read as a film header with its
    // end marker; they are never read.
    QTest::newRow("cut record, then bytes")
        << film1 + header(2, 4) + hex("4e1e5000010000") << -1 << true << 1 << "1:2" << true;
    // Fewer bytes than a header after the last film: no more films. An
    // emptied camera answers with one byte.
    QTest::newRow("emptied memory") << hex("00") << -1 << true << 0 << "" << false;
    // Up to three trailing bytes, too few for a header, end the walk quietly without marking it
    // interrupted.
    QTest::newRow("1 byte after the last film") << film1 + hex("00") << -1 << true << 1 << "1:2" << false;
    QTest::newRow("2 bytes after the last film") << film1 + hex("0002") << -1 << true << 1 << "1:2" << false;
    QTest::newRow("3 bytes after the last film") << film1 + hex("000215") << -1 << true << 1 << "1:2" << false;
    // Connect's answer is 3 bytes: a cut at 5 spoils the film data answer;
    // the conversation is still ended, and the download fails.
    QTest::newRow("film data answer spoilt") << film1 << 5 << false << 0 << "" << false;
    // A cut after 1 byte spoils connect itself; as with the cut at 5, nothing is counted and the
    // call fails.
    QTest::newRow("connect answer spoilt") << film1 << 1 << false << 0 << "" << false;
}

void TstF5Driver::unusualMemories()
{
    QFETCH(QByteArray, memory);
    QFETCH(int, cutAfter);
    QFETCH(bool, result);
    QFETCH(int, downloaded);
    QFETCH(QString, storedFilms);

    TF5Rig rig;
    // SetRawMemory makes the emulator answer with exactly these bytes instead of generated films.
    rig.Camera->SetRawMemory(memory);
    TEmulatorFaults faults;
    faults.CutAfterBytes = cutAfter;
    rig.Camera->SetFaults(faults);

    int gotDownloaded = -1, gotAccepted = -1;
    QCOMPARE(rig.Driver.DownloadFilmData(gotDownloaded, gotAccepted), result);
    QCOMPARE(gotDownloaded, downloaded);
    // The accepted count must equal the number of films listed in storedFilms, counted by their
    // ':' separators.
    QCOMPARE(gotAccepted, storedFilms.isEmpty() ? 0 : int(storedFilms.count(QLatin1Char(':'))));
    QCOMPARE(rig.storedFilms(), storedFilms);
    // Every outcome, failure included, ends with kEndConversation.
    QCOMPARE(rig.Camera->Commands().last(), f5::kEndConversation);
    // A memory that ends early is never a whole download, and says why.
    QTEST(rig.Driver.LastFilmDataDownloadInterrupted(), "interrupted");
    // Any failure or interruption leaves a message for the user.
    if (!result || rig.Driver.LastFilmDataDownloadInterrupted())
        QVERIFY2(!rig.Driver.TakeLastErrorMessage().isEmpty(), "the user is told why");
}

void TstF5Driver::pauseInsideAnAnswerIsReadThrough_data()
{
    // Bytes sent, counted from the start of the conversation, before the emulator pauses.
    QTest::addColumn<int>("pauseAfter");
    QTest::addColumn<int>("pauseMsec");
    // Connect answers 3 bytes; the film data answer starts at byte 3.
    QTest::newRow("inside the connect answer") << 1 << 100;
    QTest::newRow("inside the length of the data") << 4 << 100;
    QTest::newRow("inside the film data") << 40 << 100;
    // 3 connect bytes, 2 length bytes, the 4-byte header, three 38-byte records at the default
    // level 4, then one more: 124.
    QTest::newRow("before the last byte of the data") << 3 + 2 + 4 + 3 * 38 + 1 << 100;
    // 400 ms, to show that even a long pause inside a known-length answer is read through.
    QTest::newRow("a long pause in the data") << 60 << 400;
}

// The answer's first two bytes give its length: a pause inside it, longer
// than the idle time that ends an answer of unknown length, is no end.
void TstF5Driver::pauseInsideAnAnswerIsReadThrough()
{
    QFETCH(int, pauseAfter);
    QFETCH(int, pauseMsec);
    // Film 7 with three frames at the default level 4, as in the "defaults" row of
    // emulatorNotation.
    TF5Rig rig(QStringLiteral("7x3"));
    TEmulatorFaults faults;
    faults.PauseAfterBytes = pauseAfter;
    faults.PauseMsec = pauseMsec;
    rig.Camera->SetFaults(faults);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    // If the download were marked interrupted, the driver's message is printed.
    QVERIFY2(!rig.Driver.LastFilmDataDownloadInterrupted(), qPrintable(rig.Driver.TakeLastErrorMessage()));
    QCOMPARE(accepted, 1);
    QCOMPARE(rig.storedFilms(), QStringLiteral("7:3"));
    QCOMPARE(rig.Camera->Commands().last(), f5::kEndConversation);
}

void TstF5Driver::shootingDates()
{
    const QByteArray basic = hex("4e1e500001");
    TF5Rig rig;
    // Date bytes 05 01 02 ... decode to 2005-01-02; each film has a month-13 date in a different
    // place.
    rig.Camera->SetRawMemory(header(1, 2) + basic + hex("050102030405") + basic + hex("050103030405") + kEnd
                             // the last frame's date is broken: no shooting period
                             + header(2, 2) + basic + hex("050102030405") + basic + hex("050d03030405") + kEnd
                             // a broken first date: the period starts at the next frame
                             + header(3, 2) + basic + hex("050d02030405") + basic + hex("050104030405") + basic
                             + hex("050105030405") + kEnd);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 3);
    QSqlQuery q(rig.DB.db());
    q.exec(QStringLiteral("SELECT film_number, coalesce(shoot_start_date, 'NULL'), coalesce(shoot_end_date, 'NULL') "
                          "FROM films ORDER BY film_number_int"));
    QStringList periods;
    while (q.next())
        periods << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString().left(10),
                                                  q.value(2).toString().left(10));
    // A film's period runs from its first to its last valid frame date; a broken last date leaves
    // both null, while a broken first date only moves the start.
    QCOMPARE(periods, (QStringList{"1 2005-01-02 2005-01-03", "2 NULL NULL", "3 2005-01-04 2005-01-05"}));
    // Frames with broken dates are stored all the same.
    QCOMPARE(rig.DB.count(QStringLiteral("frames")), 7);
}

void TstF5Driver::duplicateFilmNeedsPermission()
{
    // First download stores film 7 with three frames.
    TF5Rig first(QStringLiteral("7x3"));
    int downloaded = 0, accepted = 0;
    QVERIFY(first.Driver.DownloadFilmData(downloaded, accepted));

    // Same library: film 7 again (now 5 frames) and film 8; then film 7 of
    // another body, which is no duplicate.
    TVirtualSerialPort port(TF5Emulator::FromSpec(QStringLiteral("7x5/3 8x2")), kPortName);
    port.Open(kPortName);
    TCamera_F5 driver(&port);
    // The second driver writes into the first rig's library, so film 7 is a duplicate there.
    driver.SetFilmDB(first.DB.db());
    QStringList asked;
    // Records each film the driver asks about and refuses to replace it.
    driver.OnFilmAlreadyExists = [&](const TFilmInfo &Info, bool &Allow) {
        asked << Info.FilmNumber;
        Allow = false;
    };
    QVERIFY(driver.DownloadFilmData(downloaded, accepted));
    // Only film 7 is asked about; film 8 is new and stored without asking.
    QCOMPARE(asked, QStringList{"7"});
    QCOMPARE(downloaded, 2);
    QCOMPARE(accepted, 1);
    // A refused film keeps its stored frames.
    QCOMPARE(first.DB.scalar(QStringLiteral("SELECT frame_count FROM films WHERE film_number='7'")).toInt(), 3);

    // Allowing replaces the film: one row for film 7, now with five frames.
    driver.OnFilmAlreadyExists = [&](const TFilmInfo &, bool &Allow) { Allow = true; };
    QVERIFY(driver.DownloadFilmData(downloaded, accepted));
    // Film 8 is now a duplicate too and is also allowed, so both count as accepted.
    QCOMPARE(accepted, 2);
    QCOMPARE(first.DB.count(QStringLiteral("films"), QStringLiteral("film_number='7'")), 1);
    QCOMPARE(first.DB.scalar(QStringLiteral("SELECT frame_count FROM films WHERE film_number='7'")).toInt(), 5);

    // Same film number on a body with ID 2.
    TVirtualSerialPort other(TF5Emulator::FromSpec(QStringLiteral("id=2 7x1")), kPortName);
    other.Open(kPortName);
    TCamera_F5 secondBody(&other);
    secondBody.SetFilmDB(first.DB.db());
    QVERIFY(secondBody.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 1);
    // Films are matched by camera number as well, so film 7 of the second body is stored
    // alongside.
    QCOMPARE(first.DB.count(QStringLiteral("films"), QStringLiteral("film_number='7'")), 2);
}

void TstF5Driver::databaseErrorRollsBackAndEndsConversation()
{
    TF5Rig rig(QStringLiteral("1x1 2x3 3x1"));
    // SQLite trigger that aborts any insert of frame number 2; the first such frame belongs to
    // film 2.
    QVERIFY(rig.DB.exec(QStringLiteral("CREATE TRIGGER no_second_frame BEFORE INSERT ON frames "
                                       "WHEN NEW.frame_number = 2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    int downloaded = -1, accepted = -1;
    // A database error leaves DownloadFilmData as an EFilmDBError exception, not as false.
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, rig.Driver.DownloadFilmData(downloaded, accepted));
    // The counts still show film 1, stored before the error.
    QCOMPARE(downloaded, 1);
    QCOMPARE(accepted, 1);
    // Film 2's frame 1 was rolled back with the rest of that film.
    QCOMPARE(rig.storedFilms(), QStringLiteral("1:1"));
    // The conversation is ended even though the call left by an exception.
    QCOMPARE(rig.Camera->Commands().last(), f5::kEndConversation);
    QVERIFY(!rig.Camera->Connected());
    // SQLite refuses BEGIN inside an open transaction, so this succeeding shows that none was left
    // open.
    QVERIFY(rig.DB.exec(QStringLiteral("BEGIN TRANSACTION")));
    QVERIFY(rig.DB.exec(QStringLiteral("ROLLBACK")));
}

void TstF5Driver::eraseEmptiesTheCamera()
{
    TF5Rig rig(QStringLiteral("3x2"));
    QVERIFY(rig.Driver.DeleteFilmData());
    QCOMPARE(rig.Camera->EraseCount(), 1);
    // Erasing leaves the emulator's memory image empty.
    QVERIFY(rig.Camera->MemoryImage().isEmpty());
    QCOMPARE(rig.Camera->Commands(), (QList<uint8_t>{f5::kConnect, f5::kEraseFilmData, f5::kEndConversation}));
    // The emptied camera answers with one byte: no films, a whole download.
    int downloaded = -1, accepted = -1;
    // The emptied memory's one-byte answer counts as a whole download with no films and no error
    // message.
    QVERIFY(rig.Driver.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 0);
    QVERIFY(!rig.Driver.LastFilmDataDownloadInterrupted());
    QCOMPARE(rig.Driver.TakeLastErrorMessage(), QString());

    // The erase answer lost: failure, and the conversation is still ended.
    TEmulatorFaults faults;
    // Connect's 3 bytes and 1 byte of the erase answer.
    faults.CutAfterBytes = 3 + 1;
    rig.Camera->SetFaults(faults);
    QVERIFY(!rig.Driver.DeleteFilmData());
    QCOMPARE(rig.Camera->Commands().last(), f5::kEndConversation);
    QVERIFY(!rig.Camera->Connected());

    rig.Camera->SetFaults({true, false, -1, -1});
    QVERIFY(!rig.Driver.DeleteFilmData());
}

void TstF5Driver::emulatorNotation_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("films"); // number:frames:iso-code:level; "error" when refused
    QTest::addColumn<int>("id");
    // An empty spec gives a demo camera with four films and ID 1.
    QTest::newRow("demo") << "" << "101:36:21:4 102:24:15:5 103:12:27:2 104:8:30:0" << 1;
    // "none" gives a camera with no films.
    QTest::newRow("empty camera") << "none" << "" << 1;
    // A bare film number defaults to 36 frames, code 21 and level 4.
    QTest::newRow("defaults") << "4" << "4:36:21:4" << 1;
    // ISO 6 maps to code 3 and 6400 to code 33, and "; " may separate the camera ID from the
    // films.
    QTest::newRow("every part") << "id=0; 65535x1@6/3 2x99@6400/5" << "65535:1:3:3 2:99:33:5" << 0;
    // The notation refuses level 6, film numbers above two bytes, speeds with no code, and
    // anything it cannot parse.
    QTest::newRow("level 6") << "1/6" << "error" << 1;
    QTest::newRow("film number above 65535") << "65536" << "error" << 1;
    QTest::newRow("no such film speed") << "1@300" << "error" << 1;
    QTest::newRow("gibberish") << "x3" << "error" << 1;
}

void TstF5Driver::emulatorNotation()
{
    QFETCH(QString, spec);
    QFETCH(QString, films);
    QFETCH(int, id);
    if (films == QLatin1String("error")) {
        // Refused notation throws EEmulatorSpec rather than returning null.
        QVERIFY_THROWS_EXCEPTION(EEmulatorSpec, TF5Emulator::FromSpec(spec));
        return;
    }
    const std::unique_ptr<TF5Emulator> camera = TF5Emulator::FromSpec(spec);
    QStringList got;
    for (const TF5Film &film : camera->Films())
        got << QStringLiteral("%1:%2:%3:%4").arg(film.Number).arg(film.Frames.size()).arg(film.ISOCode).arg(film.Level);
    QCOMPARE(got.join(QLatin1Char(' ')), films);
    QCOMPARE(int(camera->CameraID()), id);
}

// Detection tries every driver in turn on one line: the F5 must not answer
// the others' wake-up bytes, nor they the F5's frames.
void TstF5Driver::emulatorsIgnoreOtherCameras()
{
    // Bytes other drivers send first, at the rate they send them.
    const QList<QPair<uint32_t, QByteArray>> others{
        {9600, hex("ff")},                 // 1V wake-up
        {600, hex("00")},                  // F6 wake-up pulse
        {9600, hex("9353")},               // F6 handshake
        {9600, QByteArray("\x00OQ\x00\x00", 5)}, // F100 probe
        {1200, QByteArray("S1000\x05")},   // N90 family
        {9600, QByteArray("S1000\x05")},
    };
    {
        // Demo F5 emulator; each foreign byte sequence is sent at its own rate with no parity.
        TVirtualSerialPort port(TF5Emulator::FromSpec(QString()), kPortName);
        QVERIFY(port.Open(kPortName));
        for (const auto &[baud, bytes] : others) {
            QVERIFY(port.Configure({baud, TSerialPortParity::None}));
            QVERIFY(port.SendCommand(TBinData::Init(bytes)));
            // ReadResponse(30, 0) must return nothing: the F5 emulator stays silent.
            QCOMPARE(port.ReadResponse(30, 0).Length(), 0);
        }
        // A lone 0xFF left on the line does not spoil the F5's own probe.
        TCamera_F5 driver(&port);
        // After all those stray bytes the F5's own probe still succeeds on the same port.
        QVERIFY(driver.Probe());
    }
    // Every other registered emulator, skipping the F5 itself and ECHO.
    for (const QString &tag : halvex::EmulatorTags()) {
        if (tag == QLatin1String("F5") || tag == QLatin1String("ECHO"))
            continue;
        const QString name = QStringLiteral("sim:") + tag;
        TVirtualSerialPort port(halvex::CreateEmulator(tag), name);
        QVERIFY(port.Open(name));
        TCamera_F5 driver(&port);
        // Neither the probe nor an erase may succeed against another camera, and no answer may be
        // left waiting on the line.
        QVERIFY2(!driver.Probe(), qPrintable(tag));
        QVERIFY2(!driver.DeleteFilmData(), qPrintable(tag));
        QCOMPARE(port.ReadResponse(30, 0).Length(), 0);
    }
}

// ---------------------------------------------------------------------------

void TstF5Driver::csmAddressing_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("bank");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("write");
    // The 15-byte block, the bank byte and the camera ID expected after the write.
    QTest::addColumn<QByteArray>("blockAfter");
    QTest::addColumn<int>("bankAfter");
    QTest::addColumn<int>("idAfter");

    // The camera's block 15 00 00 80 01 40 14 0C 00 20 00 40 00 08 00, bank 0xA5, ID 3.
    const QByteArray block = f5::DefaultCSMBlock();
    // Copy of the default block with one byte changed.
    auto with = [&](int Byte, int Value) {
        QByteArray b = block;
        b[Byte] = char(Value);
        return b;
    };
    // 0x15 has low nibble 5; writing 9 keeps the high nibble, giving 0x19.
    QTest::newRow("low nibble of byte 0") << TCamera_F5::CSMAddress(TKind::Block, 0, 0, 4) << true << false << 5 << 9
                                          << with(0, 0x19) << 0xA5 << 3;
    // 0x80 reads 1 in bit 7; writing 0 gives 0x00.
    QTest::newRow("top bit of byte 3") << TCamera_F5::CSMAddress(TKind::Block, 3, 7, 1) << true << false << 1 << 0
                                       << with(3, 0x00) << 0xA5 << 3;
    // Byte 14 is 0x00; 0xFF is masked to the two bits 2-3, giving 0x0C.
    QTest::newRow("value wider than the field") << TCamera_F5::CSMAddress(TKind::Block, 14, 2, 2) << true << false << 0
                                                << 0xFF << with(14, 0x0C) << 0xA5 << 3;
    QTest::newRow("whole byte 13") << TCamera_F5::CSMAddress(TKind::Block, 13, 0, 8) << true << false << 8 << 0x7E
                                   << with(13, 0x7E) << 0xA5 << 3;
    // Byte 6 is 0x14, whose bits 2-4 read 5; writing 2 gives 0x08, so the private flag does not
    // shift the field.
    QTest::newRow("private bit does not move it") << TCamera_F5::CSMAddress(TKind::Block, 6, 2, 3, true) << true
                                                  << false << 5 << 2 << with(6, 0x08) << 0xA5 << 3;
    // 0xA5 has 2 in bits 4-5; writing 1 gives 0x95 and leaves the block alone.
    QTest::newRow("bank bits 4-5") << TCamera_F5::CSMAddress(TKind::Bank, 0, 4, 2) << true << true << 2 << 1
                                   << block << 0x95 << 3;
    // The camera ID reads 3; writing 0x1FE keeps only the low byte 0xFE.
    QTest::newRow("camera ID") << TCamera_F5::CSMAddress(TKind::CameraID, 0, 0, 0) << true << false << 3 << 0x1FE
                               << block << 0xA5 << 0xFE;
    // Widths over 8, shifts of 8 or more, bytes past 14 and the unused kind are all refused for
    // both reading and writing.
    QTest::newRow("width 9") << TCamera_F5::CSMAddress(TKind::Block, 0, 0, 9) << false << false << 0 << 1 << block
                             << 0xA5 << 3;
    QTest::newRow("shift 8") << TCamera_F5::CSMAddress(TKind::Block, 0, 8, 1) << false << false << 0 << 1 << block
                             << 0xA5 << 3;
    QTest::newRow("byte 15") << TCamera_F5::CSMAddress(TKind::Block, 15, 0, 1) << false << false << 0 << 1 << block
                             << 0xA5 << 3;
    // Setting 0x8000 on a bank address gives a kind the driver does not accept.
    QTest::newRow("kind 3") << (TCamera_F5::CSMAddress(TKind::Bank, 0, 0, 1) | 0x8000) << false << false << 0 << 1
                            << block << 0xA5 << 3;
}

void TstF5Driver::csmAddressing()
{
    QFETCH(int, address);
    QFETCH(bool, valid);
    QFETCH(bool, bank);
    QFETCH(int, read);
    QFETCH(int, write);
    QFETCH(QByteArray, blockAfter);
    QFETCH(int, bankAfter);
    QFETCH(int, idAfter);

    // ID 3 and no films; loading fetches the camera's default block into the driver.
    TF5Rig rig(QStringLiteral("id=3 none"));
    QVERIFY(rig.Driver.LoadCSMFromCamera());
    // Sets the driver's bank byte to 0xA5 so that the bank rows have bits to read.
    TCSMFunction bankByte = TCSMFunction::Init(TCamera_F5::CSMAddress(TKind::Bank, 0, 0, 8));
    bankByte.SetAsInteger(0xA5);
    QVERIFY(rig.Driver.WriteCSMFunction(bankByte));

    TCSMFunction function = TCSMFunction::Init(address);
    // Only bank-kind addresses count as bank settings, and none of these counts as a film-data
    // setting.
    QCOMPARE(rig.Driver.IsBankSetting(function), bank);
    QVERIFY(!rig.Driver.IsFilmDataSetting(function));
    QCOMPARE(rig.Driver.ReadCSMFunction(function), valid);
    if (valid) {
        QCOMPARE(function.FValueType, TCSMValueType::Int);
        QCOMPARE(function.FAsInteger, read);
    }
    // The write is tried even on refused addresses and must then fail and change nothing.
    function.SetAsInteger(write);
    QCOMPARE(rig.Driver.WriteCSMFunction(function), valid);

    TBinData stored;
    QVERIFY(rig.Driver.GetCSMBlock(stored));
    // GetCSMBlock hands the block back positioned at its start.
    QCOMPARE(stored.Position(), 0);
    QCOMPARE(stored.toByteArray(), blockAfter);
    QCOMPARE(int(rig.Driver.BankByte()), bankAfter);
    QCOMPARE(int(rig.Driver.CameraID()), idAfter);
}

void TstF5Driver::loadAndSaveSettings()
{
    TF5Rig rig(QStringLiteral("none"));
    const QByteArray bankTwo = hex("0102030405060708090a0b0c0d0e0f");
    rig.Camera->SetCSMBlock(2, bankTwo);

    // The bank byte chooses which block is read and written.
    TCSMFunction bank = TCSMFunction::Init(TCamera_F5::CSMAddress(TKind::Bank, 0, 0, 2));
    bank.SetAsInteger(2);
    // The bank byte set first decides which block the load asks for.
    QVERIFY(rig.Driver.WriteCSMFunction(bank));
    QVERIFY(rig.Driver.LoadCSMFromCamera());
    TBinData block;
    rig.Driver.GetCSMBlock(block);
    QCOMPARE(block.toByteArray(), bankTwo);
    // The second frame sent is ReadSettings to the camera's address 1 with bank 2 as payload.
    QCOMPARE(rig.Camera->Received().at(1), TTestCamera_F5::BuildCommand(1, f5::kReadSettings, hex("02")));

    TCSMFunction first = TCSMFunction::Init(TCamera_F5::CSMAddress(TKind::Block, 0, 0, 8));
    first.SetAsInteger(0x77);
    // Changes only the driver's copy; SaveCSMToCamera sends it.
    QVERIFY(rig.Driver.WriteCSMFunction(first));
    QVERIFY(rig.Driver.SaveCSMToCamera());
    // The save lands in bank 2 only, and bank 0 keeps its default.
    QCOMPARE(rig.Camera->CSMBlock(2), hex("7702030405060708090a0b0c0d0e0f"));
    QCOMPARE(rig.Camera->CSMBlock(0), f5::DefaultCSMBlock());
    // The first three commands were the load conversation.
    QCOMPARE(rig.Camera->Commands().mid(3), (QList<uint8_t>{f5::kConnect, f5::kWriteSettings, f5::kEndConversation}));
    QVERIFY(!rig.Camera->Connected());
}

void TstF5Driver::failedLoadKeepsTheBlock()
{
    TF5Rig rig(QStringLiteral("none"));
    rig.Camera->SetCSMBlock(0, QByteArray(15, char(0x42)));
    // The driver's block is set to 0x11 so that a partial load would be visible.
    QVERIFY(rig.Driver.SetCSMBlock(TBinData::Init(QByteArray(15, char(0x11)))));

    // The settings answer cut short (connect's 3 bytes, then 5 of 17): the
    // camera's closing answer must not make this a success.
    TEmulatorFaults faults;
    faults.CutAfterBytes = 3 + 5;
    rig.Camera->SetFaults(faults);
    // A cut-short load fails and keeps the driver's earlier block.
    QVERIFY(!rig.Driver.LoadCSMFromCamera());
    QCOMPARE(rig.Camera->Commands().last(), f5::kEndConversation);
    QVERIFY(!rig.Camera->Connected());
    TBinData block;
    rig.Driver.GetCSMBlock(block);
    QCOMPARE(block.toByteArray(), QByteArray(15, char(0x11)));

    // A block of the wrong size from the camera is refused too.
    rig.Camera->SetFaults({});
    rig.Camera->SetCSMBlock(0, QByteArray(14, char(0x42)));
    // A 14-byte block from the camera is refused the same way.
    QVERIFY(!rig.Driver.LoadCSMFromCamera());
    rig.Driver.GetCSMBlock(block);
    QCOMPARE(block.toByteArray(), QByteArray(15, char(0x11)));

    // Nothing written when the camera does not answer.
    rig.Camera->SetFaults({true, false, -1, -1});
    // The camera block stays the 14 bytes set above, so nothing was written.
    QVERIFY(!rig.Driver.SaveCSMToCamera());
    QCOMPARE(rig.Camera->CSMBlock(0), QByteArray(14, char(0x42)));
}

void TstF5Driver::saveGivesTheCameraItsNewID()
{
    // Camera ID 4, which the save must change to 9.
    TF5Rig rig(QStringLiteral("id=4 none"));
    QVERIFY(rig.Driver.LoadCSMFromCamera());
    TCSMFunction id = TCSMFunction::Init(TCamera_F5::CSMAddress(TKind::CameraID, 0, 0, 0));
    id.SetAsInteger(9);
    QVERIFY(rig.Driver.WriteCSMFunction(id));
    QVERIFY(rig.Driver.SaveCSMToCamera());
    QCOMPARE(rig.Camera->CameraID(), uint8_t(9));
    QCOMPARE(rig.Driver.CameraID(), uint8_t(9));
    // The save sets the new ID, connects again under it, then writes the settings.
    QCOMPARE(rig.Camera->Commands().mid(3), (QList<uint8_t>{f5::kConnect, f5::kSetCameraID, f5::kConnect,
                                                            f5::kWriteSettings, f5::kEndConversation}));
    // The last frame is addressed to 9, the new ID.
    QCOMPARE(uint8_t(rig.Camera->Received().last().at(0)), uint8_t(9));
}

void TstF5Driver::csmBlockTakesExactlyFifteenBytes()
{
    // A driver with no port still holds a default block, and GetCSMBlock succeeds.
    TCamera_F5 driver;
    TBinData block;
    QVERIFY(driver.GetCSMBlock(block));
    QCOMPARE(block.toByteArray(), hex("150000800140140c00200040000800"));
    // 14, 16 and 0 bytes are refused and leave the block at the defaults.
    for (const QByteArray &wrong : {QByteArray(14, '\x01'), QByteArray(16, '\x01'), QByteArray()})
        QVERIFY(!driver.SetCSMBlock(TBinData::Init(wrong)));
    driver.GetCSMBlock(block);
    QCOMPARE(block.toByteArray(), f5::DefaultCSMBlock());
    QVERIFY(driver.SetCSMBlock(TBinData::Init(QByteArray(15, '\x01'))));
    driver.GetCSMBlock(block);
    QCOMPARE(block.toByteArray(), QByteArray(15, '\x01'));
}

// A catalogue with a private function (the film-advance style setting of a
// body kept across presets) and an ordinary one.
class TCSMFixture {
public:
    // Uses its own named connection in a temporary directory, so the default connection and the
    // film library are untouched.
    TCSMFixture()
    {
        FDB = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        FDB.setDatabaseName(FDir.filePath(QStringLiteral("csm.db")));
        FDB.open();
        QSqlQuery q(FDB);
        const QStringList schema{
            "CREATE TABLE camera_types (id INTEGER PRIMARY KEY, type_tag TEXT)",
            "CREATE TABLE fgroups (id INTEGER PRIMARY KEY, camera_type_id INTEGER, name TEXT)",
            "CREATE TABLE functions (id INTEGER PRIMARY KEY, fgroup_id INTEGER, code TEXT, description TEXT, "
            "data_int INTEGER, data_bin BLOB, display_as TEXT, value_int_default INTEGER)",
            "CREATE TABLE fvalues (id INTEGER PRIMARY KEY, function_id INTEGER, name TEXT, data_int INTEGER, "
            "is_default INTEGER)",
        };
        for (const QString &sql : schema)
            q.exec(sql);
        // Four functions: one taking its default from an is_default value row, one private, one
        // bank and one for the other camera type.
        const QStringList rows{
            "INSERT INTO camera_types VALUES (1, 'F5'), (2, 'F100')",
            "INSERT INTO fgroups (id, camera_type_id, name) VALUES (10, 1, 'A'), (20, 2, 'B')",
            // byte 1 bits 0-3, default from the value rows: 6
            QStringLiteral("INSERT INTO functions (id, fgroup_id, code, description, data_int) VALUES (1, 10, 'a', 'a', %1)")
                .arg(TCamera_F5::CSMAddress(TKind::Block, 1, 0, 4)),
            "INSERT INTO fvalues (id, function_id, name, data_int, is_default) VALUES (1, 1, 'x', 2, 0), (2, 1, 'y', 6, 1)",
            // private: byte 2 bits 4-6, no value rows, default 5
            QStringLiteral("INSERT INTO functions (id, fgroup_id, code, description, data_int, value_int_default) "
                           "VALUES (2, 10, 'p', 'p', %1, 5)")
                .arg(TCamera_F5::CSMAddress(TKind::Block, 2, 4, 3, true)),
            // a bank function is not part of the block
            QStringLiteral("INSERT INTO functions (id, fgroup_id, code, description, data_int, value_int_default) "
                           "VALUES (3, 10, 'b', 'b', %1, 3)")
                .arg(TCamera_F5::CSMAddress(TKind::Bank, 0, 0, 2)),
            // another camera's function
            "INSERT INTO functions (id, fgroup_id, code, description, data_int, value_int_default) "
            "VALUES (4, 20, 'o', 'o', 255, 255)",
        };
        // A failed insert is only warned about, which would show up as wrong defaults in the
        // tests.
        for (const QString &sql : rows)
            if (!q.exec(sql))
                qWarning() << sql << q.lastError().text();
    }
    // The handle is dropped before removeDatabase, since Qt warns when a connection being removed
    // is still in use.
    ~TCSMFixture()
    {
        FDB.close();
        FDB = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
    }
    QSqlDatabase db() const { return FDB; }

private:
    // Declared first, so it is destroyed last, after the database file is closed.
    QTemporaryDir FDir;
    QString FName = QStringLiteral("f5_csm_fixture");
    QSqlDatabase FDB;
};

void TstF5Driver::privateFunctionSurvivesPresetBlock()
{
    TCSMFixture catalogue;
    TCamera_F5 driver;
    // Loading a catalogue resets the block to its defaults, so the private value is written
    // afterwards.
    driver.SetCSMDB(catalogue.db());
    TCSMFunction advance = TCSMFunction::Init(TCamera_F5::CSMAddress(TKind::Block, 2, 4, 3, true));
    advance.SetAsInteger(3);
    QVERIFY(driver.WriteCSMFunction(advance));

    // An all-0xFF preset block is taken as a whole, except for the private function's bits.
    QVERIFY(driver.SetCSMBlock(TBinData::Init(QByteArray(15, char(0xFF)))));
    TBinData block;
    driver.GetCSMBlock(block);
    QByteArray expected(15, char(0xFF));
    expected[2] = char(0xBF); // bits 4-6 keep 3
    QCOMPARE(block.toByteArray(), expected);

    // A block of the wrong length changes nothing, the private value included.
    QVERIFY(!driver.SetCSMBlock(TBinData::Init(QByteArray(14, '\0'))));
    // The refused block leaves the earlier result, private bits included.
    driver.GetCSMBlock(block);
    QCOMPARE(block.toByteArray(), expected);
}

void TstF5Driver::resetTakesCatalogueDefaults()
{
    TCSMFixture catalogue;
    TCamera_F5 driver;
    // Loading the catalogue discards this 0xFF block: the reset starts from DefaultCSMBlock, not
    // from the current block.
    QVERIFY(driver.SetCSMBlock(TBinData::Init(QByteArray(15, char(0xFF)))));
    driver.SetCSMDB(catalogue.db());
    TBinData block;
    driver.GetCSMBlock(block);
    QByteArray expected = f5::DefaultCSMBlock();
    // Byte 1 bits 0-3 take 6 from the is_default value row, and byte 2 bits 4-6 take the private
    // default 5, giving 0x50; the other camera's function is skipped.
    expected[1] = char(0x06);
    expected[2] = char(0x50);
    QCOMPARE(block.toByteArray(), expected);
    QCOMPARE(int(driver.BankByte()), 0); // bank functions are not reset into the block
}

// ---------------------------------------------------------------------------

void TstF5Driver::gridColumns()
{
    TCamera_F5 driver;
    QList<TFrameGridColumn> columns{{QStringLiteral("Old"), QStringLiteral("x")}};
    // The list passed in is replaced, not added to: the "Old" column is gone.
    driver.ProcessFrameGridColumns(columns);
    QCOMPARE(columns.size(), 5);
    QCOMPARE(columns.first().Header, QStringLiteral("#"));
    QCOMPARE(columns.at(1), (TFrameGridColumn{"Date/Time", "frame_date", 140, TColumnFormat::OrNA, true}));
    QCOMPARE(columns.at(2), (TFrameGridColumn{"Shutter", "shutter_speed_text", 60, TColumnFormat::Plain, true}));
    QCOMPARE(columns.at(3), (TFrameGridColumn{"F-Num", "aperture_text", 60, TColumnFormat::Plain, true}));
    QCOMPARE(columns.last().Header, QStringLiteral("Include"));
}

void TstF5Driver::imageDetails_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("flash");
    QTest::addColumn<QVariant>("iso");
    QTest::addColumn<QVariant>("comment");
    QTest::addColumn<QStringList>("expected");

    // With letter "m", field 6 shows the metered difference with "6_meter=1"; ISO and comment add
    // fields 8 and 9.
    QTest::newRow("manual, flash, ISO, comment")
        << "m" << "1" << QVariant(400) << QVariant(QStringLiteral("Pier"))
        << QStringList{"exp_mode_letter=m", "flash=1", "flash_mode=Rear", "1=1/250", "2=F/8", "3=Spot", "4=50mm",
                       "6=+0.5 EV", "6_meter=1", "8=ISO 400", "9=Pier"};
    // With letter "P", field 6 shows the compensation instead, and a null ISO or comment adds no
    // field.
    QTest::newRow("program, no flash, no ISO")
        << "P" << "0" << QVariant() << QVariant()
        << QStringList{"exp_mode_letter=P", "flash=0", "flash_mode=Rear", "1=1/250", "2=F/8", "3=Spot", "4=50mm",
                       "6=-1.0 EV"};
}

void TstF5Driver::imageDetails()
{
    QFETCH(QString, letter);
    QFETCH(QString, flash);
    QFETCH(QVariant, iso);
    QFETCH(QVariant, comment);
    QFETCH(QStringList, expected);

    TCamera_F5 driver;
    const QSqlRecord frame = RecordOf({{"exposure_mode_letter", letter},
                                       {"flash_exif", flash},
                                       {"flash_exp_comp", QVariant()},
                                       {"flash_sync_mode_text", QStringLiteral("Rear")},
                                       {"shutter_speed_text", QStringLiteral("1/250")},
                                       {"aperture_text", QStringLiteral("F/8")},
                                       {"metering_mode_text", QStringLiteral("Spot")},
                                       {"focal_length_text", QStringLiteral("50mm")},
                                       {"ev_diff", QStringLiteral("+0.5 EV")},
                                       {"exp_comp_text", QStringLiteral("-1.0 EV")},
                                       {"comment", comment}});
    // The stale entry shows that FillImageDetails clears the list before filling it.
    QStringList values{QStringLiteral("stale=1")};
    driver.FillImageDetails(frame, RecordOf({{"iso", iso}}), values);
    QCOMPARE(values, expected);
    // An empty frame record leaves the list empty.
    driver.FillImageDetails(QSqlRecord(), RecordOf({{"iso", iso}}), values);
    QVERIFY(values.isEmpty());
}

// Runs the F5 tests on QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstF5Driver)
#include "tst_f5_driver.moc"
