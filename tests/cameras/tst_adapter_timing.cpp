// Every serial driver downloads its camera's demo memory through a line that
// behaves like a USB serial adapter: answers held back and handed over in
// bursts on a 16 ms latency timer, or each burst late by up to 5 ms. The
// download is as whole as on a plain line: every film, every frame.

#include "cameras/camera_class_list.h"
#include "cameras/test_cameras.h"
#include "emulators/camera_emulator.h"
#include "emulators/emulator_registry.h"
#include "emulators/virtual_port.h"

#include <QtTest>

namespace {

struct TDownload {
    bool Result = false;
    bool Interrupted = false;
    int Downloaded = 0;
    int Accepted = 0;
    int Frames = 0;
    QString Message;
};

TDownload Download(const QString &Tag, const TAdapterTiming &Timing)
{
    TDownload d;
    TTestFilmDB db;
    const QString name = QStringLiteral("sim:") + Tag;
    TVirtualSerialPort port(halvex::CreateEmulator(Tag), name);
    port.SetAdapterTiming(Timing);
    if (!port.Open(name))
        return d;
    std::unique_ptr<TCameraBase> camera = TCameraClassList().ClassByTag(Tag)->Create(&port);
    camera->SetFilmDB(db.db());
    if (!camera->Probe())
        return d;
    d.Result = camera->DownloadFilmData(d.Downloaded, d.Accepted);
    d.Interrupted = camera->LastFilmDataDownloadInterrupted();
    d.Message = camera->TakeLastErrorMessage();
    d.Frames = db.count(QStringLiteral("frames"));
    return d;
}

} // namespace

class TestAdapterTiming : public QObject {
    Q_OBJECT
private slots:
    void downloadsWhole_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("jitter");
        const TCameraClassList classes;
        for (const QString &tag : halvex::EmulatorTags()) {
            const TCameraClass *cls = classes.ClassByTag(tag);
            if (!cls || !cls->SupportsDirectFilmDownload())
                continue;
            QTest::addRow("%s, 16 ms latency timer", qPrintable(tag)) << tag << 16 << 0;
            QTest::addRow("%s, 5 ms jitter", qPrintable(tag)) << tag << 0 << 5;
            QTest::addRow("%s, 16 ms latency timer and 5 ms jitter", qPrintable(tag)) << tag << 16 << 5;
        }
    }
    void downloadsWhole()
    {
        QFETCH(QString, tag);
        QFETCH(int, latency);
        QFETCH(int, jitter);
        const TDownload plain = Download(tag, {});
        QVERIFY2(plain.Result && !plain.Interrupted && plain.Accepted > 0, qPrintable(plain.Message));
        const TDownload bursts = Download(tag, {latency, jitter, 7});
        QVERIFY2(bursts.Result, qPrintable(bursts.Message));
        QVERIFY2(!bursts.Interrupted, qPrintable(bursts.Message));
        QCOMPARE(bursts.Downloaded, plain.Downloaded);
        QCOMPARE(bursts.Accepted, plain.Accepted);
        QCOMPARE(bursts.Frames, plain.Frames);
    }

    // The bursts themselves: bytes are held until the timer fires, and
    // a burst never overtakes the one before it.
    void burstsOnTheTimer()
    {
        TWireQueue line;
        line.SetAdapterTiming({16, 5, 3});
        line.Push(QByteArray("abc"), 1000);
        line.Push(QByteArray("d"), 17000);
        QCOMPARE(line.TakeArrived(15999), QByteArray());
        const qint64 first = line.NextArrivalUsec();
        QVERIFY(first >= 16000 && first <= 21000);
        QCOMPARE(line.TakeArrived(first), QByteArray("abc"));
        const qint64 second = line.NextArrivalUsec();
        QVERIFY(second >= qMax<qint64>(first, 32000) && second <= 37000);
        QCOMPARE(line.TakeArrived(second), QByteArray("d"));
    }
};

QTEST_GUILESS_MAIN(TestAdapterTiming)
#include "tst_adapter_timing.moc"
