// The thumbnail and preview cache: layout, fitting, EXIF thumbnails and
// orientation, the two-stage preview, deletion and the orientation writer.
#include "image_fixtures.h"

#include "images/embedded_preview.h"
#include "images/exif_metadata.h"
#include "images/image_manager.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

using namespace imagefixtures;

namespace {

QSize CachedSize(const QString &file) { return QImageReader(file).size(); }

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestImageManager : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FImages = std::make_unique<QTemporaryDir>();
        FManager = std::make_unique<TImageManager>();
    }
    void cleanup()
    {
        FManager.reset();
        FImages.reset();
        FData.reset();
    }

    // Checks that the cache root lies in the test data directory and that the hash-named bucket
    // folders exist. The hash is the uppercase hex SHA-1 of the UTF-8 path text. Both cache files
    // go into the bucket named by the hash's first character: the thumbnail with "_thumb.jpg" and
    // the preview with plain ".jpg".
    void cacheLayout()
    {
        const QString root = FData->path() + QStringLiteral("/Thumbnails/");
        QCOMPARE(FManager->CacheDir(), root);
        // The four samples are the two ends of the digit range and the two ends of the letter
        // range. An uppercase hex hash can start with only one of these 16 characters.
        for (const char *digit : {"0", "9", "A", "F"})
            QVERIFY2(QFileInfo(root + QLatin1String(digit)).isDir(), digit);

        const QString path = QStringLiteral("/scans/roll 1/scan01.tif");
        const QString hash = FManager->GetPathHash(path);
        QCOMPARE(hash, QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1)
                                               .toHex()
                                               .toUpper()));
        // For a hash starting with 'C', the thumbnail is root + "C/" + hash + "_thumb.jpg". The
        // preview differs only in its suffix.
        QCOMPARE(FManager->GetThumbnailCacheFile(path), root + hash.at(0) + '/' + hash + QStringLiteral("_thumb.jpg"));
        QCOMPARE(FManager->GetPreviewCacheFile(path), root + hash.at(0) + '/' + hash + QStringLiteral(".jpg"));
        // Another path text for the same file is another entry.
        QVERIFY(FManager->GetPathHash(QStringLiteral("/scans/roll 1/SCAN01.tif")) != hash);
    }

    // Removes the cache root that init's manager made and puts an ordinary file in its place. The
    // next manager's constructor must then fail to create the folder and throw EImageManager with
    // this exact message.
    void cacheRootNotCreatable()
    {
        QVERIFY(QDir(FManager->CacheDir()).removeRecursively());
        // The manager from init is dropped first, so that only the one built inside the try block
        // meets the blocking file.
        FManager.reset();
        QFile blocker(FData->path() + QStringLiteral("/Thumbnails"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
        blocker.close();
        try {
            TImageManager manager;
            // Reached only if the constructor returns normally instead of throwing.
            QFAIL("no error");
        } catch (const EImageManager &error) {
            QCOMPARE(error.message(), QStringLiteral("Cannot create thumbnail directory."));
        }
    }

    // The 640x480 box is the thumbnail size and 2880x2160 the preview size. Each source is scaled
    // by the smaller of the two width and height ratios. For example, 6000x4000 into 640x480 gives
    // min(0.1067, 0.12), so 640 by 426.67, rounded to 427. The 9000x1000 panorama gives 640/9000,
    // so a height of 71.1, rounded to 71. Sources already inside the box keep their size.
    void fitToBox_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("landscape") << QSize(6000, 4000) << QSize(640, 427) << QSize(2880, 1920);
        QTest::newRow("portrait") << QSize(4000, 6000) << QSize(320, 480) << QSize(1440, 2160);
        QTest::newRow("small, never enlarged") << QSize(500, 300) << QSize(500, 300) << QSize(500, 300);
        QTest::newRow("exactly the box") << QSize(640, 480) << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("wide panorama") << QSize(9000, 1000) << QSize(640, 71) << QSize(2880, 320);
    }
    void fitToBox()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, preview);
        QCOMPARE(TImageManager::FitToBox(source, QSize(640, 480)), thumbnail);
        QCOMPARE(TImageManager::FitToBox(source, QSize(2880, 2160)), preview);
    }

    // The rows show what NormalizeAngle does: -90 becomes 270, 450 becomes 90 and -720 becomes 0,
    // while 360 is kept as 360. AngleToEXIFOrientation works from the normalized angle. So -90
    // gives 8 and 450 gives 6, and every angle other than 90, 180 or 270 (including 45 and 360)
    // gives 1.
    void angles_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("normalized");
        QTest::addColumn<int>("orientation");
        QTest::newRow("-90") << -90 << 270 << 8;
        QTest::newRow("450") << 450 << 90 << 6;
        QTest::newRow("360 stays") << 360 << 360 << 1;
        QTest::newRow("180") << 180 << 180 << 3;
        QTest::newRow("-720") << -720 << 0 << 1;
        QTest::newRow("45") << 45 << 45 << 1;
    }
    void angles()
    {
        QFETCH(int, value);
        QFETCH(int, normalized);
        QFETCH(int, orientation);
        QCOMPARE(TImageManager::NormalizeAngle(value), normalized);
        QCOMPARE(TImageManager::AngleToEXIFOrientation(value), orientation);
        // Only orientations 3, 6 and 8 map back to a turn. The mirrored values 2, 4, 5 and 7 and
        // the untagged 0 all give 0 degrees.
        const QMap<int, int> toAngle{{1, 0}, {2, 0}, {3, 180}, {4, 0}, {5, 0}, {6, 90}, {7, 0}, {8, 270}, {0, 0}};
        for (auto it = toAngle.begin(); it != toAngle.end(); ++it)
            QCOMPARE(TImageManager::EXIFOrientationToAngle(it.key()), it.value());
    }

    // Decoding scales to the box, for both formats, without enlarging.
    void decodedSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("preview");
        // The preview box here is 750x750. So 1500x1000 scales by 0.5 to 750x500, and its
        // thumbnail by 640/1500 to 640x427. The names "b.TIF" and "c.tiff" cover an uppercase
        // extension and the four-letter spelling.
        QTest::newRow("JPEG landscape") << "a.jpg" << QSize(1500, 1000) << QSize(640, 427) << QSize(750, 500);
        QTest::newRow("TIFF portrait") << "b.TIF" << QSize(1000, 1500) << QSize(320, 480) << QSize(500, 750);
        QTest::newRow("small TIFF") << "c.tiff" << QSize(500, 300) << QSize(500, 300) << QSize(500, 300);
    }
    void decodedSizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, source);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, preview);
        // Both limits are set before any request, so the preview built below uses the 750 box.
        FManager->PreviewMaxWidth = 750; // a small box keeps the test files small
        FManager->PreviewMaxHeight = 750;
        const QString path = ImagePath(name);
        QVERIFY(WriteImage(path, source));
        const QImage thumb = FManager->LoadThumbnail(path);
        QCOMPARE(thumb.size(), thumbnail);
        // The mark near the top left, and its absence at the bottom right, show that the decoded
        // thumbnail was neither turned nor flipped.
        QVERIFY(IsReddish(ColourAt(thumb, 0.1, 0.1)));
        QVERIFY(!IsReddish(ColourAt(thumb, 0.9, 0.9)));
        // isThumbnail is an output of EnsurePreview. Starting it at true means the check below
        // proves the call set it to false.
        bool isThumbnail = true;
        const QString previewFile = FManager->EnsurePreview(path, true, isThumbnail);
        QVERIFY(!isThumbnail);
        QCOMPARE(previewFile, FManager->GetPreviewCacheFile(path));
        QCOMPARE(CachedSize(previewFile), preview);
        // The bucket must hold only the thumbnail and the preview, so no temporary file from
        // either build may remain.
        QVERIFY(QDir(QFileInfo(previewFile).absolutePath()).entryList(QDir::Files).size() == 2); // no leftovers
    }

    // Orientation 6 turns the cached copies a quarter clockwise; mirrored
    // orientations are shown as decoded.
    void orientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("redX");
        QTest::newRow("6") << 6 << QSize(400, 600) << 0.75;
        QTest::newRow("2") << 2 << QSize(600, 400) << 0.25;
        QTest::newRow("3") << 3 << QSize(600, 400) << 0.75;
        QTest::newRow("none") << 0 << QSize(600, 400) << 0.25;
    }
    // From a 600x400 source, orientation 6 gives 400x600 with the mark moved from x 0.25 to x
    // 0.75. Orientation 3 keeps the size but moves the mark to the lower right. Mirrored
    // orientation 2 and an untagged file keep the decoded layout.
    void orientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(double, redX);
        const QString path = ImagePath(QStringLiteral("o.jpg"));
        QVERIFY(WriteImage(path, QSize(600, 400)));
        // Row 0 writes no tag at all. GetImageRotation must then report 0, the same value
        // EXIFOrientationToAngle gives for 0.
        if (orientation)
            SetOrientation(path, orientation);
        QCOMPARE(FManager->GetImageRotation(path), TImageManager::EXIFOrientationToAngle(orientation));
        const QImage thumb = FManager->LoadThumbnail(path);
        QCOMPARE(thumb.size(), size);
        // Only the half turn moves the mark into the lower half of the picture.
        const double redY = orientation == 3 ? 0.75 : 0.25;
        QVERIFY(IsReddish(ColourAt(thumb, redX, redY)));
        bool isThumbnail = false;
        // The preview is checked by loading the cache file whose path EnsurePreview returns.
        const QImage preview(FManager->EnsurePreview(path, true, isThumbnail));
        QCOMPARE(preview.size(), size);
        QVERIFY(IsReddish(ColourAt(preview, redX, redY)));
    }

    // A scanner's embedded thumbnail is used at its own size, turned by the
    // image's orientation.
    void embeddedThumbnail()
    {
        // The embedded 160x120 image carries a green mark, while the main image carries the usual
        // red one. A green result therefore proves the embedded image was used. Its size is kept,
        // not fitted to the 640x480 box, and orientation 6 turns it to 120x160.
        const QString path = ImagePath(QStringLiteral("e.jpg"));
        QVERIFY(WriteImage(path, QSize(1200, 800)));
        SetEmbeddedThumbnail(path, MarkedImage(QSize(160, 120), Qt::green));
        SetOrientation(path, 6);
        const QImage thumb = FManager->LoadThumbnail(path);
        QCOMPARE(thumb.size(), QSize(120, 160));
        // A clockwise quarter turn moves a top-left mark to the top right, which is why the sample
        // point is (0.75, 0.2).
        const QColor corner = ColourAt(thumb, 0.75, 0.2);
        QVERIFY2(corner.green() > 160 && corner.red() < 100, qPrintable(corner.name()));
    }

    // Camera files are shown from the largest preview they carry (a raw
    // file's own first image is a tiny green one); a DNG without a preview
    // from its pixels.
    void cameraFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("thumbSize");
        QTest::addColumn<QSize>("previewSize");
        QTest::addColumn<double>("redX");
        // The 800x600 preview fits the thumbnail box at exactly 0.8, which gives 640x480. It
        // already fits the preview box, so it is kept whole.
        QTest::newRow("raw") << "r.nef" << 0 << QSize(640, 480) << QSize(800, 600) << 0.25;
        // The largest preview is listed in the middle, so neither taking the first nor taking the
        // last preview would pass.
        QTest::newRow("raw, the largest of three previews") << "three.rw2" << 0 << QSize(640, 480) << QSize(800, 600)
                                                           << 0.25;
        QTest::newRow("raw turned, upper-case name") << "R.CR2" << 6 << QSize(480, 640) << QSize(600, 800) << 0.75;
        // With no preview inside, the 300x200 pixels are decoded directly. They are smaller than
        // both boxes, so both sizes stay 300x200.
        QTest::newRow("DNG without a preview") << "d.dng" << 0 << QSize(300, 200) << QSize(300, 200) << 0.25;
        QTest::newRow("camera DNG, its JPEG preview in strips") << "c.dng" << 0 << QSize(640, 480) << QSize(800, 600)
                                                                << 0.25;
    }
    void cameraFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, orientation);
        QFETCH(QSize, thumbSize);
        QFETCH(QSize, previewSize);
        QFETCH(double, redX);
        const QString path = ImagePath(name);
        // The file name selects which fixture writer builds the test file. The "c.dng" case is
        // checked before the general ".dng" case because both names end in ".dng".
        if (name == QLatin1String("c.dng"))
            QVERIFY(WriteDngWithPreview(path, QSize(800, 600)));
        else if (name.endsWith(QLatin1String(".dng")))
            QVERIFY(WriteDng(path, QSize(300, 200)));
        else if (name.startsWith(QLatin1String("three")))
            QVERIFY(WriteRawWithPreviews(path, {QSize(160, 120), QSize(800, 600), QSize(640, 480)}));
        else
            QVERIFY(WriteRawWithPreview(path, QSize(800, 600), orientation));
        const QImage thumb = FManager->LoadThumbnail(path);
        QCOMPARE(thumb.size(), thumbSize);
        QVERIFY2(IsReddish(ColourAt(thumb, redX, 0.25)), qPrintable(ColourAt(thumb, redX, 0.25).name()));
        bool isThumbnail = true;
        const QImage preview(FManager->EnsurePreview(path, true, isThumbnail));
        QVERIFY(!isThumbnail);
        QCOMPARE(preview.size(), previewSize);
        QVERIFY(IsReddish(ColourAt(preview, redX, 0.25)));
        // The preview comes as the JPEG itself, which decodes scaled, never
        // as the TIFF libexiv2 wraps around a DNG's strips.
        if (name != QLatin1String("d.dng")) {
            QString error;
            // The format is sniffed from the returned bytes in memory, not from any file name. The
            // error string is an output that this check does not use.
            QByteArray bytes = halvex::ReadLargestPreview(path, error);
            QBuffer buffer(&bytes);
            QCOMPARE(QImageReader(&buffer).format(), QByteArray("jpeg"));
        }
    }

    // A raw file without a preview cannot be shown (no raw decoding), and
    // the message says why; turning never writes into a raw file.
    void rawFileLimits()
    {
        // The file has a raw extension but holds a plain TIFF with no smaller preview inside, so
        // it must be refused rather than decoded.
        const QString plain = ImagePath(QStringLiteral("plain.arw")); // a TIFF: only a full-size image
        QVERIFY(MarkedImage(QSize(40, 30)).save(plain, "TIFF"));
        const QString unknown = ImagePath(QStringLiteral("unknown.orf"));
        QFile file(unknown);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a raw format libexiv2 does not know");
        file.close();
        // Each case pairs a file with the text its error message must contain, after the fixed
        // prefix that names the file.
        for (const auto &[path, cause] : {std::pair{plain, QStringLiteral("it holds no preview image.")},
                                          std::pair{unknown, QStringLiteral("unknown image type")}}) {
            try {
                FManager->LoadThumbnail(path);
                QFAIL("a raw file without a preview was shown");
            } catch (const EImageDecode &error) {
                QVERIFY2(error.message().startsWith(QStringLiteral("Cannot read the image \"%1\": ").arg(path))
                             && error.message().contains(cause),
                         qPrintable(error.message()));
            }
        }

        const QString raw = ImagePath(QStringLiteral("turn.nef"));
        // A valid raw file with a preview is used here, so the refusal below comes from the file
        // being raw, not from an unreadable file.
        QVERIFY(WriteRawWithPreview(raw, QSize(64, 48)));
        const QByteArray before = FileBytes(raw);
        QVERIFY_THROWS_EXCEPTION(EExifMetadata, halvex::WriteExifOrientation(raw, 6));
        // The unchanged bytes show that the failed write left nothing behind in the file.
        QCOMPARE(FileBytes(raw), before);
    }

    // A decode failure must throw from the synchronous LoadThumbnail without leaving a cache file
    // behind. The queued RequestThumbnail must instead emit ThumbnailFailed, carrying the path and
    // a message that names it.
    void undecodableImage()
    {
        const QString path = ImagePath(QStringLiteral("broken.tif"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("II*\0 this is not a TIFF");
        file.close();
        QVERIFY_THROWS_EXCEPTION(EImageDecode, FManager->LoadThumbnail(path));
        QVERIFY(!QFileInfo::exists(FManager->GetThumbnailCacheFile(path)));

        QSignalSpy failed(FManager.get(), &TImageManager::ThumbnailFailed);
        FManager->RequestThumbnail(path);
        // QTRY_COMPARE runs the event loop until the failure signal arrives from the pool or the
        // wait times out.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        QVERIFY(failed.at(0).at(1).toString().contains(path));
    }

    // Requests of one file from the pool and the calling thread at once all
    // get the whole picture.
    void concurrentBuildsOfOneFile()
    {
        // Four pool requests and one direct load of the same file run at once. All five must get
        // the full 640x480 image (1600x1200 scaled by 0.4). The bucket must end with exactly one
        // file: the thumbnail, with no preview and no partial copy.
        const QString path = ImagePath(QStringLiteral("same.jpg"));
        QVERIFY(WriteImage(path, QSize(1600, 1200)));
        QSignalSpy ready(FManager.get(), &TImageManager::ThumbnailReady);
        for (int i = 0; i < 4; ++i)
            FManager->RequestThumbnail(path);
        const QImage here = FManager->LoadThumbnail(path);
        QCOMPARE(here.size(), QSize(640, 480));
        QTRY_COMPARE(ready.size(), 4);
        for (const auto &args : ready)
            QCOMPARE(args.at(1).value<QImage>().size(), QSize(640, 480));
        const QString folder = QFileInfo(FManager->GetThumbnailCacheFile(path)).absolutePath();
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    // Uncached: the thumbnail stands in, then the preview; cached: the
    // preview at once. An empty name clears the pane.
    void previewStages()
    {
        const QString path = ImagePath(QStringLiteral("p.jpg"));
        QVERIFY(WriteImage(path, QSize(900, 600)));
        FManager->ThumbnailMaxWidth = 90;
        FManager->ThumbnailMaxHeight = 90;
        QSignalSpy started(FManager.get(), &TImageManager::PreviewLoadStarted);
        QSignalSpy shown(FManager.get(), &TImageManager::PreviewShown);
        QSignalSpy finished(FManager.get(), &TImageManager::PreviewLoadFinished);
        QSignalSpy cleared(FManager.get(), &TImageManager::PreviewCleared);

        // With nothing loaded yet, regenerating must do nothing, not even signal a start.
        FManager->RegeneratePreview(); // nothing loaded yet
        QCOMPARE(started.size(), 0);

        FManager->LoadPreview(path);
        // PreviewLoadStarted is emitted during the call itself; only the later signals need the
        // event loop.
        QCOMPARE(started.size(), 1);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).at(2).toBool(), true);
        QCOMPARE(shown.at(0).at(1).value<QImage>().size(), QSize(90, 60));
        QCOMPARE(shown.at(1).at(2).toBool(), false);
        QCOMPARE(shown.at(1).at(1).value<QImage>().size(), QSize(900, 600));
        QCOMPARE(FManager->CurrentPreviewFilename(), path);

        shown.clear();
        // The preview is cached now, so only one emission follows, and it is not a thumbnail.
        FManager->LoadPreview(path);
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(2).toBool(), false);

        // Regenerating rebuilds the preview from the changed file; the
        // thumbnail stays until it is deleted.
        shown.clear();
        QVERIFY(WriteImage(path, QSize(900, 600), Qt::green));
        FManager->RegeneratePreview();
        QTRY_COMPARE(finished.size(), 3);
        // The first emission is the old cached thumbnail, and the last is the green preview
        // rebuilt from the rewritten file. Meanwhile the cached thumbnail stays red.
        QCOMPARE(shown.size(), 2); // the old thumbnail stands in meanwhile
        QVERIFY(ColourAt(shown.last().at(1).value<QImage>(), 0.1, 0.1).green() > 160);
        QVERIFY(IsReddish(ColourAt(QImage(FManager->GetThumbnailCacheFile(path)), 0.1, 0.1)));

        FManager->DeleteThumbnails(path);
        QVERIFY(!QFileInfo::exists(FManager->GetThumbnailCacheFile(path)));
        QVERIFY(!QFileInfo::exists(FManager->GetPreviewCacheFile(path)));
        // Deleting again, or passing an empty name, must not throw.
        FManager->DeleteThumbnails(path); // missing files are fine
        FManager->DeleteThumbnails(QString());

        // An empty name clears the pane. It still ends with one PreviewLoadFinished and resets the
        // current file name.
        FManager->LoadPreview(QString());
        QTRY_COMPARE(finished.size(), 4);
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(FManager->CurrentPreviewFilename(), QString());
    }

    // A load replaced by a newer one before it started is skipped; the last
    // one always finishes.
    void supersededPreviewLoads()
    {
        // Four previews are requested one after another without waiting. After WaitForIdle only
        // one load may have finished, and the last shown picture and the current file name must
        // both belong to the last request.
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            paths << ImagePath(QStringLiteral("s%1.jpg").arg(i));
            QVERIFY(WriteImage(paths.last(), QSize(800, 600)));
        }
        QSignalSpy shown(FManager.get(), &TImageManager::PreviewShown);
        QSignalSpy finished(FManager.get(), &TImageManager::PreviewLoadFinished);
        for (const QString &path : paths)
            FManager->LoadPreview(path);
        FManager->WaitForIdle();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(shown.last().at(0).toString(), paths.last());
        QCOMPARE(FManager->CurrentPreviewFilename(), paths.last());
    }

    // The orientation writer changes the tag only; a failure leaves the file.
    void writeOrientation()
    {
        // Writing orientation 6 into a JPEG changes only the tag: the decoded pixels are equal to
        // those from before. The folder, counting hidden entries, holds just the one file, so no
        // temporary copy is left.
        const QString path = ImagePath(QStringLiteral("w.jpg"));
        QVERIFY(WriteImage(path, QSize(300, 200)));
        const QImage before(path);
        halvex::WriteExifOrientation(path, 6);
        QCOMPARE(Orientation(path), 6);
        QCOMPARE(halvex::ReadExifOrientation(path), 6);
        QCOMPARE(QImage(path), before);
        QCOMPARE(QDir(FImages->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        const QString tiff = ImagePath(QStringLiteral("w.tif"));
        QVERIFY(WriteImage(tiff, QSize(300, 200)));
        // A TIFF takes the tag too, and its size as loaded here stays 300x200.
        halvex::WriteExifOrientation(tiff, 8);
        QCOMPARE(Orientation(tiff), 8);
        QCOMPARE(QImage(tiff).size(), QSize(300, 200));

        const QString text = ImagePath(QStringLiteral("not an image.jpg"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain text");
        file.close();
        // A non-image file must throw EExifMetadata and keep its bytes.
        QVERIFY_THROWS_EXCEPTION(EExifMetadata, halvex::WriteExifOrientation(text, 6));
        QCOMPARE(FileBytes(text), QByteArray("plain text"));

        const QByteArray jpeg = FileBytes(path);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        // Only if the file really became read-only must the write throw and leave the bytes
        // untouched.
        if (!QFileInfo(path).isWritable()) { // not for root, who may write anyway
            QVERIFY_THROWS_EXCEPTION(EExifMetadata, halvex::WriteExifOrientation(path, 3));
            QCOMPARE(FileBytes(path), jpeg);
        }
        // The three files are w.jpg, w.tif and the text file; hidden entries are counted as well.
        QCOMPARE(QDir(FImages->path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no copies left
    }

private:
    // Every test image is placed in the temporary folder that init creates, so each test starts
    // with an empty set of images.
    QString ImagePath(const QString &name) const { return FImages->filePath(name); }

    // Fields are created in init in the order data, images, manager, and released by cleanup in
    // reverse order.
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<QTemporaryDir> FImages;
    std::unique_ptr<TImageManager> FManager;
};

QTEST_MAIN(TestImageManager)
#include "tst_image_manager.moc"
