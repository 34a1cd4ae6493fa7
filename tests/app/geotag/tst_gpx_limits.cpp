// A GPX file built to exhaust memory: one huge token. The file is made on
// the fly as the reader asks for it, so no 100 MB lands on the disk, and the
// peak memory of this process is what the reader needed.
#include "app/geotag/gpx_reader.h"

#include <QRegularExpression>
#include <QtTest>
#include <sys/resource.h>

namespace {

// Checks that the GPX reader refuses oversized or deeply nested input while reading only a little
// of it and keeping its memory low. THugeGpx is a sequential device that produces a head, about
// 100 MiB of a repeated fill and a tail on demand. Each row places a harmful token in the fill.
// The test then checks the error text, that the one valid point before the token was still
// delivered, how many bytes were consumed, and how much the process's peak resident memory grew
// since the test case started.
constexpr qint64 kHugeBytes = 100 * 1024 * 1024;

// Head, then Fill repeated over kHugeBytes, then Tail, produced as read.
class THugeGpx : public QIODevice {
public:
    // The device opens itself read-only, so the reader can use it as soon as it is built.
    THugeGpx(QByteArray Head, QByteArray Fill, QByteArray Tail)
        : FHead(std::move(Head)), FFill(std::move(Fill)), FTail(std::move(Tail))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // The end is reached only when every byte has been produced and QIODevice has nothing left
    // buffered.
    bool atEnd() const override { return FPos >= Size() && QIODevice::atEnd(); }
    // Counts the bytes handed out so far, which shows how far the reader got.
    qint64 Produced() const { return FPos; }

protected:
    // Fills up to Max bytes one at a time from the part that FPos falls in. Example: with a
    // 10-byte head and the fill "<a>", FPos 14 maps to fill index 4 % 3 = 1, which is 'a'. It
    // returns 0 once Size bytes have been produced.
    qint64 readData(char *Data, qint64 Max) override
    {
        qint64 n = 0;
        while (n < Max && FPos < Size()) {
            const qint64 tailStart = FHead.size() + kHugeBytes;
            if (FPos < FHead.size())
                Data[n] = FHead.at(FPos);
            else if (FPos < tailStart)
                Data[n] = FFill.at((FPos - FHead.size()) % FFill.size());
            else
                Data[n] = FTail.at(FPos - tailStart);
            ++n;
            ++FPos;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 Size() const { return FHead.size() + kHugeBytes + FTail.size(); }

    QByteArray FHead;
    QByteArray FFill;
    QByteArray FTail;
    qint64 FPos = 0;
};

// ru_maxrss is the peak resident size of the process. On Linux it is in kilobytes, and it never
// decreases.
qint64 PeakKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Holds one complete valid point before the harmful token, which is why exactly one point must
// reach the callback.
const QByteArray kStart = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                          "<trk><trkseg>\n<trkpt lat=\"50\" lon=\"8\"><time>2024-06-01T10:00:00Z</time></trkpt>\n";
const QByteArray kEnd = "</trkseg></trk></gpx>\n";

} // namespace

class TestGpxLimits : public QObject {
    Q_OBJECT
private slots:
    // Recorded once for the whole case. Because the peak never drops, every row's check covers the
    // growth of all the rows run so far.
    void initTestCase() { FStartPeakKB = PeakKB(); }

    void hugeTokenIsRefusedInLittleMemory_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("fill");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("message"); // a pattern
        QTest::newRow("attribute") << kStart + "<trkpt lat=\"50\" lon=\"8\" note=\"" << QByteArray("a")
                                   << "\"><time>2024-06-01T10:00:00Z</time></trkpt>" + kEnd
                                   << "an XML token longer than 64 KB";
        QTest::newRow("time text") << kStart + "<trkpt lat=\"50\" lon=\"8\"><time>2024" << QByteArray("1")
                                   << "</time></trkpt>" + kEnd
                                   << "unreadable time \"20241{36}\\.\\.\\.\"|an XML token longer than 64 KB";
        QTest::newRow("comment") << kStart + "<!--" << QByteArray("c") << "-->" + kEnd << "an XML token longer than 64 KB";
        // The fill "<a>" opens elements and never closes them, so depth grows without bound.
        QTest::newRow("nesting") << kStart + "<extensions>" << QByteArray("<a>") << kEnd << "elements nested deeper than 256";
    }
    void hugeTokenIsRefusedInLittleMemory()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, fill);
        QFETCH(QByteArray, tail);
        QFETCH(QString, message);
        THugeGpx file(head, fill, tail);
        qint64 points = 0;
        try {
            halvex::ReadGpxTrackPoints(file, QStringLiteral("huge.gpx"), [&](const TGpxPoint &) { ++points; });
            QFAIL("no error");
        } catch (const EGpxError &e) {
            QVERIFY2(e.message().contains(QRegularExpression(message)), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(QStringLiteral("huge.gpx is not a readable GPX file")),
                     qPrintable(e.message()));
            // The message must stay under 1024 UTF-8 bytes even though the token is huge.
            QVERIFY2(e.message().toUtf8().size() < 1024, qPrintable(e.message().left(200)));
        }
        QCOMPARE(points, qint64(1));
        // The reader stopped long before the end, and never held the token.
        QVERIFY2(file.Produced() < kHugeBytes / 100, qPrintable(QString::number(file.Produced())));
        const qint64 grownKB = PeakKB() - FStartPeakKB;
        QVERIFY2(grownKB < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KB").arg(grownKB)));
    }

private:
    qint64 FStartPeakKB = 0;
};

QTEST_GUILESS_MAIN(TestGpxLimits)
#include "tst_gpx_limits.moc"
