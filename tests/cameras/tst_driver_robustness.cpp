// Every registered driver against lines that are not its camera: silent,
// babbling, cut off mid-answer. Nothing may escape as an exception, a probe
// must not mistake noise for a camera, and no half-stored film may remain.

#include "cameras/camera_class_list.h"
#include "emulators/emulator_registry.h"
#include "cameras/test_cameras.h"
#include "emulators/camera_emulator.h"
#include "emulators/virtual_port.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Silent (answers nothing), babbling (random bytes), or vanishing (random
// bytes, then every operation fails).
class TNoisePort : public TSerialPortBase {
public:
    // Silent answers no read at all. Babbling answers every read with random bytes. Vanishing
    // babbles for three reads; after that, Open, Configure, SendCommand and ReadResponse all fail,
    // while Close still succeeds.
    enum class Mode { Silent, Babbling, Vanishing };
    // The seed fixes the random byte sequence, so a failing row can be run again and fails the
    // same way.
    TNoisePort(Mode mode, quint32 seed) : FMode(mode), FRandom(seed) {}

    bool Enumerate(QStringList &Ports) override
    {
        Ports = {QStringLiteral("noise")};
        return true;
    }
    bool Open(const QString &) override { return alive(); }
    bool Configure(const TPortConfig &) override { return alive(); }
    bool Close() override { return true; }
    bool SendCommand(const TBinData &) override { return alive(); }
    // The timeout is ignored, so a silent line returns at once and does not wait out the driver's
    // read timeout.
    TBinData ReadResponse(int, int ExpectedLength) override
    {
        if (FMode == Mode::Silent || !alive())
            return TBinData();
        // Only answered reads are counted. A silent port never advances this count, and a port
        // that has already vanished stops advancing it too.
        ++FReads;
        // When the driver asks for a fixed length, it gets exactly that many bytes, so the driver
        // can only reject the answer by its content. When it asks for no fixed length, it gets 1
        // to 63 bytes, because bounded() excludes the upper limit.
        const int length = ExpectedLength > 0 ? ExpectedLength : int(FRandom.bounded(1, 64));
        QByteArray bytes(length, 0);
        for (char &b : bytes)
            b = char(FRandom.bounded(256));
        return TBinData::Init(bytes);
    }

private:
    // The check comes before the increment in ReadResponse. Reads number 0, 1 and 2 are answered,
    // and every operation after the third answered read fails.
    bool alive() const { return FMode != Mode::Vanishing || FReads < 3; }
    Mode FMode;
    QRandomGenerator FRandom;
    int FReads = 0;
};

// Films whose frame_count disagrees with their stored frames: half-written.
int inconsistentFilms(const TTestFilmDB &db)
{
    // coalesce makes a NULL frame_count count as zero. A film row with a NULL count but with
    // stored frames is therefore still reported.
    return db.count(QStringLiteral("films"),
                    QStringLiteral("coalesce(frame_count,0) <> (SELECT count(*) FROM frames WHERE film_id=films.id)"));
}

} // namespace

class TestDriverRobustness : public QObject {
    Q_OBJECT
private slots:
    void noiseIsNoCamera_data();
    void noiseIsNoCamera();
    void cutOffConversations_data();
    void cutOffConversations();
};

void TestDriverRobustness::noiseIsNoCamera_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("silent") << int(TNoisePort::Mode::Silent) << 1u;
    for (quint32 seed : {1u, 2u, 3u})
        QTest::addRow("babbling %u", seed) << int(TNoisePort::Mode::Babbling) << seed;
    QTest::newRow("vanishing") << int(TNoisePort::Mode::Vanishing) << 4u;
}

void TestDriverRobustness::noiseIsNoCamera()
{
    QFETCH(int, mode);
    QFETCH(quint32, seed);
    const TCameraClassList classes;
    for (const TCameraClass *cls : classes) {
        // Drivers that answer from files are never sent anything on the line, so noise cannot test
        // them.
        if (!cls->SupportsDirectFilmDownload())
            continue; // answers from files, not from the line
        const QString tag = cls->GetCameraTypeTag();
        TTestFilmDB db;
        TNoisePort port(TNoisePort::Mode(mode), seed);
        std::unique_ptr<TCameraBase> camera = cls->Create(&port);
        camera->SetFilmDB(db.db());
        try {
            // Whatever the noise, Probe must not report a camera. The download and the erase after
            // it must then throw nothing and store nothing, whatever they return.
            QVERIFY2(!camera->Probe(), qPrintable(tag));
            int downloaded = 0, accepted = 0;
            camera->DownloadFilmData(downloaded, accepted);
            QCOMPARE(accepted, 0);
            camera->DeleteFilmData();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(tag + QStringLiteral(": ") + QString::fromUtf8(e.what())));
        }
        // Films must be empty, not just consistent: noise must never produce a stored film.
        QVERIFY2(db.count(QStringLiteral("films")) == 0, qPrintable(tag));
    }
}

void TestDriverRobustness::cutOffConversations_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<bool>("corrupt");
    const TCameraClassList classes;
    int rows = 0;
    for (const QString &tag : halvex::EmulatorTags()) {
        const TCameraClass *cls = classes.ClassByTag(tag);
        if (!cls || !cls->SupportsDirectFilmDownload())
            continue;
        ++rows;
        // A cut at 0 drops the line before the first answer byte, so not even the probe can
        // succeed. In the checksum row, -1 leaves the line connected and only the checksums are
        // spoilt.
        for (int cutAt : {0, 1, 7, 40, 200, 1000})
            QTest::addRow("%s disconnect after %d", qPrintable(tag), cutAt) << tag << cutAt << false;
        QTest::addRow("%s wrong checksums", qPrintable(tag)) << tag << -1 << true;
    }
    // With no rows, the test would not run at all. This row's empty tag makes cutOffConversations
    // fail with a message instead.
    if (rows == 0) // a driver or its emulator left the registry
        QTest::newRow("none") << QString() << 0 << false;
}

void TestDriverRobustness::cutOffConversations()
{
    QFETCH(QString, tag);
    QFETCH(int, cutAt);
    QFETCH(bool, corrupt);
    QVERIFY2(!tag.isEmpty(), "no emulated camera has a driver");
    std::unique_ptr<TCameraEmulator> emulator = halvex::CreateEmulator(tag);
    QVERIFY(emulator);
    TEmulatorFaults faults;
    faults.DisconnectAfterBytes = cutAt;
    faults.CorruptChecksum = corrupt;
    const QString name = QStringLiteral("sim:") + tag;
    TVirtualSerialPort port(std::move(emulator), name);
    QVERIFY(port.Open(name));
    port.Emulator().SetFaults(faults);

    TTestFilmDB db;
    const TCameraClassList classes;
    std::unique_ptr<TCameraBase> camera = classes.ClassByTag(tag)->Create(&port);
    camera->SetFilmDB(db.db());
    try {
        const bool probed = camera->Probe();
        // Only a cut at 0 must stop the probe. Later cuts may fall after the probe's answers, so
        // the download is tried either way.
        if (cutAt == 0)
            QVERIFY(!probed);
        int downloaded = 0, accepted = 0;
        camera->DownloadFilmData(downloaded, accepted);
        // Every film row in the library must be one the driver reported as accepted.
        QCOMPARE(db.count(QStringLiteral("films")), accepted);
    } catch (const std::exception &e) {
        QFAIL(qPrintable(QString::fromUtf8(e.what())));
    }
    QCOMPARE(inconsistentFilms(db), 0);
}

QTEST_GUILESS_MAIN(TestDriverRobustness)
#include "tst_driver_robustness.moc"
