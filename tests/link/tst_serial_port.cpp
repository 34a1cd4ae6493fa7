// The real port against a pseudo-terminal peer that plays a scripted camera.

#include "emulators/pty_server.h"
#include "emulators/scripted_emulator.h"
#include "link/serial_port.h"

#include <QElapsedTimer>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#include <QtTest>

namespace {

// A run of n copies of byte c, used to build burst answers.
QByteArray run(char c, int n)
{
    return QByteArray(n, c);
}

// A scripted camera served on a fresh pseudo-terminal, and our port on it.
struct TPtyFixture {
    // Non-owning pointer to the emulator; ownership is handed to Server in the constructor, and
    // the pointer keeps the scripted camera reachable afterwards.
    TScriptedEmulator *Camera = nullptr;
    std::unique_ptr<TPtyServer> Server;
    TSerialPort Port;

    // The script and the faults are applied to the camera before it is moved into the server.
    explicit TPtyFixture(const std::function<void(TScriptedEmulator &)> &Script = {},
                         const TEmulatorFaults &Faults = {})
    {
        auto camera = std::make_unique<TScriptedEmulator>();
        Camera = camera.get();
        if (Script)
            Script(*camera);
        camera->SetFaults(Faults);
        Server = std::make_unique<TPtyServer>(std::move(camera));
    }
    // Starts the pseudo-terminal, opens our port on its device path and sets 9600 baud without
    // parity, stopping at the first step that fails.
    bool Start()
    {
        return Server->Start() && Port.Open(Server->DevicePath()) && Port.Configure({9600, TSerialPortParity::None});
    }
};

} // namespace

class TstSerialPort : public QObject {
    Q_OBJECT

private slots:
    void closedPortRefusesEverything();
    void openUnknownDeviceFails();
    void portWithoutPermissionNamesTheGroup();
    void expectedLengthStopsEarly();
    void inactivityTimeoutSpansBursts();
    void zeroTimeoutReadsOnlyWhatIsWaiting();
    void parityOnPseudoTerminal_data();
    void parityOnPseudoTerminal();
    void baudRateReachesTheCamera();
    void openPurgesStaleBytes();
    void hangUpFailsTheConversation();
    void conversationsOnDifferentThreads();
    void delayMsecIsNeverShort_data();
    void delayMsecIsNeverShort();
};

void TstSerialPort::closedPortRefusesEverything()
{
    TSerialPort port;
    // On a port that was never opened, every operation reports failure instead of raising.
    QVERIFY(!port.Configure({9600, TSerialPortParity::None}));
    QVERIFY(!port.SendCommand(TBinData::Init(QByteArray("x"))));
    QVERIFY(!port.Close());
    QElapsedTimer t;
    t.start();
    QCOMPARE(port.ReadResponse(1000, 0).Length(), 0);
    QVERIFY(t.elapsed() < 500); // returns at once, no waiting for the timeout

    TPtyFixture f;
    QVERIFY(f.Start());
    // Close succeeds once; after it, a second Close and a Configure fail as on a never-opened
    // port.
    QVERIFY(f.Port.Close());
    QVERIFY(!f.Port.Close());
    QVERIFY(!f.Port.Configure({9600, TSerialPortParity::None}));
}

void TstSerialPort::openUnknownDeviceFails()
{
    TSerialPort port;
    QVERIFY(!port.Open(QStringLiteral("/dev/halvex-no-such-port")));
    QVERIFY(!port.IsOpen());
    QVERIFY(port.OpenFailureMessage().isEmpty()); // nothing the user could fix by permission
}

void TstSerialPort::portWithoutPermissionNamesTheGroup()
{
    // PortPermissionMessage only builds text, so its opening sentence is checked on every
    // platform.
    const QString text = PortPermissionMessage(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("uucp"));
    QVERIFY(text.startsWith(QStringLiteral("Cannot open the camera adapter at /dev/ttyUSB0: permission denied.")));
#ifdef Q_OS_LINUX
    QVERIFY(text.contains(QStringLiteral("\"uucp\"")));
    // With no group given, the text names dialout instead.
    QVERIFY(PortPermissionMessage(QStringLiteral("/dev/ttyUSB0"), {}).contains(QStringLiteral("dialout")));
    // Root ignores file permissions, so the failing open below could not be provoked.
    if (::geteuid() == 0)
        QSKIP("root opens any device");
    TPtyFixture f;
    QVERIFY(f.Server->Start());
    // Clearing every permission bit on the pseudo-terminal device makes our open fail for
    // permission; the message must then name the device and its owning group.
    QVERIFY(QFile::setPermissions(f.Server->DevicePath(), {}));
    TSerialPort port;
    QVERIFY(!port.Open(f.Server->DevicePath()));
    const QString message = port.OpenFailureMessage();
    QVERIFY2(message.contains(f.Server->DevicePath()), qPrintable(message));
    QVERIFY2(message.contains(QFileInfo(f.Server->DevicePath()).group()), qPrintable(message));
    // The permission is the reason, not a missing device: a later open that
    // fails for another reason does not keep the old text.
    QVERIFY(!port.Open(QStringLiteral("/dev/halvex-no-such-port")));
    QVERIFY(port.OpenFailureMessage().isEmpty());
#endif
}

void TstSerialPort::expectedLengthStopsEarly()
{
    TPtyFixture f([](TScriptedEmulator &c) {
        // Ten a bytes at once, then ten b bytes 100 ms later.
        c.On("Q", {{0, run('a', 10)}, {100, run('b', 10)}});
    });
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("Q"))));
    QElapsedTimer t;
    t.start();
    // The read returns as soon as the expected five bytes are in, and the answer's cursor is at 0,
    // ready for reading.
    const TBinData answer = f.Port.ReadResponse(2000, 5);
    QCOMPARE(answer.toByteArray(), run('a', 5));
    QCOMPARE(answer.Position(), 0);
    QVERIFY2(t.elapsed() < 1500, "must not wait for the inactivity timeout");
    // The rest is still on the line for the next read.
    QCOMPARE(f.Port.ReadResponse(300, 0).toByteArray(), run('a', 5) + run('b', 10));
}

void TstSerialPort::inactivityTimeoutSpansBursts()
{
    TPtyFixture f([](TScriptedEmulator &c) {
        c.On("Q", {{0, run('a', 20)}, {50, run('b', 20)}});
    });
    QVERIFY(f.Start());
    QElapsedTimer t;
    t.start();
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("Q"))));
    // With expected length 0 the read ends only after the line has stayed quiet for the whole 200
    // ms; the second burst restarts that wait, so both bursts land in one answer.
    const TBinData answer = f.Port.ReadResponse(200, 0);
    const qint64 elapsed = t.elapsed();
    QCOMPARE(answer.toByteArray(), run('a', 20) + run('b', 20));
    // 200 ms of quiet after the second burst (50 ms in); never earlier.
    QVERIFY2(elapsed >= 245, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void TstSerialPort::zeroTimeoutReadsOnlyWhatIsWaiting()
{
    TPtyFixture f([](TScriptedEmulator &c) {
        c.On("Q", {{0, "AB"}, {300, "CD"}});
    });
    QVERIFY(f.Start());
    // Before any command, a zero-timeout read returns empty without waiting.
    QCOMPARE(f.Port.ReadResponse(0, 0).Length(), 0);
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("Q"))));
    DelayMsec(100);
    // After 100 ms only the first pair is on the line; the second pair is scheduled 300 ms in, so
    // it shows only after the further 400 ms pause.
    QCOMPARE(f.Port.ReadResponse(0, 0).toByteArray(), QByteArray("AB"));
    DelayMsec(400);
    QCOMPARE(f.Port.ReadResponse(0, 0).toByteArray(), QByteArray("CD"));
}

void TstSerialPort::parityOnPseudoTerminal_data()
{
    QTest::addColumn<int>("parity");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << int(TSerialPortParity::None) << true;
    QTest::newRow("odd") << int(TSerialPortParity::Odd) << true;
    QTest::newRow("even") << int(TSerialPortParity::Even) << true;
    QTest::newRow("mark") << int(TSerialPortParity::Mark) << true;
    QTest::newRow("space") << int(TSerialPortParity::Space) << true;
    // A value outside the parity enum must be refused.
    QTest::newRow("not a parity") << 7 << false;
}

// The line discipline of a pseudo-terminal has no parity; the bytes must
// still flow when a driver asks for it (the F100 speaks even parity).
void TstSerialPort::parityOnPseudoTerminal()
{
    QFETCH(int, parity);
    QFETCH(bool, accepted);
    // The camera echoes every byte, so 01 FE come back unchanged only if the requested parity
    // leaves the data bytes intact.
    TPtyFixture f([](TScriptedEmulator &c) { c.SetEcho(true); });
    QVERIFY(f.Start());
    QVERIFY(f.Port.IsPseudoTerminal());
    QCOMPARE(f.Port.Configure({19200, TSerialPortParity(parity)}), accepted);
    if (accepted) {
        QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("\x01\xFE", 2))));
        QCOMPARE(f.Port.ReadResponse(300, 2).toByteArray(), QByteArray("\x01\xFE", 2));
    }
}

void TstSerialPort::baudRateReachesTheCamera()
{
    TPtyFixture f([](TScriptedEmulator &c) {
        // The emulator answers only when the line runs at 1200 baud, so the first command at the
        // fixture's 9600 gets no answer and the same command after Configure to 1200 gets ok.
        c.SetRequiredBaud(1200);
        c.On("W", "ok");
    });
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("W"))));
    QCOMPARE(f.Port.ReadResponse(200, 0).Length(), 0); // wrong speed: noise
    QVERIFY(f.Port.Configure({1200, TSerialPortParity::None}));
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("W"))));
    QCOMPARE(f.Port.ReadResponse(300, 2).toByteArray(), QByteArray("ok"));
}

void TstSerialPort::openPurgesStaleBytes()
{
    TPtyFixture f([](TScriptedEmulator &c) { c.SetEcho(true); });
    QVERIFY(f.Start());
    // The echo of stale sits unread on the line; reopening must discard it, so the next read sees
    // only what is sent afterwards.
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("stale"))));
    DelayMsec(150);
    QVERIFY(f.Port.Open(f.Server->DevicePath())); // closes and reopens
    QVERIFY(f.Port.Configure({9600, TSerialPortParity::None}));
    QCOMPARE(f.Port.ReadResponse(100, 0).Length(), 0);
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("new"))));
    QCOMPARE(f.Port.ReadResponse(300, 3).toByteArray(), QByteArray("new"));
}

void TstSerialPort::hangUpFailsTheConversation()
{
    TEmulatorFaults faults;
    // The emulator hangs up after three bytes of its five-byte answer.
    faults.DisconnectAfterBytes = 3;
    TPtyFixture f([](TScriptedEmulator &c) { c.On("Q", "12345"); }, faults);
    QVERIFY(f.Start());
    QVERIFY(f.Port.SendCommand(TBinData::Init(QByteArray("Q"))));
    QCOMPARE(f.Port.ReadResponse(300, 0).toByteArray(), QByteArray("123"));
    // QTRY_VERIFY polls until the server reports the hang-up.
    QTRY_VERIFY(f.Server->IsDisconnected());
    QElapsedTimer t;
    t.start();
    QCOMPARE(f.Port.ReadResponse(2000, 0).Length(), 0);
    QVERIFY2(t.elapsed() < 1500, "a dead line must end the read, not time out");
    // Sending on the dead line fails as well.
    QVERIFY(!f.Port.SendCommand(TBinData::Init(QByteArray("Q"))));
}

// The import task and the UI thread take turns with the one port object.
void TstSerialPort::conversationsOnDifferentThreads()
{
    // Any warning logged during the test makes it fail.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    TPtyFixture f([](TScriptedEmulator &c) { c.SetEcho(true); });
    QVERIFY(f.Server->Start());
    // Each turn reopens and reconfigures the port on the thread that runs it, then expects its
    // whole text echoed back.
    const auto converse = [&f](const QByteArray &Text) {
        return f.Port.Open(f.Server->DevicePath()) && f.Port.Configure({9600, TSerialPortParity::None})
               && f.Port.SendCommand(TBinData::Init(Text)) && f.Port.ReadResponse(300, int(Text.size())) == TBinData::Init(Text);
    };
    bool onTask = false;
    // Each thread is joined before the next turn, so the threads take turns and never use the port
    // at the same time.
    std::thread task([&] { onTask = converse("task"); });
    task.join();
    QVERIFY(onTask);
    QVERIFY(converse("ui"));
    std::thread second([&] { onTask = converse("again"); });
    second.join();
    QVERIFY(onTask);
}

void TstSerialPort::delayMsecIsNeverShort_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("2 ms") << 2;
    QTest::newRow("30 ms") << 30;
    QTest::newRow("300 ms") << 300;
}

void TstSerialPort::delayMsecIsNeverShort()
{
    QFETCH(int, ms);
    QElapsedTimer t;
    t.start();
    DelayMsec(ms);
    // Nanoseconds measure a 2 ms wait finer than whole milliseconds would.
    const qint64 usec = t.nsecsElapsed() / 1000;
    // DelayMsec may overshoot by up to 200 ms but must never return early.
    QVERIFY2(usec >= qint64(ms) * 1000, qPrintable(QString::number(usec)));
    QVERIFY2(usec < qint64(ms) * 1000 + 200000, qPrintable(QString::number(usec)));
}

QTEST_GUILESS_MAIN(TstSerialPort)
#include "tst_serial_port.moc"
