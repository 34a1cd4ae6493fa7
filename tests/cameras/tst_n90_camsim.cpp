// The N90 family end to end through the programs: halvex-camsim serves an
// N90s on a pseudo-terminal and halvex-cli downloads from it into the
// per-user library; the in-process "sim:" port serves the demo memory.

#include "support/cli_runner.h"
#include "support/library_query.h"
#include "support/test_env.h"

#include <QProcess>
#include <QtTest>

class TstN90CamSim : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadThroughCamsim();
    void demoMemoryOnSimPort_data();
    void demoMemoryOnSimPort();
    void badFilmsSpecIsRefused();

private:
    // One column of a statement on the per-user library.
    QStringList column(const QString &SQL);
    std::unique_ptr<TestDataDir> FData;
};

void TstN90CamSim::init()
{
    FData = std::make_unique<TestDataDir>();
    // Cleared before each slot so a value inherited from the shell running the suite cannot reach
    // the programs started here.
    qunsetenv("HALVEX_ADAPTER_PORT");
}

void TstN90CamSim::cleanup()
{
    FData.reset();
}

// Reads the filmdata.db under the data directory that init created, so only what the current slot
// stored is seen.
QStringList TstN90CamSim::column(const QString &SQL)
{
    return libraryColumn(FData->path() + QStringLiteral("/filmdata.db"), SQL);
}

void TstN90CamSim::downloadThroughCamsim()
{
    // The films spec asks for three 36-frame films, film 2 marked @400; the first query below
    // expects ISO 400 for film 2 and 100 for the others.
    TCamsimProcess camera({QStringLiteral("--camera"), QStringLiteral("N90s"), QStringLiteral("--films"),
                           QStringLiteral("level=_;1:36;2:36@400;3:36")});
    // An empty device means the simulator never came up, so the CLI is not run against nothing.
    QVERIFY(!camera.Device().isEmpty());

    const TCliRun first = runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device()});
    // On failure both output streams of the CLI are printed, which is where its error text goes.
    QVERIFY2(first.Code == 0, qPrintable(first.Out + first.Err));
    QVERIFY(first.Out.contains(QStringLiteral("Camera: Nikon N90s")));
    QVERIFY(first.Out.contains(QStringLiteral("Films found: 3")));
    QVERIFY(first.Out.contains(QStringLiteral("Films stored: 3")));

    // Ordering by film_number_int keeps the list numeric; film_number itself is text.
    QCOMPARE(column(QStringLiteral("SELECT film_number || ':' || frame_count || ':' || iso || ':' || camera_type_tag "
                                   "FROM films ORDER BY film_number_int")),
             (QStringList{"1:36:100:N90s", "2:36:400:N90s", "3:36:100:N90s"}));
    // Every frame of the three films has exposure compensation, focal length and metering text, so
    // none may be NULL.
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM frames WHERE exp_comp_text IS NULL OR "
                                   "focal_length_text IS NULL OR metering_mode_text IS NULL")),
             QStringList{"0"});
    // Film 2, frame 1 is the emulator's sample record 2: 1/250 at f/4.
    QCOMPARE(column(QStringLiteral("SELECT shutter_speed_text || ' ' || aperture_text || ' ' || focal_length_text "
                                   "FROM frames JOIN films ON films.id=frames.film_id "
                                   "WHERE films.film_number='2' AND frame_number=1")),
             QStringList{"1/250 F/4 100mm"});

    // A second download from the same running simulator finds the films already in the library:
    // nothing is stored, and the frame count stays at 3 × 36 = 108.
    const TCliRun second = runCli({QStringLiteral("download"), QStringLiteral("--port"), camera.Device()});
    QVERIFY2(second.Code == 0, qPrintable(second.Out + second.Err));
    QVERIFY(second.Out.contains(QStringLiteral("Films found: 3")));
    QVERIFY(second.Out.contains(QStringLiteral("Films stored: 0")));
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM frames")), QStringList{"108"});
}

void TstN90CamSim::demoMemoryOnSimPort_data()
{
    // tag is the model written after "sim:"; name is what the CLI must print on its Camera line.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::newRow("N90s") << "N90s" << "Nikon N90s";
    QTest::newRow("N90") << "N90" << "Nikon N90";
}

void TstN90CamSim::demoMemoryOnSimPort()
{
    QFETCH(QString, tag);
    QFETCH(QString, name);
    // The copied environment carries HALVEX_SIM_WIRE_TIMING only to this run of the CLI.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HALVEX_SIM_WIRE_TIMING"), QStringLiteral("0"));
    const TCliRun r = runCli({QStringLiteral("download"), QStringLiteral("--port"), QStringLiteral("sim:") + tag}, env);
    QVERIFY2(r.Code == 0, qPrintable(r.Out + r.Err));
    QVERIFY(r.Out.contains(QStringLiteral("Camera: ") + name));
    QVERIFY(r.Out.contains(QStringLiteral("Films stored: 2")));
    // Both models serve the same demo memory: films 101 and 102 with 12 and 24 frames.
    QCOMPARE(column(QStringLiteral("SELECT film_number || ':' || frame_count FROM films ORDER BY film_number_int")),
             (QStringList{"101:12", "102:24"}));
}

void TstN90CamSim::badFilmsSpecIsRefused()
{
    // Started directly rather than through TCamsimProcess so that its exit code and standard error
    // can be read once it quits.
    QProcess camsim;
    camsim.start(testBinDir() + QStringLiteral("/halvex-camsim"),
                 {QStringLiteral("--camera"), QStringLiteral("N90"), QStringLiteral("--films"),
                  QStringLiteral("level=_;1:36;2:36;3:36")}); // more than the N90's 444 bytes
    // The simulator must quit within 20 seconds, with exit code 2 and a message naming the N90's
    // capacity.
    QVERIFY(camsim.waitForFinished(20000));
    QCOMPARE(camsim.exitCode(), 2);
    QVERIFY(QString::fromUtf8(camsim.readAllStandardError()).contains(QStringLiteral("N90 holds")));
}

QTEST_GUILESS_MAIN(TstN90CamSim)
#include "tst_n90_camsim.moc"
