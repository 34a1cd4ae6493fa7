// halvex-camsim as a user runs it: a device path on the first line, a camera
// behind it until stopped.

#include "link/serial_port.h"
#include "support/test_env.h"

#include <QProcess>
#include <QElapsedTimer>
#include <QtTest>

namespace {

QString camsimPath()
{
    // The simulator binary is expected beside the other test binaries.
    return testBinDir() + QStringLiteral("/halvex-camsim");
}

// Starts the simulator and returns the device path it printed.
QString startCamsim(QProcess &Process, const QStringList &Arguments)
{
    Process.start(camsimPath(), Arguments);
    // On a failed start the empty result makes the caller's device check fail.
    if (!Process.waitForStarted(5000))
        return {};
    QElapsedTimer t;
    t.start();
    // Polls in 100 ms slices for up to 5 s in total until a whole line is ready; if none arrives,
    // readLine yields an empty path.
    while (!Process.canReadLine() && t.elapsed() < 5000)
        Process.waitForReadyRead(100);
    return QString::fromLocal8Bit(Process.readLine()).trimmed();
}

} // namespace

class TstCamsim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void servesUntilTerminated();
    void disconnectFaultHangsUp();
    void usageErrors_data();
    void usageErrors();
};

void TstCamsim::initTestCase()
{
    // Every other test launches this binary.
    QVERIFY2(QFile::exists(camsimPath()), "build halvex-camsim first");
}

void TstCamsim::servesUntilTerminated()
{
    QProcess camsim;
    // Lower case "echo" here and "ECHO" below both name the echo camera for the simulator.
    const QString device = startCamsim(camsim, {QStringLiteral("--camera"), QStringLiteral("echo")});
    QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(device));
    TSerialPort port;
    QVERIFY(port.Open(device));
    // The port is set to 9600 baud with even parity before any traffic.
    QVERIFY(port.Configure({9600, TSerialPortParity::Even}));
    QVERIFY(port.SendCommand(TBinData::Init(QByteArray("hi"))));
    // The echo camera answers with the same bytes it was sent.
    QCOMPARE(port.ReadResponse(500, 2).toByteArray(), QByteArray("hi"));
    port.Close();
    // On Unix terminate sends SIGTERM, and the simulator must handle it and exit normally with
    // code 0.
    camsim.terminate();
    QVERIFY(camsim.waitForFinished(5000));
    QCOMPARE(camsim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(camsim.exitCode(), 0);
}

void TstCamsim::disconnectFaultHangsUp()
{
    QProcess camsim;
    const QString device = startCamsim(camsim, {QStringLiteral("--camera"), QStringLiteral("ECHO"),
                                                QStringLiteral("--fault"), QStringLiteral("disconnect=2")});
    QVERIFY(!device.isEmpty());
    TSerialPort port;
    QVERIFY(port.Open(device));
    QVERIFY(port.SendCommand(TBinData::Init(QByteArray("abcd"))));
    // Only the first two echoed bytes arrive before the simulated hang-up.
    QCOMPARE(port.ReadResponse(300, 0).toByteArray(), QByteArray("ab"));
    // After the fault, the simulator exits on its own with code 0.
    QVERIFY(camsim.waitForFinished(5000));
    QCOMPARE(camsim.exitCode(), 0);
    // The driver sees what a pulled adapter gives: the read fails at once
    // rather than waiting out its time, and the port says why.
    QElapsedTimer waited;
    waited.start();
    // The timeout is long, so finishing well under it shows the read failed at once instead of
    // waiting.
    QCOMPARE(port.ReadResponse(20000, 10).Length(), 0);
    QVERIFY(waited.elapsed() < 10000);
    QVERIFY(port.LineLost());
    // Closing must still succeed after the line was lost.
    QVERIFY(port.Close());
}

void TstCamsim::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row expects standard error to name the missing option or the bad value.
    QTest::newRow("no camera") << QStringList{} << QStringLiteral("--camera");
    QTest::newRow("unknown camera") << QStringList{QStringLiteral("--camera"), QStringLiteral("NOPE")}
                                    << QStringLiteral("NOPE");
    QTest::newRow("unknown fault") << QStringList{QStringLiteral("--camera"), QStringLiteral("ECHO"),
                                                  QStringLiteral("--fault"), QStringLiteral("cut=x")}
                                   << QStringLiteral("cut=x");
}

void TstCamsim::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess camsim;
    camsim.start(camsimPath(), arguments);
    QVERIFY(camsim.waitForFinished(5000));
    // Usage errors exit with code 2 and print nothing on standard output.
    QCOMPARE(camsim.exitCode(), 2);
    QVERIFY(camsim.readAllStandardOutput().isEmpty());
    const QString err = QString::fromLocal8Bit(camsim.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

QTEST_GUILESS_MAIN(TstCamsim)
#include "tst_camsim.moc"
