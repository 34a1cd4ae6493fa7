// The scan writer against the faults it must survive: TIFF tables that do
// not describe their picture soundly, scans without resolution tags, a
// scan shortened while it is written, a worker that crashes, hangs or is
// killed, sidecars that are no sidecars, and linked scans. Whatever
// happens, a scan is either its old self byte for byte or embedded whole.
#include "images/exif_embedder.h"
#include "images/image_fixtures.h"
#include "images/image_roll_files.h"
#include "images/scan_write_session.h"
#include "images/xmp_sidecar.h"
#include "support/exiftool_reader.h"
#include "support/standin_scan_writer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace halvex;
using TFault = TStandInScanWriter::TFault;

namespace {

// Returns an empty array when the file cannot be opened, so comparing a missing file with an empty
// expectation passes.
QByteArray FileBytes(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Succeeds only when the file opens and every byte is written. Truncate keeps a shorter payload
// from leaving the tail of an earlier file behind, since rows reuse the same names.
bool WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size();
}

// The title differs per call, so reading it back shows which embed reached which scan.
TEmbedSource Source(const QString &Title)
{
    TEmbedSource source;
    source.Film = {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")}};
    source.Frame = {{QStringLiteral("exif_title"), Title}, {QStringLiteral("aperture_exif"), QStringLiteral("28/10")}};
    return source;
}

// How a test TIFF's strip table is spoilt.
enum class TTable { Sound, ZeroCount, HalvedCounts, OverlappingStrips, TagInsidePicture, NoResolution };

// An uncompressed RGB TIFF of 32 x 24 pixels in three strips, built by hand
// so that its table can be spoilt the way converters and old scanners do.
QByteArray HandMadeTiff(TTable Table)
{
    using imagefixtures::AppendBlob;
    using imagefixtures::AppendLE;
    // stripBytes is 32 × 8 × 3 = 768, so the three strips of eight rows hold 2304 pixel bytes in
    // all.
    constexpr quint32 width = 32, height = 24, rows = 8, strips = 3, stripBytes = width * rows * 3;
    // The header carries a byte-order mark and then four zero bytes where the directory's position
    // goes. They are patched once that position is known, after every other blob is appended.
    QByteArray file("II*\0\0\0\0\0", 8);
    QList<quint32> offsets;
    for (quint32 s = 0; s < strips; ++s) {
        // Uninitialized is enough because the loop below sets every byte.
        QByteArray pixels(stripBytes, Qt::Uninitialized);
        // The pattern (s × 768 + i) × 7 mod 251 makes the strips differ. For example, strip 1,
        // byte 0 gives 5376 mod 251 = 105. A strip read from the wrong place therefore decodes to
        // other pixels, and the QImage comparisons can notice it.
        for (quint32 i = 0; i < stripBytes; ++i)
            pixels[i] = char((s * stripBytes + i) * 7 % 251);
        // The value AppendBlob returns is recorded as the strip's position in the offset table.
        offsets << AppendBlob(file, pixels);
    }
    // Every count starts at 768. The spoilt variants below change only the table, never the pixel
    // bytes.
    QList<quint32> counts(strips, stripBytes);
    // The middle strip claims zero bytes while its 768 bytes are still in the file.
    if (Table == TTable::ZeroCount)
        counts[1] = 0;
    // Each count becomes 384, so the table covers only half of every strip.
    if (Table == TTable::HalvedCounts)
        for (quint32 &count : counts)
            count /= 2;
    // Strip 1 then starts 384 bytes into strip 0, so the two share 384 bytes.
    if (Table == TTable::OverlappingStrips)
        offsets[1] = offsets[0] + stripBytes / 2;
    // Each table is three 4-byte little-endian values, 12 bytes, stored apart from the directory
    // that points at it.
    QByteArray offsetBytes, countBytes;
    for (quint32 s = 0; s < strips; ++s) {
        AppendLE(offsetBytes, offsets[s], 4);
        AppendLE(countBytes, counts[s], 4);
    }
    const quint32 offsetsAt = AppendBlob(file, offsetBytes);
    const quint32 countsAt = AppendBlob(file, countBytes);
    QByteArray bits;
    // Three 16-bit values of 8, one per sample of the RGB pixel.
    for (int i = 0; i < 3; ++i)
        AppendLE(bits, 8, 2);
    const quint32 bitsAt = AppendBlob(file, bits);
    QByteArray resolution;
    // The single rational 300/1 is referenced by both resolution fields added below.
    AppendLE(resolution, 300, 4);
    AppendLE(resolution, 1, 4);
    const quint32 resolutionAt = AppendBlob(file, resolution);
    // The text has 27 characters, so its count below is 28 with the terminating zero. In the
    // TagInsidePicture case those 28 bytes lie at offset 16 of the middle strip, inside its
    // pixels.
    const QByteArray description("A scanner's own description");
    // Its text lies in the middle strip: a writer that changes it in place
    // writes into the pixels.
    const quint32 descriptionAt =
        Table == TTable::TagInsidePicture ? offsets[1] + 16 : AppendBlob(file, description + '\0');
    // The directory entries are listed in ascending tag order, as TIFF readers expect.
    QList<imagefixtures::TTiffField> fields = {
        {256, 4, 1, width},
        {257, 4, 1, height},
        {258, 3, 3, bitsAt},
        {259, 3, 1, 1},
        {262, 3, 1, 2},
        {270, 2, quint32(description.size() + 1), descriptionAt},
        {273, 4, strips, offsetsAt},
        {277, 3, 1, 3},
        {278, 4, 1, rows},
        {279, 4, strips, countsAt},
        {284, 3, 1, 1},
    };
    // NoResolution drops three entries, including both that point at the resolution blob. The blob
    // stays in the file but is no longer referenced.
    if (Table != TTable::NoResolution)
        fields += {{282, 5, 1, resolutionAt}, {283, 5, 1, resolutionAt}, {296, 3, 1, 2}};
    // The directory's position goes into header bytes 4 to 7, lowest byte first. For example,
    // 0x0A3C is stored as 3C 0A 00 00.
    const quint32 ifd = imagefixtures::AppendIfd(file, fields);
    file[4] = char(ifd & 0xFF);
    file[5] = char((ifd >> 8) & 0xFF);
    file[6] = char((ifd >> 16) & 0xFF);
    file[7] = char((ifd >> 24) & 0xFF);
    return file;
}

// Hidden work files left in a folder.
QStringList HiddenFiles(const QString &Folder)
{
    // Dot-names are listed only with QDir::Hidden. QDir::System also lists FIFOs, sockets and
    // broken links, so any kind of leftover work file makes the list non-empty.
    return QDir(Folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Polls every 50 ms for at most 10 seconds and returns false if the process is still running then.
// kill with signal 0 sends nothing; it fails once no process has that pid.
bool ProcessGone(qint64 Pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (::kill(pid_t(Pid), 0) != 0)
            return true;
        // A zombie waiting for its new parent has ended too.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        // In /proc/<pid>/stat the state letter follows the parenthesised command name, so ") Z "
        // marks a zombie. A zombie still answers kill(pid, 0).
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The prolog declares UTF-16. sidecarsThatAreRead stores the text as UTF-16 with a byte-order
// mark, or rewrites the declaration to UTF-8 for its UTF-8 copy. The rating 4 and the keyword are
// read back after the embed to show they were kept.
const char kEditorSidecar[] =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\">\n"
    "   <dc:subject><rdf:Bag><rdf:li>darkroom pick</rdf:li></rdf:Bag></dc:subject>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// A sidecar holding Count keywords.
QByteArray SidecarWithKeywords(int Count)
{
    // With Count 100000 each entry takes about 30 bytes, so the sidecar is about 3 MB: large, but
    // under the 16 MB refusal size tested below.
    QByteArray xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag>";
    for (int i = 0; i < Count; ++i)
        xmp += "<rdf:li>keyword " + QByteArray::number(i) + "</rdf:li>";
    xmp += "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>";
    return xmp;
}

} // namespace

// Every test function shares one temporary folder, so helpers delete stale files first and
// hidden-file checks cover everything left by earlier tests.
class TestScanWriter : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;

    QString Path(const QString &Name) const { return FDir.filePath(Name); }

    // Deletes any earlier file of that name before writing, and returns an empty string if the
    // fixture could not be written.
    QString MakeRaw(const QString &Name)
    {
        const QString path = Path(Name);
        QFile::remove(path);
        return imagefixtures::WriteRawWithPreview(path, QSize(64, 48)) ? path : QString();
    }

private slots:
    // A missing scan writer fails the run, while a missing exiftool skips every test, because the
    // read-back checks need it.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY2(!TScanWriterClient::Locate().isEmpty(), "the scan writer is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QSKIP("exiftool is not installed");
    }

    void cleanup() { TStandInScanWriter::Uninstall(); }

    // Sound and NoResolution are left out because those tables are expected to embed.
    void damagedTiffTablesAreRefused_data()
    {
        QTest::addColumn<int>("table");
        QTest::newRow("a strip of size zero") << int(TTable::ZeroCount);
        QTest::newRow("strip sizes halved") << int(TTable::HalvedCounts);
        QTest::newRow("strips overlapping") << int(TTable::OverlappingStrips);
        QTest::newRow("a tag value inside the picture") << int(TTable::TagInsidePicture);
    }

    // Refused before anything is written: the file and its decoded pixels
    // stay as they were.
    void damagedTiffTablesAreRefused()
    {
        QFETCH(int, table);
        const QString scan = Path(QStringLiteral("damaged.tif"));
        const QByteArray original = HandMadeTiff(TTable(table));
        QVERIFY(WriteBytes(scan, original));
        // The pixels are decoded before the attempt so that the comparison after it checks the
        // picture as well as the bytes.
        const QImage before(scan);
        TEXIFEmbedder embedder;
        QVERIFY(!embedder.EmbedData(Source(QStringLiteral("Damaged")), scan));
        QCOMPARE(embedder.LastErrorMessage(),
                 QStringLiteral("The picture data of damaged.tif is damaged; Halvex leaves the file unchanged."));
        QCOMPARE(FileBytes(scan), original);
        QCOMPARE(QImage(scan), before);
        // An empty list also requires that no earlier test left a hidden file in the shared
        // folder.
        QCOMPARE(HiddenFiles(FDir.path()), QStringList());
    }

    // ImageMagick, vips and many converters write no resolution: such a
    // TIFF embeds, its pixels as they were; a JPEG gets the tags.
    void scansWithoutResolutionEmbed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("TIFF") << QStringLiteral("nores.tif");
        QTest::newRow("sound TIFF") << QStringLiteral("sound.tif");
        QTest::newRow("JPEG") << QStringLiteral("nores.jpg");
    }

    void scansWithoutResolutionEmbed()
    {
        QFETCH(QString, name);
        const QString scan = Path(name);
        // setDotsPerMeterX(0) clears the horizontal density. The JPEG row then expects 72 to be
        // read back, a resolution the embed wrote.
        if (name.endsWith(QLatin1String(".jpg"))) {
            QImage image(48, 32, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.setDotsPerMeterX(0);
            QVERIFY(image.save(scan, "JPG", 95));
        } else {
            // The sound TIFF row is a control with resolution tags, built the same way as the
            // NoResolution one.
            QVERIFY(WriteBytes(scan, HandMadeTiff(name.startsWith(QLatin1String("sound")) ? TTable::Sound
                                                                                          : TTable::NoResolution)));
        }
        const QImage before(scan);
        QVERIFY(!before.isNull());
        TEXIFEmbedder embedder;
        QVERIFY2(embedder.EmbedData(Source(QStringLiteral("Converted")), scan), qPrintable(embedder.LastErrorMessage()));
        const TExifToolTags tags = ReadTagsWithExifTool(scan);
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        QCOMPARE(tags.Num(QStringLiteral("XMP-dc:Title")), QStringLiteral("Converted"));
        QCOMPARE(QImage(scan), before);
        if (name.endsWith(QLatin1String(".jpg")))
            QCOMPARE(tags.Num(QStringLiteral("IFD0:XResolution")), QStringLiteral("72"));
    }

    // libexiv2 opens only the work copy: a scan cut short by another program
    // meanwhile is an error, never a signal, and nothing replaces it.
    void aScanShortenedMidWriteIsRefused()
    {
        // Prepare runs before the file is halved, so the session was set up on the full file and
        // then meets a shorter one, as if another program cut it.
        const QString scan = Path(QStringLiteral("shortened.tif"));
        QVERIFY(WriteBytes(scan, HandMadeTiff(TTable::Sound)));
        TScanWriteSession session;
        TScanFacts facts;
        QString error;
        QVERIFY2(session.Prepare(TScanWriteKind::Scan, scan, facts, error), qPrintable(error));
        QFile file(scan);
        QVERIFY(file.resize(file.size() / 2));
        const QByteArray shortened = FileBytes(scan);
        TScanMetadata model;
        model.Set(QStringLiteral("Exif.Image.Make"), TScanValueType::Ascii, QStringLiteral("Nikon"));
        // The error must name the visible file, start and end as shown, and must not contain the
        // '.halvex-' fragment.
        QVERIFY(!session.Write(model, error));
        QVERIFY2(error.startsWith(QLatin1String("Halvex could not write shortened.tif")), qPrintable(error));
        QVERIFY2(error.endsWith(QLatin1String("the file is unchanged.")), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String(".halvex-")));
        // The scan stays exactly as the truncation left it: it is neither replaced nor restored.
        QCOMPARE(FileBytes(scan), shortened);
        QCOMPARE(HiddenFiles(FDir.path()), QStringList());
    }

    // Crash, SIGBUS and kill share one message. Hang names the 2-second limit set below. The
    // Shorten row leaves the message empty because the test checks only the message's start.
    void aFailingWorkerCostsOneImage_data()
    {
        QTest::addColumn<TFault>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("crashes") << TFault::Crash << "The scan writer crashed while writing scan2.tif; the file is unchanged.";
        QTest::newRow("dies of SIGBUS") << TFault::Bus << "The scan writer crashed while writing scan2.tif; the file is unchanged.";
        QTest::newRow("is killed") << TFault::Kill << "The scan writer crashed while writing scan2.tif; the file is unchanged.";
        QTest::newRow("hangs") << TFault::Hang
                               << "Writing scan2.tif took longer than 2 seconds and was stopped; the file is unchanged.";
        QTest::newRow("the scan is shortened meanwhile") << TFault::Shorten << "";
    }

    // Scan 2 meets the fault; scans 1 and 3 embed with the same embedder.
    void aFailingWorkerCostsOneImage()
    {
        QFETCH(TFault, fault);
        QFETCH(QString, message);
        // Removing the folder first keeps files from a previous row out of this row's byte and
        // hidden-file checks.
        const QString folder = Path(QStringLiteral("faults"));
        QDir(folder).removeRecursively();
        QStringList scans;
        QList<QByteArray> originals;
        for (int n = 1; n <= 3; ++n) {
            scans << folder + QStringLiteral("/scan%1.%2").arg(n).arg(n == 2 ? QStringLiteral("tif") : QStringLiteral("jpg"));
            if (n == 2) {
                QDir().mkpath(folder);
                QVERIFY(WriteBytes(scans.last(), HandMadeTiff(TTable::Sound)));
            } else {
                QVERIFY(imagefixtures::WriteImage(scans.last(), QSize(48, 32)));
            }
            // The original bytes are kept so that the failed scan can be compared byte for byte
            // afterwards.
            originals << FileBytes(scans.last());
        }
        TStandInScanWriter standIn;
        standIn.Install(fault, QStringLiteral("2"));
        // One embedder runs all three scans, which shows that a failed worker does not stop it
        // embedding the scan after it.
        TEXIFEmbedder embedder(TStandInScanWriter::Program());
        embedder.SetTimeLimitMsec(2000);
        for (int i = 0; i < 3; ++i) {
            const bool written = embedder.EmbedData(Source(QStringLiteral("Frame %1").arg(i + 1)), scans.at(i));
            // Expected true for indices 0 and 2, the two JPEGs.
            QCOMPARE(written, i != 1);
            if (i != 1) {
                QCOMPARE(ReadTagsWithExifTool(scans.at(i)).Num(QStringLiteral("XMP-dc:Title")),
                         QStringLiteral("Frame %1").arg(i + 1));
                continue;
            }
            if (fault == TFault::Shorten) {
                QVERIFY2(embedder.LastErrorMessage().startsWith(QLatin1String("Halvex could not write scan2.tif")),
                         qPrintable(embedder.LastErrorMessage()));
                // Integer halving, as in the other shortening test.
                QCOMPARE(FileBytes(scans.at(i)).size(), originals.at(i).size() / 2); // as the other program left it
            } else {
                QCOMPARE(embedder.LastErrorMessage(), message);
                QCOMPARE(FileBytes(scans.at(i)), originals.at(i));
            }
        }
        if (fault == TFault::Hang) {
            // A positive pid shows that the hang really started a child. ProcessGone then gives it
            // up to 10 seconds to disappear.
            QVERIFY(standIn.HangingChild(2) > 0);
            QVERIFY2(ProcessGone(standIn.HangingChild(2)), "the worker's group was not killed");
        }
        // No work file of any scan may remain, whichever fault hit scan 2.
        QCOMPARE(HiddenFiles(folder), QStringList());
    }

    // A symlinked scan is written at its target and stays a link; a scan
    // with other hard links is refused, since the rename would split them.
    void linkedScans()
    {
        const QString folder = Path(QStringLiteral("links"));
        // Creates both links and links/store in one call.
        QDir().mkpath(folder + QStringLiteral("/store"));
        const QString target = folder + QStringLiteral("/store/scan.jpg");
        const QString link = folder + QStringLiteral("/scan.jpg");
        QVERIFY(imagefixtures::WriteImage(target, QSize(48, 32)));
        QVERIFY(QFile::link(target, link));
        TEXIFEmbedder embedder;
        QVERIFY2(embedder.EmbedData(Source(QStringLiteral("Linked")), link), qPrintable(embedder.LastErrorMessage()));
        // The link path must still be a symlink after the write, with the new title found at the
        // target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadTagsWithExifTool(target).Num(QStringLiteral("XMP-dc:Title")), QStringLiteral("Linked"));

        const QString hard = folder + QStringLiteral("/hard.jpg");
        const QString other = folder + QStringLiteral("/other-name.jpg");
        QVERIFY(imagefixtures::WriteImage(hard, QSize(48, 32)));
        // A second hard link raises the link count to 2, which the refusal is expected to leave as
        // it is.
        QCOMPARE(::link(QFile::encodeName(hard).constData(), QFile::encodeName(other).constData()), 0);
        const QByteArray before = FileBytes(hard);
        QVERIFY(!embedder.EmbedData(Source(QStringLiteral("Hard")), hard));
        QCOMPARE(embedder.LastErrorMessage(),
                 QStringLiteral("hard.jpg has other hard links; Halvex leaves it unchanged, since writing it would split them."));
        QCOMPARE(FileBytes(hard), before);
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(hard).constData(), &st), 0);
        // Still 2 after the refusal, so neither name was replaced by a fresh file.
        QCOMPARE(st.st_nlink, nlink_t(2));
        QCOMPARE(HiddenFiles(folder), QStringList());
    }

    // %1 in each message is filled with the sidecar's file name before the comparison.
    void sidecarsThatAreNoSidecarsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("FIFO") << "fifo" << "The sidecar %1 is not a regular file; Halvex leaves it unchanged.";
        QTest::newRow("link to /dev/zero") << "zero" << "The sidecar %1 is not a regular file; Halvex leaves it unchanged.";
        QTest::newRow("100 MB") << "huge"
                                << "The sidecar %1 is larger than 16 MB, too large for metadata; Halvex leaves it unchanged.";
        QTest::newRow("not XMP") << "text" << "The sidecar %1 is not XMP; Halvex leaves it unchanged.";
    }

    // The time limit of the test is a guard against hangs only.
    void sidecarsThatAreNoSidecarsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Each row gets its own raw and sidecar name, so a FIFO or link from one row cannot meet
        // another.
        const QString raw = MakeRaw(kind + QStringLiteral(".nef"));
        const QString sidecar = raw + QStringLiteral(".xmp");
        QFile::remove(sidecar);
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO for reading blocks until a writer appears, so the expected message
            // can only come from checking the file's type first.
            QCOMPARE(::mkfifo(QFile::encodeName(sidecar).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            // /dev/zero never ends when read, and the link itself must survive the refusal.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), sidecar));
        } else if (kind == QLatin1String("huge")) {
            QFile file(sidecar);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize extends the file to 104,857,600 bytes, over the 16 MB limit, without writing
            // its contents.
            QVERIFY(file.resize(100 * 1024 * 1024));
        } else {
            QVERIFY(WriteBytes(sidecar, "Notes on the roll: a windy day at the harbour.\n"));
        }
        // Only the text sidecar is compared by bytes, since reading the FIFO would block,
        // /dev/zero never ends, and the huge file is 100 MB.
        const QByteArray before = kind == QLatin1String("text") ? FileBytes(sidecar) : QByteArray();
        TEXIFEmbedder embedder;
        QVERIFY(!embedder.EmbedSidecar(Source(QStringLiteral("Sidecar")), raw, sidecar));
        QCOMPARE(embedder.LastErrorMessage(), message.arg(QFileInfo(sidecar).fileName()));
        if (kind == QLatin1String("text"))
            QCOMPARE(FileBytes(sidecar), before);
        if (kind == QLatin1String("zero"))
            QVERIFY(QFileInfo(sidecar).isSymLink());
        // The special file is removed before the hidden-file check and before any later row or
        // test lists the folder.
        QFile::remove(sidecar);
        QCOMPARE(HiddenFiles(FDir.path()), QStringList());
    }

    void sidecarsThatAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("UTF-16") << "utf16";
        QTest::newRow("symlinked") << "link";
        QTest::newRow("100,000 keywords") << "keywords";
    }

    void sidecarsThatAreRead()
    {
        QFETCH(QString, kind);
        const QString raw = MakeRaw(kind + QStringLiteral(".nef"));
        const QString sidecar = raw + QStringLiteral(".xmp");
        // written is where the content really lives. Only the symlink row points it at another
        // file.
        QString written = sidecar;
        QFile::remove(sidecar);
        if (kind == QLatin1String("utf16")) {
            const QString text = QString::fromUtf8(kEditorSidecar);
            // FF FE announces little-endian UTF-16, while utf16() gives code units in host order,
            // so the bytes match the mark on a little-endian host.
            QByteArray bytes("\xFF\xFE");
            bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            QVERIFY(WriteBytes(sidecar, bytes));
        } else if (kind == QLatin1String("link")) {
            written = Path(QStringLiteral("elsewhere/kept.xmp"));
            QDir().mkpath(QFileInfo(written).absolutePath());
            // The declaration is changed because this copy is stored as UTF-8.
            QVERIFY(WriteBytes(written, QString::fromUtf8(kEditorSidecar).replace(QLatin1String("UTF-16"), QLatin1String("UTF-8")).toUtf8()));
            QVERIFY(QFile::link(written, sidecar));
        } else {
            QVERIFY(WriteBytes(sidecar, SidecarWithKeywords(100000)));
        }
        TEXIFEmbedder embedder;
        embedder.AddKeyword(QStringLiteral("halvex"));
        QVERIFY2(embedder.EmbedSidecar(Source(QStringLiteral("Read")), raw, sidecar),
                 qPrintable(embedder.LastErrorMessage()));
        // The symlink row must still be a link after the write, and the other rows must not have
        // become links.
        QCOMPARE(QFileInfo(sidecar).isSymLink(), kind == QLatin1String("link"));
        const QStringList keywords = ReadSidecarKeywords(written);
        QVERIFY(keywords.contains(QStringLiteral("halvex")));
        if (kind == QLatin1String("keywords")) {
            // The 100000 keywords plus "halvex" make 100001. These rows have no rating or editor
            // keyword, so the checks after this are skipped.
            QCOMPARE(keywords.size(), 100001);
            return;
        }
        QVERIFY(keywords.contains(QStringLiteral("darkroom pick")));
        const TExifToolTags tags = ReadTagsWithExifTool(written);
        QCOMPARE(tags.Num(QStringLiteral("XMP-dc:Title")), QStringLiteral("Read"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-xmp:Rating")), QStringLiteral("4"));
    }

    // The model travels to the worker whole; removals and what a file held
    // before survive the trip.
    void theModelSurvivesTheWire()
    {
        // Covers a removal, a registered namespace, a language alternative with quotes and a
        // newline, a list, and a tag with an earlier value. The round trip must compare equal.
        TScanMetadata model;
        model.RegisterNamespace(QStringLiteral("AnalogExif"), QStringLiteral("http://analogexif.sourceforge.net/ns/"));
        model.Remove(QStringLiteral("Xmp.AnalogExif.Lab"));
        model.SetLangAlt(QStringLiteral("Xmp.dc.title"), QStringLiteral("lang=de \"x\"\nline"));
        model.SetList(QStringLiteral("Iptc.Application2.Keywords"), TScanValueType::IptcString, {"a", "b"});
        TScanTag tag;
        tag.Key = QStringLiteral("Exif.Image.Make");
        tag.Type = TScanValueType::Ascii;
        tag.Values = {QStringLiteral("Nikon")};
        tag.Before = QStringList{QStringLiteral("EPSON")};
        model.Append(tag);
        TScanMetadata back;
        QVERIFY(TScanMetadata::Deserialize(model.Serialize(), back));
        QCOMPARE(back, model);
        // Three bytes cut from the end must make deserialization fail rather than yield a partial
        // model.
        QVERIFY(!TScanMetadata::Deserialize(model.Serialize().chopped(3), back));
        // Four keys were changed above, and four read-back expectations are required.
        QCOMPARE(model.ExpectedReadBack().size(), 4);
    }
};

// Runs without a GUI application object; QImage decoding needs none.
QTEST_GUILESS_MAIN(TestScanWriter)
#include "tst_scan_writer.moc"
