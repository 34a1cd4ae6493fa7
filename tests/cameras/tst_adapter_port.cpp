// The application's port: override names, emulators by name, the registry.

#include "app/adapter_port.h"
#include "emulators/emulator_registry.h"
#include "emulators/pty_server.h"
#include "emulators/scripted_emulator.h"
#include "emulators/virtual_port.h"
#include "support/test_env.h"

#include <QSerialPortInfo>
#include <QtTest>

namespace {

// Wraps raw bytes as the TBinData that SendCommand takes.
TBinData bytes(const QByteArray &b)
{
    return TBinData::Init(b);
}

} // namespace

class TstAdapterPort : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void overrideChoosesThePort_data();
    void overrideChoosesThePort();
    void withoutOverrideOnlyFtdiPorts();
    void simPortTalksToTheEmulator();
    void simCameraKeepsItsStateAcrossOpens();
    void unknownSimCameraFailsToOpen();
    void pseudoTerminalOverride();
    void registryTagsIgnoreCase();
};

// Runs once before all tests: clears the override variable so only a test's own TEnvGuard sets it,
// and sets HALVEX_SIM_WIRE_TIMING to 0 for the whole process.
void TstAdapterPort::initTestCase()
{
    qunsetenv(TAdapterPort::EnvironmentVariable());
    qputenv("HALVEX_SIM_WIRE_TIMING", "0");
}

void TstAdapterPort::overrideChoosesThePort_data()
{
    QTest::addColumn<QByteArray>("environment"); // null: not set
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("found");          // empty: none
    // The environment override takes precedence over the configured setting even when it names an
    // absent device, in which case Find fails; a whitespace-only value counts as unset. A sim:
    // name is found only for a registered emulator, and the name comes back with the casing it was
    // given.
    QTest::newRow("setting names an emulator") << QByteArray() << QStringLiteral("sim:echo") << QStringLiteral("sim:echo");
    QTest::newRow("environment wins") << QByteArray("sim:ECHO") << QStringLiteral("/dev/halvex-none")
                                      << QStringLiteral("sim:ECHO");
    QTest::newRow("environment wins even when absent") << QByteArray("/dev/halvex-none") << QStringLiteral("sim:ECHO")
                                                       << QString();
    QTest::newRow("absent device") << QByteArray() << QStringLiteral("/dev/halvex-none") << QString();
    QTest::newRow("unknown emulator") << QByteArray() << QStringLiteral("sim:NOPE") << QString();
    QTest::newRow("blank environment ignored") << QByteArray("  ") << QStringLiteral("sim:ECHO")
                                               << QStringLiteral("sim:ECHO");
}

void TstAdapterPort::overrideChoosesThePort()
{
    QFETCH(QByteArray, environment);
    QFETCH(QString, setting);
    QFETCH(QString, found);
    TEnvGuard env(TAdapterPort::EnvironmentVariable(), environment);
    TAdapterPort port;
    port.SetConfiguredPort(setting);
    // Seeded with a non-empty value so the check proves Find overwrites the name, leaving it empty
    // when nothing is found.
    QString name = QStringLiteral("stale");
    QCOMPARE(port.Find(name), !found.isEmpty());
    QCOMPARE(name, found);
}

void TstAdapterPort::withoutOverrideOnlyFtdiPorts()
{
    TAdapterPort port;
    QStringList ports;
    // With no override, Enumerate lists exactly the ports whose vendor id is 0x0403, in
    // availablePorts order, and returns whether there was any; sim: names never appear.
    const bool any = port.Enumerate(ports);
    QStringList ftdi;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (info.hasVendorIdentifier() && info.vendorIdentifier() == 0x0403)
            ftdi.append(info.portName());
    QCOMPARE(ports, ftdi);
    QCOMPARE(any, !ftdi.isEmpty());
}

void TstAdapterPort::simPortTalksToTheEmulator()
{
    TAdapterPort port;
    // Before Open, Configure fails and a read returns nothing; after Close, a second Close reports
    // false.
    QVERIFY(!port.Configure({9600, TSerialPortParity::None}));
    QCOMPARE(port.ReadResponse(10, 0).Length(), 0);
    QVERIFY(port.Open(QStringLiteral("sim:ECHO")));
    QVERIFY(port.Configure({9600, TSerialPortParity::Even}));
    QVERIFY(port.SendCommand(bytes("\x10\x20")));
    QCOMPARE(port.ReadResponse(50, 0).toByteArray(), QByteArray("\x10\x20"));
    QVERIFY(port.Close());
    QVERIFY(!port.Close());
}

void TstAdapterPort::simCameraKeepsItsStateAcrossOpens()
{
    // The factory runs for each fresh emulator; the scripted reply lets the test later read what
    // that emulator received.
    halvex::RegisterEmulator(QStringLiteral("COUNTER"), [](const QString &) {
        auto camera = std::make_unique<TScriptedEmulator>();
        camera->On("?", "!");
        return camera;
    });
    TAdapterPort port;
    QVERIFY(port.Open(QStringLiteral("sim:COUNTER")));
    TVirtualSerialPort *first = port.SimulatedPort();
    QVERIFY(port.SendCommand(bytes("?")));
    // Reopening the same tag in another case keeps the open virtual port and its emulator, so
    // bytes received before the reopen are still there; opening a different tag and coming back
    // builds a new emulator with an empty history.
    QVERIFY(port.Open(QStringLiteral("sim:counter"))); // reopen: same camera
    QCOMPARE(port.SimulatedPort(), first);
    QCOMPARE(static_cast<TScriptedEmulator &>(first->Emulator()).Received(), QByteArray("?"));
    QVERIFY(port.Open(QStringLiteral("sim:ECHO"))); // another camera
    QCOMPARE(port.SimulatedPort()->Name(), QStringLiteral("sim:ECHO"));
    QVERIFY(port.Open(QStringLiteral("sim:COUNTER"))); // a fresh one again
    QCOMPARE(static_cast<TScriptedEmulator &>(port.SimulatedPort()->Emulator()).Received(), QByteArray());
}

void TstAdapterPort::unknownSimCameraFailsToOpen()
{
    TAdapterPort port;
    QVERIFY(port.Open(QStringLiteral("sim:ECHO")));
    // A failed Open does not fall back to the earlier ECHO port: afterwards the port is closed, so
    // sending and configuring fail.
    QVERIFY(!port.Open(QStringLiteral("sim:NOPE")));
    QVERIFY(!port.SendCommand(bytes("x")));
    QVERIFY(!port.Configure({9600, TSerialPortParity::None}));
}

// A pseudo-terminal named as the adapter goes through the real port.
void TstAdapterPort::pseudoTerminalOverride()
{
    TPtyServer server(halvex::CreateEmulator(QStringLiteral("ECHO")));
    QVERIFY2(server.Start(), qPrintable(server.ErrorText()));
    TEnvGuard env(TAdapterPort::EnvironmentVariable(), server.DevicePath().toUtf8());
    TAdapterPort port;
    QString name;
    QVERIFY(port.Find(name));
    QCOMPARE(name, server.DevicePath());
    QVERIFY(port.Open(name));
    // A device path opens a real serial port, so there is no simulated port.
    QCOMPARE(port.SimulatedPort(), nullptr);
    QVERIFY(port.Configure({9600, TSerialPortParity::Even}));
    QVERIFY(port.SendCommand(bytes("ping")));
    QCOMPARE(port.ReadResponse(300, 4).toByteArray(), QByteArray("ping"));
}

void TstAdapterPort::registryTagsIgnoreCase()
{
    // Lookup ignores case but needs the whole tag: ECH does not match ECHO, and an empty tag
    // matches nothing.
    QVERIFY(halvex::EmulatorTags().contains(QStringLiteral("ECHO")));
    QVERIFY(halvex::CreateEmulator(QStringLiteral("eChO")) != nullptr);
    QVERIFY(halvex::CreateEmulator(QStringLiteral("ECH")) == nullptr);
    QVERIFY(!halvex::HasEmulator(QString()));
    // Registering a tag again replaces it instead of adding a second entry.
    const int before = int(halvex::EmulatorTags().size());
    // The registry is shared by the whole process, so the count taken above already includes
    // COUNTER from an earlier test; the two registrations differ only in case, so the list grows
    // by one and the later factory is used.
    halvex::RegisterEmulator(QStringLiteral("REPLACED"), [](const QString &) { return nullptr; });
    halvex::RegisterEmulator(QStringLiteral("replaced"), [](const QString &spec) {
        if (spec == QLatin1String("bad"))
            throw EEmulatorSpec(QStringLiteral("bad films"));
        return std::make_unique<TScriptedEmulator>();
    });
    QCOMPARE(int(halvex::EmulatorTags().size()), before + 1);
    QVERIFY(halvex::CreateEmulator(QStringLiteral("REPLACED")) != nullptr);
    // An EEmulatorSpec thrown by a factory reaches the caller of CreateEmulator.
    QVERIFY_THROWS_EXCEPTION(EEmulatorSpec, halvex::CreateEmulator(QStringLiteral("REPLACED"), QStringLiteral("bad")));
}

QTEST_GUILESS_MAIN(TstAdapterPort)
#include "tst_adapter_port.moc"
