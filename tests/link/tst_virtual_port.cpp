// The in-process port with a scripted camera: answers, thinking time, wire
// timing, the faults every emulator offers, and the port trace.

#include "emulators/scripted_emulator.h"
#include "emulators/virtual_port.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The name of the one simulated port; Open matches it without regard to case, as openAndEnumerate
// shows.
const QString kName = QStringLiteral("sim:TEST");

TBinData bytes(const QByteArray &b)
{
    return TBinData::Init(b);
}

// Port owns the scripted camera; Camera is a non-owning pointer kept for scripting and checks.
struct TSimFixture {
    TScriptedEmulator *Camera;
    TVirtualSerialPort Port;

    TSimFixture() : TSimFixture(std::make_unique<TScriptedEmulator>()) {}
    // Members initialise in declaration order, Camera before Port, so get() runs before the
    // pointer is moved away.
    explicit TSimFixture(std::unique_ptr<TScriptedEmulator> camera)
        : Camera(camera.get()), Port(std::move(camera), kName)
    {
        // Every fixture answers Q with 12345 and R with abc.
        Camera->On("Q", "12345");
        Camera->On("R", "abc");
    }
    bool Start(TPortConfig Config = {9600, TSerialPortParity::None})
    {
        return Port.Open(kName) && Port.Configure(Config);
    }
};

} // namespace

class TstVirtualPort : public QObject {
    Q_OBJECT

private slots:
    void openAndEnumerate();
    void answersAndEarlyStop();
    void thinkingTimeIsHonoured();
    void quietLineEndsReads();
    void faults_data();
    void faults();
    void cutFiresOnce();
    void disconnectKillsTheLine();
    void wireTimingPacesBytes_data();
    void wireTimingPacesBytes();
    void emulatorSeesLineSettings();
    void traceRecordsTraffic();
};

void TstVirtualPort::openAndEnumerate()
{
    TSimFixture f;
    QStringList ports;
    // Enumerate and Find both report just the one simulated port.
    QVERIFY(f.Port.Enumerate(ports));
    QCOMPARE(ports, QStringList{kName});
    QString found;
    QVERIFY(f.Port.Find(found));
    QCOMPARE(found, kName);

    // Configure and SendCommand fail before Open, an unknown name is refused, and a parity outside
    // the enum is refused even on an open port.
    QVERIFY(!f.Port.Configure({9600, TSerialPortParity::None}));
    QVERIFY(!f.Port.Open(QStringLiteral("sim:OTHER")));
    QVERIFY(!f.Port.SendCommand(bytes("Q")));
    QVERIFY(f.Port.Open(QStringLiteral("SIM:test")));
    QVERIFY(!f.Port.Configure({9600, TSerialPortParity(9)}));
    QVERIFY(f.Port.Close());
    QVERIFY(!f.Port.Close());
}

void TstVirtualPort::answersAndEarlyStop()
{
    TSimFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(bytes("Q")));
    // An expected length of 2 stops the read early, and the other three bytes wait for the next
    // read.
    QCOMPARE(f.Port.ReadResponse(50, 2).toByteArray(), QByteArray("12"));
    QCOMPARE(f.Port.ReadResponse(50, 0).toByteArray(), QByteArray("345"));
    // Received holds every byte the camera was sent.
    QCOMPARE(f.Camera->Received(), QByteArray("Q"));
}

void TstVirtualPort::thinkingTimeIsHonoured()
{
    TSimFixture f;
    // The third argument is thinking time: the answer comes 600 ms after the command.
    f.Camera->On("T", "late", 600);
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(bytes("T")));
    QCOMPARE(f.Port.ReadResponse(40, 0).Length(), 0); // gave up before the camera spoke
    QCOMPARE(f.Port.ReadResponse(3000, 4).toByteArray(), QByteArray("late"));
}

void TstVirtualPort::quietLineEndsReads()
{
    TSimFixture f;
    f.Camera->On("T", "late", 300);
    // In quiet-line mode a read ends when nothing is queued instead of waiting out its 60 s
    // timeout.
    f.Port.SetEndReadsWhenQuiet(true);
    QVERIFY(f.Start());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(f.Port.SendCommand(bytes("Q")));
    QCOMPARE(f.Port.ReadResponse(60000, 0).toByteArray(), QByteArray("12345"));
    QCOMPARE(f.Port.ReadResponse(60000, 10).Length(), 0); // nothing queued: silence at once
    // An answer the camera is still thinking about is waited for.
    QVERIFY(f.Port.SendCommand(bytes("T")));
    QCOMPARE(f.Port.ReadResponse(60000, 0).toByteArray(), QByteArray("late"));
    QVERIFY2(timer.elapsed() < 30000, "a read ran to its timeout");
}

void TstVirtualPort::faults_data()
{
    QTest::addColumn<bool>("silence");
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<int>("cut");
    QTest::addColumn<QByteArray>("expected");
    // CorruptChecksum makes the last byte arrive as 0xCA instead of 5; CutAfterBytes stops the
    // answer after that many bytes, with 0 sending none and -1 cutting nothing.
    QTest::newRow("none") << false << false << -1 << QByteArray("12345");
    QTest::newRow("silence") << true << false << -1 << QByteArray();
    QTest::newRow("checksum") << false << true << -1 << QByteArray("1234\xCA");
    QTest::newRow("cut after 2") << false << false << 2 << QByteArray("12");
    QTest::newRow("cut after 0") << false << false << 0 << QByteArray();
}

void TstVirtualPort::faults()
{
    QFETCH(bool, silence);
    QFETCH(bool, corrupt);
    QFETCH(int, cut);
    QFETCH(QByteArray, expected);
    TSimFixture f;
    TEmulatorFaults faults;
    faults.Silence = silence;
    faults.CorruptChecksum = corrupt;
    faults.CutAfterBytes = cut;
    f.Camera->SetFaults(faults);
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(bytes("Q")));
    QCOMPARE(f.Port.ReadResponse(60, 0).toByteArray(), expected);
}

void TstVirtualPort::cutFiresOnce()
{
    TSimFixture f;
    TEmulatorFaults faults;
    faults.CutAfterBytes = 7; // falls in the second answer
    f.Camera->SetFaults(faults);
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(bytes("Q")));
    // Bytes count across answers: five from Q and two from R make 7, where the cut falls; a later
    // Q comes back whole, so the cut fires once.
    QCOMPARE(f.Port.ReadResponse(30, 0).toByteArray(), QByteArray("12345"));
    QVERIFY(f.Port.SendCommand(bytes("R")));
    QCOMPARE(f.Port.ReadResponse(30, 0).toByteArray(), QByteArray("ab"));
    QVERIFY(f.Port.SendCommand(bytes("Q")));
    QCOMPARE(f.Port.ReadResponse(30, 0).toByteArray(), QByteArray("12345"));
}

void TstVirtualPort::disconnectKillsTheLine()
{
    TSimFixture f;
    TEmulatorFaults faults;
    // With a disconnect at 6 bytes, all of 12345 and one byte of abc get through, and then the
    // line is dead.
    faults.DisconnectAfterBytes = 6;
    f.Camera->SetFaults(faults);
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(bytes("Q")));
    QCOMPARE(f.Port.ReadResponse(30, 0).toByteArray(), QByteArray("12345"));
    QVERIFY(f.Port.SendCommand(bytes("R")));
    QCOMPARE(f.Port.ReadResponse(30, 0).toByteArray(), QByteArray("a"));
    QVERIFY(f.Camera->IsDisconnected());
    QVERIFY(!f.Port.SendCommand(bytes("Q")));
    QElapsedTimer t;
    t.start();
    QCOMPARE(f.Port.ReadResponse(5000, 0).Length(), 0);
    QVERIFY(t.elapsed() < 2500); // a dead line ends the read at once
    QVERIFY(!f.Port.Open(kName)); // the device is gone
    f.Camera->SetFaults({});      // plugged back in
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(bytes("R")));
    QCOMPARE(f.Port.ReadResponse(30, 0).toByteArray(), QByteArray("abc"));

    // A disconnect after 0 bytes fails the very next send.
    faults.DisconnectAfterBytes = 0;
    f.Camera->SetFaults(faults);
    QVERIFY(!f.Port.SendCommand(bytes("R")));
}

void TstVirtualPort::wireTimingPacesBytes_data()
{
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("bitsPerByte");
    QTest::newRow("8N1") << int(TSerialPortParity::None) << 10;
    // 8N1 is a start bit, eight data bits and a stop bit, 10 per byte; even parity adds one bit,
    // for 11.
    QTest::newRow("8E1") << int(TSerialPortParity::Even) << 11;
}

void TstVirtualPort::wireTimingPacesBytes()
{
    QFETCH(int, parity);
    QFETCH(int, bitsPerByte);
    TSimFixture f;
    const QByteArray block(96, 'x');
    f.Camera->On("B", block);
    f.Port.SetWireTiming(true);
    QVERIFY(f.Start({9600, TSerialPortParity(parity)}));
    QElapsedTimer t;
    t.start();
    QVERIFY(f.Port.SendCommand(bytes("B")));
    QCOMPARE(f.Port.ReadResponse(500, block.size()).toByteArray(), block);
    // One byte out and 96 back at 9600 baud.
    const qint64 wireMsec = (1 + block.size()) * bitsPerByte * 1000 / 9600;
    // For 8N1, 97 × 10 × 1000 / 9600 gives 101 ms by integer division (111 ms for 8E1), and one
    // millisecond of slack covers timer rounding.
    QVERIFY2(t.elapsed() >= wireMsec - 1, qPrintable(QStringLiteral("%1 < %2").arg(t.elapsed()).arg(wireMsec)));
}

void TstVirtualPort::emulatorSeesLineSettings()
{
    TSimFixture f;
    f.Camera->SetRequiredBaud(1200);
    f.Camera->On("W", "ok");
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(bytes("W")));
    QCOMPARE(f.Port.ReadResponse(20, 0).Length(), 0);
    QVERIFY(f.Port.Configure({1200, TSerialPortParity::Even}));
    // LineConfig exposes the line settings the emulator last received.
    QCOMPARE(f.Camera->LineConfig().Parity, TSerialPortParity::Even);
    QVERIFY(f.Port.SendCommand(bytes("W")));
    QCOMPARE(f.Port.ReadResponse(20, 0).toByteArray(), QByteArray("ok"));
}

void TstVirtualPort::traceRecordsTraffic()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    // The trace variable is set before the fixture is built, and the inner block closes and
    // destroys the port before the file is read.
    qputenv("HALVEX_PORT_TRACE", path.toUtf8());
    {
        TSimFixture f;
        QVERIFY(f.Start({4800, TSerialPortParity::Odd}));
        QVERIFY(f.Port.SendCommand(bytes("R")));
        QCOMPARE(f.Port.ReadResponse(30, 0).toByteArray(), QByteArray("abc"));
        f.Port.Close();
    }
    qunsetenv("HALVEX_PORT_TRACE");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList events;
    // Each event line begins with a time to the microsecond and the port name; section from field
    // 2 drops both.
    const QRegularExpression timestamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} sim:TEST "));
    for (const QString &line : lines) {
        // Lines beginning with # are skipped.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        QVERIFY2(timestamp.match(line).hasMatch(), qPrintable(line));
        events.append(line.section(QLatin1Char(' '), 2));
    }
    // Bytes are logged as hex: TX 52 is the R that was sent and RX 61 62 63 is the abc answer.
    QCOMPARE(events, (QStringList{QStringLiteral("OPEN ok"), QStringLiteral("CONF 4800 odd ok"),
                                  QStringLiteral("TX 52"), QStringLiteral("RX 61 62 63"), QStringLiteral("CLOSE")}));
}

QTEST_GUILESS_MAIN(TstVirtualPort)
#include "tst_virtual_port.moc"
