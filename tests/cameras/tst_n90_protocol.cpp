// The N90 family's data link: framing, detection at either rate, and line
// faults turning into false results.

#include "tst_n90_rig.h"

#include <QtTest>

namespace {

// Any tag other than "N90s" gives the plain N90 emulator, so the probe rows can pair either driver
// with either body.
std::unique_ptr<TN90EmulatorBase> makeCamera(const QString &Tag)
{
    if (Tag == QLatin1String("N90s"))
        return std::make_unique<TN90sEmulator>();
    return std::make_unique<TN90Emulator>();
}

// Same rule as makeCamera: only "N90s" picks the N90s driver; every other tag builds the N90
// driver on Port.
std::unique_ptr<TCameraBase> makeDriver(const QString &Tag, TSerialPortBase *Port)
{
    if (Tag == QLatin1String("N90s"))
        return CameraClassOf<TCamera_N90s>().Create(Port);
    return CameraClassOf<TCamera_N90>().Create(Port);
}

} // namespace

class TstN90Protocol : public QObject {
    Q_OBJECT

private slots:
    void commandFraming_data();
    void commandFraming();
    void parseResponse_data();
    void parseResponse();
    void probe_data();
    void probe();
    void sessionAtHighRateIsKeptThenFallsBack();
    void cameraAtOtherRateDoesNotHear();
    void readFaultsAreFalse_data();
    void readFaultsAreFalse();
    void writeNeedsAcknowledgement();
};

void TstN90Protocol::commandFraming_data()
{
    QTest::addColumn<bool>("n90s");
    QTest::addColumn<int>("command");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    // Each expected frame is 01, then a byte that is 20 in the N90s rows and 10 in the N90 row,
    // then the command, the address as three big-endian bytes, the length as two, and 03. For
    // example, 0x011F40 with length 128 becomes 01 1f 40 00 80.
    QTest::newRow("n90s memory read") << true << 0x80 << 0x011F40u << 128 << QByteArray::fromHex("012080011f40008003");
    QTest::newRow("n90 register read") << false << 0x80 << 0xFD41u << 3 << QByteArray::fromHex("011080 00fd41 0003 03");
    QTest::newRow("n90s baud change") << true << 0x87 << 0x050000u << 0 << QByteArray::fromHex("012087050000000003");
}

void TstN90Protocol::commandFraming()
{
    QFETCH(bool, n90s);
    QFETCH(int, command);
    QFETCH(uint, address);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    // Both drivers sit on a null port: BuildCommand only builds bytes and never touches the line.
    // The row decides which driver is used.
    TOpenN90<TCamera_N90s> a(nullptr);
    TOpenN90<TCamera_N90> b(nullptr);
    const TBinData built = n90s ? a.BuildCommand(uint8_t(command), address, uint16_t(length))
                                : b.BuildCommand(uint8_t(command), address, uint16_t(length));
    QCOMPARE(built.toByteArray().toHex(), expected.toHex());
}

void TstN90Protocol::parseResponse_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("data");
    // The checksum is the byte sum of the data modulo 256. For example, 0x0a + 0x0b = 0x15, and
    // 0xff + 0x02 = 0x101 keeps 0x01; an empty body sums to 00.
    QTest::newRow("good") << QByteArray::fromHex("02 0a 0b 15 03") << true << QByteArray::fromHex("0a0b");
    QTest::newRow("sum wraps at 256") << QByteArray::fromHex("02 ff 02 01 03") << true << QByteArray::fromHex("ff02");
    QTest::newRow("no data") << QByteArray::fromHex("02 00 03") << true << QByteArray();
    // A wrong checksum still leaves the data bytes in parsed, so only the return value tells a
    // good answer from a bad one.
    QTest::newRow("wrong checksum") << QByteArray::fromHex("02 0a 0b 16 03") << false << QByteArray::fromHex("0a0b");
    QTest::newRow("too short") << QByteArray::fromHex("02 03") << false << QByteArray();
}

void TstN90Protocol::parseResponse()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QByteArray, data);
    TBinData parsed;
    // ParseResponse is static, so no driver object or port is needed here.
    QCOMPARE(TOpenN90<TCamera_N90s>::ParseResponse(TBinData::Init(answer), parsed), ok);
    QCOMPARE(parsed.toByteArray().toHex(), data.toHex());
}

void TstN90Protocol::probe_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("answers");
    QTest::newRow("n90s") << "N90s" << "N90s" << false << true;
    QTest::newRow("n90") << "N90" << "N90" << false << true;
    // Each driver turns down the other body's answer, so detection tells an N90 from an N90s.
    QTest::newRow("n90 driver, n90s camera") << "N90s" << "N90" << false << false;
    QTest::newRow("n90s driver, n90 camera") << "N90" << "N90s" << false << false;
    QTest::newRow("silent camera") << "N90s" << "N90s" << true << false;
}

void TstN90Protocol::probe()
{
    QFETCH(QString, camera);
    QFETCH(QString, driver);
    QFETCH(bool, silent);
    QFETCH(bool, answers);
    auto emulator = makeCamera(camera);
    TEmulatorFaults faults;
    // Silence is set before the emulator goes onto the port, so the probe never gets an answer.
    faults.Silence = silent;
    emulator->SetFaults(faults);
    TVirtualSerialPort port(std::move(emulator), QStringLiteral("sim:x"));
    QVERIFY(port.Open(QStringLiteral("sim:x")));
    auto probing = makeDriver(driver, &port);
    QCOMPARE(probing->Probe(), answers);
    // In every row the emulator's line is back at 1200 after Probe, whether or not the camera
    // answered.
    QCOMPARE(port.Emulator().LineConfig().BaudRate, uint32_t(1200));
}

void TstN90Protocol::sessionAtHighRateIsKeptThenFallsBack()
{
    TN90sRig rig;
    QVERIFY(rig.Driver->Probe());
    QVERIFY(rig.Driver->SwitchToHighBaudRate());
    QVERIFY(rig.Camera->AtHighRate());

    // Within the session the camera answers at 9600 at once.
    const int wakeUps = rig.Camera->WakeUps();
    QVERIFY(rig.Driver->Probe());
    // A probe inside the session adds exactly one wake-up and leaves the line at the high rate.
    QCOMPARE(rig.Camera->WakeUps(), wakeUps + 1);
    QVERIFY(rig.Driver->LineAtHighRate());

    // The camera fell asleep and is back at 1200: the driver finds it there.
    rig.Camera->SetSessionTimeoutMsec(50);
    // Waiting 120 ms, more than twice the 50 ms timeout, lets the session lapse before the next
    // probe.
    QTest::qWait(120);
    QVERIFY(rig.Driver->Probe());
    QVERIFY(!rig.Driver->LineAtHighRate());
    QVERIFY(!rig.Camera->AtHighRate());
}

void TstN90Protocol::cameraAtOtherRateDoesNotHear()
{
    // Left at 9600 by one conversation, the camera does not hear a fresh
    // driver that starts at 1200; signing off brings it back.
    TN90sRig rig;
    QVERIFY(rig.Driver->Probe());
    QVERIFY(rig.Driver->SwitchToHighBaudRate());
    auto fresh = rig.NewDriver();
    // The camera is still at 9600, so a new driver starting at 1200 gets no answer.
    QVERIFY(!fresh->Probe());
    // Only the driver that raised the rate can bring the camera back to 1200, and after that the
    // new driver finds it.
    QVERIFY(rig.Driver->SwitchToLowBaudRate());
    QVERIFY(!rig.Camera->AtHighRate());
    QVERIFY(fresh->Probe());
}

void TstN90Protocol::readFaultsAreFalse_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("wrong checksum") << "checksum";
    QTest::newRow("answer cut short") << "cut";
    QTest::newRow("camera falls silent") << "silence";
    QTest::newRow("line drops") << "disconnect";
}

void TstN90Protocol::readFaultsAreFalse()
{
    QFETCH(QString, fault);
    TN90sRig rig;
    // 31 is stored at 0xFD40 so the clean read before the fault has a known byte to compare.
    rig.Camera->Poke(0xFD40, 31);
    QVERIFY(rig.Driver->Probe());
    QVERIFY(rig.Driver->SwitchToHighBaudRate());
    TBinData data;
    QVERIFY(rig.Driver->ReadReg(0xFD40, 1, data));
    QCOMPARE(data.GetByte(0), uint8_t(31));

    TEmulatorFaults faults;
    // Each row sets exactly one fault; the last branch serves the "disconnect" row.
    if (fault == QLatin1String("checksum"))
        faults.CorruptChecksum = true;
    else if (fault == QLatin1String("cut"))
        faults.CutAfterBytes = 2;
    else if (fault == QLatin1String("silence"))
        faults.Silence = true;
    else
        faults.DisconnectAfterBytes = 0;
    rig.Camera->SetFaults(faults);
    // The same read that worked a moment ago must now return false for every kind of fault.
    QVERIFY(!rig.Driver->ReadReg(0xFD40, 1, data));
}

void TstN90Protocol::writeNeedsAcknowledgement()
{
    TN90BodyRig rig;
    QVERIFY(rig.Driver->Probe());
    QVERIFY(rig.Driver->SwitchToHighBaudRate());
    QVERIFY(rig.Driver->WriteReg(0xFD30, QByteArray::fromHex("a1b2")));
    // The written bytes must reach the emulator's memory, not just be acknowledged.
    QCOMPARE(rig.Camera->PeekBytes(0xFD30, 2).toHex(), QByteArray("a1b2"));
    // WriteReg refuses both an empty write and a five-byte write.
    QVERIFY(!rig.Driver->WriteReg(0xFD30, QByteArray()));
    QVERIFY(!rig.Driver->WriteReg(0xFD30, QByteArray(5, 'x')));

    TEmulatorFaults faults;
    faults.CorruptChecksum = true; // the acknowledgement arrives as 06 FF
    rig.Camera->SetFaults(faults);
    QVERIFY(!rig.Driver->WriteReg(0xFD30, QByteArray::fromHex("01")));
}

QTEST_GUILESS_MAIN(TstN90Protocol)
#include "tst_n90_protocol.moc"
