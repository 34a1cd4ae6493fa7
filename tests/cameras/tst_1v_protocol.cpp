// The EOS-1V link: answers with attention bytes around them, checksums and
// lengths, writes, the pieces of the records, and detection among the
// other drivers in registry order.

#include "cameras/camera_class_list.h"
#include "cameras/drivers/eos1v/eos1v_protocol.h"
#include "emulators/emulator_registry.h"
#include "emulators/scripted_emulator.h"
#include "tst_1v_rig.h"

#include <QtTest>

// Lets T1VAttention be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(T1VAttention)

namespace {

// A driver on a scripted line: Request -> Answer.
struct TScriptedLine {
    // The emulator is owned by Port once moved, and this pointer only observes it for scripting
    // and for reading what was received.
    TScriptedEmulator *Camera = nullptr;
    // Declared before Driver, so the port is destroyed after the driver that holds its address.
    std::unique_ptr<TVirtualSerialPort> Port;
    std::unique_ptr<TOpen1V> Driver;
    TScriptedLine()
    {
        auto camera = std::make_unique<TScriptedEmulator>();
        Camera = camera.get();
        Port = std::make_unique<TVirtualSerialPort>(std::move(camera), QStringLiteral("sim:script"));
        Port->Open(QStringLiteral("sim:script"));
        // Configured at 9600 baud with no parity before the driver is created on it.
        Port->Configure({9600, TSerialPortParity::None});
        Driver = std::make_unique<TOpen1V>(Port.get());
    }
};

} // namespace

class Tst1VProtocol : public QObject {
    Q_OBJECT

private slots:
    void attentionAroundAnAnswer_data();
    void attentionAroundAnAnswer();
    void answerChecks_data();
    void answerChecks();
    void writeBlockAndAcceptance_data();
    void writeBlockAndAcceptance();
    void wakeAnswers_data();
    void wakeAnswers();
    void itemFlags();
    void frameRecordFollowsTheItems();
    void csmAddressFields();
    void recordsWrapAndUnwrap();
    void detectionFindsEachEmulatedCamera();
};

void Tst1VProtocol::attentionAroundAnAnswer_data()
{
    // The place of the attention byte relative to an answer.
    QTest::addColumn<T1VAttention>("where");
    QTest::newRow("before") << T1VAttention::Before;
    QTest::newRow("instead of the first byte") << T1VAttention::Instead;
    QTest::newRow("after the checksum") << T1VAttention::After;
}

// An attention byte anywhere around the camera-ID answer: the answer is
// read whole, and the next command goes out after an acknowledging F4.
void Tst1VProtocol::attentionAroundAnAnswer()
{
    QFETCH(T1VAttention, where);
    auto camera = std::make_unique<T1VEmulator>();
    camera->SetCameraID(42);
    // Command 0 is the wake-up, 1 the camera ID, 2 the roll count.
    camera->AddAttention(where == T1VAttention::Before ? 2 : 1, where);
    T1VRig rig(std::move(camera));
    QVERIFY(rig.Driver->Probe());
    QCOMPARE(rig.Driver->CameraID(), uint8_t(42));
    QByteArray data;
    // In each case the camera receives one F4 between the ID and the roll-count command, and the
    // empty emulator reports 0000.
    QVERIFY(rig.Driver->ExchangeCommand(eos1v::kRollCount, 5, 30, data));
    QCOMPARE(data, QByteArray::fromHex("0000"));
    QCOMPARE(rig.Camera->Received(), (QList<uint8_t>{0xFF, 0xF1, 0xF4, 0xE1}));
}

void Tst1VProtocol::answerChecks_data()
{
    // Bytes the scripted camera sends when it receives F1: echo, length, data, then the sum.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("data");
    // f1 is the echo, 02 the length, 01 02 the data and 03 the sum checked against them.
    QTest::newRow("sum of 01 02 is 03") << QByteArray::fromHex("f10201 0203") << true << QByteArray::fromHex("0102");
    QTest::newRow("sum 04 fails") << QByteArray::fromHex("f102010204") << false << QByteArray();
    QTest::newRow("sum 02 fails") << QByteArray::fromHex("f102010202") << false << QByteArray();
    QTest::newRow("trailing attention") << QByteArray::fromHex("f102010203f4") << true << QByteArray::fromHex("0102");
    QTest::newRow("attention first") << QByteArray::fromHex("f4f102010203") << true << QByteArray::fromHex("0102");
    // A bare echo is a valid answer with no data.
    QTest::newRow("echo alone") << QByteArray::fromHex("f1") << true << QByteArray();
    QTest::newRow("other echo") << QByteArray::fromHex("f202010203") << false << QByteArray();
    // The length announces 5 data bytes but only 2 follow, so the answer is rejected.
    QTest::newRow("length beyond the answer") << QByteArray::fromHex("f1050102") << false << QByteArray();
    // Read by its announced length: a stray byte behind the sum is left for
    // the look before the next send, which takes only an F4 for attention.
    QTest::newRow("stray byte behind the sum") << QByteArray::fromHex("f10201020300") << true << QByteArray::fromHex("0102");
    QTest::newRow("silence") << QByteArray() << false << QByteArray();
}

void Tst1VProtocol::answerChecks()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QByteArray, data);
    TScriptedLine line;
    if (!answer.isEmpty())
        line.Camera->On(QByteArray(1, char(0xF1)), answer);
    // Starts non-empty, so the comparison proves that a failed exchange clears the output and an
    // answer without data empties it.
    QByteArray got("stale");
    QCOMPARE(line.Driver->ExchangeCommand(0xF1, 0, 30, got), ok);
    QCOMPARE(got, data);
}

void Tst1VProtocol::writeBlockAndAcceptance_data()
{
    QTest::addColumn<QByteArray>("blockAnswer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("01") << QByteArray::fromHex("01") << true;
    QTest::newRow("attention and 01") << QByteArray::fromHex("f401") << true;
    QTest::newRow("00") << QByteArray::fromHex("00") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

// The data block is N, data, sum; the camera's 01 accepts it.
void Tst1VProtocol::writeBlockAndAcceptance()
{
    QFETCH(QByteArray, blockAnswer);
    QFETCH(bool, accepted);
    TScriptedLine line;
    // The camera echoes the command byte first. The block then sent is 01 05 05: length 1, data
    // 05, sum 05.
    line.Camera->On(QByteArray(1, char(0xF9)), QByteArray(1, char(0xF9)));
    // With no scripted answer to the block, the camera stays silent and the write is not accepted.
    if (!blockAnswer.isEmpty())
        line.Camera->On(QByteArray::fromHex("010505"), blockAnswer);
    QCOMPARE(line.Driver->WriteExchange(0xF9, QByteArray(1, char(5))), accepted);
    QByteArray sent = line.Camera->Received();
    QVERIFY(sent.startsWith(QByteArray::fromHex("f9010505")));
    // An attention byte in the block's answer is acknowledged at once.
    QCOMPARE(sent.endsWith(char(0xF4)), blockAnswer.startsWith(char(0xF4)));
}

void Tst1VProtocol::wakeAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("awake");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("FF") << QByteArray::fromHex("ff") << true << QByteArray::fromHex("ff");
    QTest::newRow("F4 is acknowledged") << QByteArray::fromHex("f4") << true << QByteArray::fromHex("fff4");
    QTest::newRow("other byte") << QByteArray::fromHex("00") << false << QByteArray::fromHex("ff");
    QTest::newRow("silence") << QByteArray() << false << QByteArray::fromHex("ff");
}

void Tst1VProtocol::wakeAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, awake);
    QFETCH(QByteArray, sent);
    TScriptedLine line;
    if (!answer.isEmpty())
        line.Camera->On(QByteArray(1, char(0xFF)), answer);
    // The ID answer is echo f1, length 03, data 00 85 00, sum 85. The ID byte 0x85 with bit 7
    // dropped gives 5.
    line.Camera->On(QByteArray(1, char(0xF1)), QByteArray::fromHex("f103008500" "85"));
    QCOMPARE(line.Driver->Probe(), awake);
    // Checks only the start of what was sent: FF, plus the F4 acknowledgement when the wake answer
    // was an attention byte.
    QVERIFY(line.Camera->Received().startsWith(sent));
    if (awake)
        QCOMPARE(line.Driver->CameraID(), uint8_t(5)); // bit 7 is not part of the ID
}

void Tst1VProtocol::itemFlags()
{
    using namespace eos1v;
    QCOMPARE(EncodeItemFlags(kItemsWithoutDate), QByteArray::fromHex("ff ff 00 00 00 00 00 00"));
    QCOMPARE(EncodeItemFlags(kItemsWithDate), QByteArray::fromHex("ff ff 0c 3f 00 00 00 00"));
    QCOMPARE(EncodeItemFlags(0), QByteArray::fromHex("c0 09 00 00 00 00 00 00"));
    // Encoding then decoding returns the same flags. The alternating pattern 0x2AAA checks that no
    // bit is moved to another position.
    QCOMPARE(DecodeItemFlags(EncodeItemFlags(kItemsWithDate)), kItemsWithDate);
    QCOMPARE(DecodeItemFlags(EncodeItemFlags(0x2AAA)), uint16_t(0x2AAA));
    // The focal length needs both of its bits; a short block clears the rest.
    QCOMPARE(DecodeItemFlags(QByteArray::fromHex("10")), uint16_t(0));
    QCOMPARE(DecodeItemFlags(QByteArray::fromHex("3f")), uint16_t(0x1F));
}

void Tst1VProtocol::frameRecordFollowsTheItems()
{
    using namespace eos1v;
    T1VEmuFrame frame;
    frame.Number = 7;
    frame.FocalLength = 300;
    frame.Shutter = 240;
    frame.BulbSeconds = 3725;
    frame.Taken = QDateTime(QDate(2004, 5, 6), QTime(7, 8, 9));
    // Aperture 20 and exposure mode 64 below come from fields this test leaves unset on the frame.
    const T1VFrameRecord full = TCamera_1V::DecodeFrameRecord(frame.Data(kItemsWithDate), kItemsWithDate);
    QCOMPARE(full.FrameNumber, uint8_t(7));
    QCOMPARE(full.FocalLength, uint16_t(300));
    QCOMPARE(full.Shutter, uint8_t(240));
    QCOMPARE(full.Aperture, uint8_t(20));
    QCOMPARE(full.ExposureMode, uint8_t(64));
    QCOMPARE(full.BulbSeconds, uint32_t(3725));
    QCOMPARE(full.Year, uint16_t(2004));
    QCOMPARE(full.Second, uint8_t(9));
    const QByteArray bytes = full.ToBytes();
    QCOMPARE(bytes.size(), 25);
    // Frame 7, then 300 = 0x012C stored low byte first as 2c 01.
    QCOMPARE(bytes.mid(0, 3), QByteArray::fromHex("072c01"));
    // 3725 = 0x0E8D as four bytes low first (8d 0e 00 00), then 2004 = 0x07D4 as d4 07.
    QCOMPARE(bytes.mid(14, 6), QByteArray::fromHex("8d0e0000d407"));

    // Only the exposure mode is always there; cut data leaves the rest 0.
    const T1VFrameRecord bare = TCamera_1V::DecodeFrameRecord(QByteArray::fromHex("0000054000"), 0);
    QCOMPARE(bare.FrameNumber, uint8_t(5));
    QCOMPARE(bare.ExposureMode, uint8_t(0x40));
    // Six bytes reach past the focal length but not the shutter, so the shutter and the date
    // decode as 0.
    const T1VFrameRecord cut = TCamera_1V::DecodeFrameRecord(frame.Data(kItemsWithDate).left(6), kItemsWithDate);
    QCOMPARE(cut.FocalLength, uint16_t(300));
    QCOMPARE(cut.Shutter, uint8_t(0));
    QCOMPARE(cut.Year, uint16_t(0));
}

void Tst1VProtocol::csmAddressFields()
{
    // Each field of the decoded address is checked against an expected value.
    const T1VCSMAddress a = TCamera_1V::DecodeCSMAddress(int32_t(0x18023A27));
    QCOMPARE(a.PFn, 7);
    QCOMPARE(a.PFnLength, 2);
    QCOMPARE(a.Shift, 5);
    QCOMPARE(a.Byte, 3);
    QCOMPARE(a.Width, 2);
    QVERIFY(a.AlwaysOn);
    QCOMPARE(a.Kind, 1);
    QVERIFY(a.Valid);
    QVERIFY(!TCamera_1V::DecodeCSMAddress(0xA000).Valid); // byte 10
    // Building the address for kind 5 and decoding it gives kind 5 back.
    QCOMPARE(TCamera_1V::DecodeCSMAddress(TCamera_1V::CSMKindAddress(5)).Kind, 5);
}

void Tst1VProtocol::recordsWrapAndUnwrap()
{
    const QByteArray record = TCamera_1V::WrapRecord(QByteArray::fromHex("0102"));
    QCOMPARE(record, QByteArray::fromHex("020102fd")); // LRC = 0x100 - (01 xor 02)
    int pos = 0;
    QByteArray bytes;
    // Two records are passed together. Only the first is read, and pos moves past its 4 bytes:
    // length, two data bytes and the sum.
    QVERIFY(TCamera_1V::UnwrapRecord(record + record, pos, bytes));
    QCOMPARE(bytes, QByteArray::fromHex("0102"));
    QCOMPARE(pos, 4);
    pos = 0;
    // Same record with the sum off by one.
    QVERIFY(!TCamera_1V::UnwrapRecord(QByteArray::fromHex("020102fc"), pos, bytes));
    // The length claims 3 data bytes, which leaves no byte for the sum. After both failures pos
    // stays at 0.
    QVERIFY(!TCamera_1V::UnwrapRecord(QByteArray::fromHex("030102fd"), pos, bytes));
    QCOMPARE(pos, 0);
}

// Detection walks the registry in its order; on every emulated camera the
// first driver that answers is that camera's own, so the 1V's wake-up
// leaves the others silent and the 1V ignores their probes.
void Tst1VProtocol::detectionFindsEachEmulatedCamera()
{
    const TCameraClassList classes;
    QVERIFY(classes.ClassByTag(QStringLiteral("1V")));
    // The 1V driver is third in registry order.
    QCOMPARE(classes.IndexOf(classes.ClassByTag(QStringLiteral("1V"))), 2);
    int cameras = 0;
    // Every emulator tag with a driver class is tried. Tags without one are skipped and not
    // counted.
    for (const QString &tag : halvex::EmulatorTags()) {
        if (!classes.ClassByTag(tag))
            continue;
        ++cameras;
        const QString name = QStringLiteral("sim:") + tag;
        TVirtualSerialPort port(halvex::CreateEmulator(tag), name);
        QVERIFY(port.Open(name));
        QString found;
        // Classes are probed in registry order on the same port, skipping those without direct
        // film download. The first that answers is taken.
        for (const TCameraClass *cls : classes) {
            if (!cls->SupportsDirectFilmDownload())
                continue;
            std::unique_ptr<TCameraBase> camera = cls->Create(&port);
            if (camera->Probe()) {
                found = cls->GetCameraTypeTag();
                break;
            }
        }
        QCOMPARE(found, tag);
    }
    // At least four cameras must have been checked, so the loop cannot pass on an empty registry.
    QVERIFY(cameras >= 4);
}

QTEST_GUILESS_MAIN(Tst1VProtocol)
#include "tst_1v_protocol.moc"
