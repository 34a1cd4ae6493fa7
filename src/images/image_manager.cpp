/*
 * Builds, caches and hands out scaled JPEG copies of image files: small thumbnails for tiles and
 * larger previews for the main view. Each source path is hashed with SHA-1, and its cache files
 * sit in one of sixteen subfolders named after the hash's first hex digit, so a cached file is
 * found by its name alone. Thumbnails are built on a pool of kThumbnailThreads workers. Previews
 * run on a single-thread pool, where a generation counter drops loads that newer requests have
 * overtaken. Results and failures are reported through signals emitted on the worker threads.
 */
#include "images/image_manager.h"

#include "common/app_paths.h"
#include "images/embedded_preview.h"
#include "images/exif_metadata.h"
#include "images/image_roll_files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTransform>

#include <cmath>

namespace {

// JPEG qualities (0..100) passed to QImageWriter for thumbnail and preview cache files.
constexpr int kThumbnailQuality = 80;
constexpr int kPreviewQuality = 92;
// Two builders, as many as the machines we aim at have cores; each holds one
// decoded scan (up to a few hundred megabytes) at a time.
constexpr int kThumbnailThreads = 2;
// Film scans of 16 bits per channel pass Qt's default decoding limit.
constexpr int kDecodeLimitMB = 1024;

} // namespace

TImageManager::TImageManager(QObject *parent) : QObject(parent)
{
    FThumbnailPool.setMaxThreadCount(kThumbnailThreads);
    FPreviewPool.setMaxThreadCount(1); // one preview at a time, in request order
    // The limit is process-wide and is only raised here, never lowered.
    if (QImageReader::allocationLimit() < kDecodeLimitMB)
        QImageReader::setAllocationLimit(kDecodeLimitMB);

    FCacheDir = QDir(halvex::userDataDir()).filePath(QStringLiteral("Thumbnails")) + QLatin1Char('/');
    QDir dir(FCacheDir);
    // Failing to create the root folder stops construction; the subfolders below are not checked.
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        throw EImageManager(QStringLiteral("Cannot create thumbnail directory."));
    // Creates the folders 0 to 9 and A to F, one for each possible first hex digit of a path hash.
    for (int i = 0; i < 16; ++i)
        dir.mkdir(QString::number(i, 16).toUpper()); // a failure shows when a file is written
}

TImageManager::~TImageManager()
{
    // clear drops queued tasks that have not started. waitForDone then blocks until the running
    // ones end, because their lambdas use this object.
    FThumbnailPool.clear();
    FPreviewPool.clear();
    FThumbnailPool.waitForDone();
    FPreviewPool.waitForDone();
}

QString TImageManager::GetPathHash(const QString &ImageFilename) const
{
    // The same path always gives the same 40-character uppercase name, so a renamed or moved file
    // is cached anew under a new name.
    return QString::fromLatin1(
        QCryptographicHash::hash(ImageFilename.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

QString TImageManager::GetCacheSubfolder(const QString &Hash) const
{
    return FCacheDir + Hash.left(1).toUpper() + QLatin1Char('/');
}

QString TImageManager::GetThumbnailCacheFile(const QString &ImageFilename) const
{
    const QString hash = GetPathHash(ImageFilename);
    // The _thumb suffix keeps a thumbnail apart from the preview of the same image in the same
    // folder.
    return GetCacheSubfolder(hash) + hash + QStringLiteral("_thumb.jpg");
}

QString TImageManager::GetPreviewCacheFile(const QString &ImageFilename) const
{
    const QString hash = GetPathHash(ImageFilename);
    return GetCacheSubfolder(hash) + hash + QStringLiteral(".jpg");
}

int TImageManager::EXIFOrientationToAngle(int Orientation)
{
    // Only the pure rotations are mapped. Mirrored orientations (2, 4, 5, 7) and a missing tag (0)
    // give 0, so such images are shown unrotated.
    switch (Orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    default: return 0;
    }
}

int TImageManager::AngleToEXIFOrientation(int Angle)
{
    // Reverses EXIFOrientationToAngle. An angle that is not a multiple of 90, or 0 or 360, gives
    // 1.
    switch (NormalizeAngle(Angle)) {
    case 90: return 6;
    case 180: return 3;
    case 270: return 8;
    default: return 1;
    }
}

int TImageManager::NormalizeAngle(int Value)
{
    // Brings Value into 0..360, where 360 stays 360; Rotated takes % 360 afterwards. Examples: -90
    // gives 270, 450 gives 90.
    while (Value < 0)
        Value += 360;
    while (Value > 360)
        Value -= 360;
    return Value;
}

QSize TImageManager::FitToBox(const QSize &Source, const QSize &Box)
{
    const double w = Source.width(), h = Source.height();
    // An image that already fits the box is never enlarged.
    if (w <= Box.width() && h <= Box.height())
        return Source;
    // When the box is relatively wider than the source, the height is the limiting side. Example:
    // 6000x4000 into 300x300 gives 1.0 < 1.5, so the width is 300 and the height is lround(4000 /
    // 20) = 200.
    if (double(Box.width()) / Box.height() >= w / h)
        return QSize(qMax(1, int(std::lround(w / (h / Box.height())))), Box.height());
    return QSize(Box.width(), qMax(1, int(std::lround(h / (w / Box.width())))));
}

QImage TImageManager::Rotated(const QImage &Image, int Angle)
{
    Angle = NormalizeAngle(Angle) % 360;
    if (Angle == 0 || Image.isNull())
        return Image;
    return Image.transformed(QTransform().rotate(Angle)); // clockwise on screen
}

int TImageManager::GetImageRotation(const QString &ImageFilename) const
{
    return EXIFOrientationToAngle(halvex::ReadExifOrientation(ImageFilename));
}

QImage TImageManager::DecodeFitted(const QString &ImageFilename, const QSize &Box, int Angle)
{
    // A camera file is shown from the largest preview it carries: Qt cannot
    // read a raw file, and reads only the small first image of a DNG.
    if (IsCameraFileName(ImageFilename)) {
        QString error;
        QByteArray preview = halvex::ReadLargestPreview(ImageFilename, error);
        if (!preview.isEmpty()) {
            // The buffer reads from preview, which stays alive as long as the reader within this
            // block.
            QBuffer buffer(&preview);
            QImageReader reader(&buffer);
            return DecodeFitted(reader, ImageFilename, Box, Angle);
        }
        // A DNG with no usable preview falls through to Qt's reader below; a raw file has no other
        // way to be read and fails here.
        if (halvex::IsRawFileName(ImageFilename))
            throw EImageDecode(QStringLiteral("Cannot read the image \"%1\": %2")
                                   .arg(ImageFilename, error.isEmpty() ? QStringLiteral("it holds no preview image.")
                                                                       : error));
    }
    QImageReader reader(ImageFilename);
    return DecodeFitted(reader, ImageFilename, Box, Angle);
}

bool TImageManager::IsCameraFileName(const QString &ImageFilename)
{
    return halvex::IsRawFileName(ImageFilename) || halvex::IsDngFileName(ImageFilename);
}

QImage TImageManager::DecodeFitted(QImageReader &Reader, const QString &ImageFilename, const QSize &Box, int Angle)
{
    Reader.setAutoTransform(false); // the EXIF orientation is applied by Angle
    const QSize size = Reader.size();
    // An invalid size means the format cannot tell its size without decoding; the scaling after
    // read then does the fitting.
    if (size.isValid()) {
        const QSize fitted = FitToBox(size, Box);
        if (fitted != size)
            Reader.setScaledSize(fitted); // JPEG decodes at a fraction of its size
    }
    QImage image = Reader.read();
    if (image.isNull())
        throw EImageDecode(
            QStringLiteral("Cannot read the image \"%1\": %2").arg(ImageFilename, Reader.errorString()));
    // Fits again in case the reader did not honour the scaled size or gave no size before
    // decoding.
    const QSize fitted = FitToBox(image.size(), Box);
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Rotated(image, Angle);
}

void TImageManager::SaveJpeg(const QImage &Image, const QString &CacheFile, int Quality)
{
    QSaveFile file(CacheFile); // a temporary beside the target, renamed on commit
    QImageWriter writer(&file, "jpg");
    writer.setQuality(Quality);
    // The file is committed only after a successful open and write. Otherwise the QSaveFile is
    // destroyed uncommitted and any earlier cache file stays as it was. The message takes the
    // file's error when there is one, else the writer's.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(Image) || !file.commit())
        throw EImageDecode(QStringLiteral("Cannot write the cache file \"%1\": %2")
                               .arg(CacheFile, file.error() != QFileDevice::NoError ? file.errorString()
                                                                                     : writer.errorString()));
}

QString TImageManager::EnsureThumbnail(const QString &ImageFilename)
{
    const QString cacheFile = GetThumbnailCacheFile(ImageFilename);
    // An existing cache file is returned without any check against the source; DeleteThumbnails is
    // what removes it.
    if (QFileInfo::exists(cacheFile))
        return cacheFile;
    const halvex::TExifSummary exif = halvex::ReadExifSummary(ImageFilename);
    const int angle = EXIFOrientationToAngle(exif.Orientation);
    // A camera's EXIF thumbnail is too small for a tile; its preview is not.
    if (!exif.EmbeddedThumbnail.isEmpty() && !IsCameraFileName(ImageFilename)) {
        // A scanner's own thumbnail spares decoding the whole scan.
        const QImage embedded = QImage::fromData(exif.EmbeddedThumbnail);
        if (!embedded.isNull()) {
            // The embedded thumbnail is rotated but kept at its own size, not fitted to the tile
            // box.
            SaveJpeg(Rotated(embedded, angle), cacheFile, kThumbnailQuality);
            return cacheFile;
        }
    }
    // When decoding or writing throws EImageDecode, no cache file is left behind and the error
    // reaches the caller.
    SaveJpeg(DecodeFitted(ImageFilename, QSize(ThumbnailMaxWidth, ThumbnailMaxHeight), angle), cacheFile,
             kThumbnailQuality);
    return cacheFile;
}

QString TImageManager::EnsurePreview(const QString &ImageFilename, bool Build, bool &IsThumbnail)
{
    IsThumbnail = false;
    const QString cacheFile = GetPreviewCacheFile(ImageFilename);
    // exchange(false) consumes the flag RegeneratePreview sets, so only the next EnsurePreview
    // call erases the preview. In DoLoadPreview that is the first pass, and the second pass then
    // rebuilds it.
    if (FEraseCached.exchange(false))
        QFile::remove(cacheFile);
    if (QFileInfo::exists(cacheFile))
        return cacheFile;
    // Without Build, a missing preview falls back to the thumbnail, and IsThumbnail tells the
    // caller that a full build is still due.
    if (!Build) {
        IsThumbnail = true;
        return EnsureThumbnail(ImageFilename);
    }
    SaveJpeg(DecodeFitted(ImageFilename, QSize(PreviewMaxWidth, PreviewMaxHeight), GetImageRotation(ImageFilename)),
             cacheFile, kPreviewQuality);
    return cacheFile;
}

QImage TImageManager::LoadThumbnail(const QString &ImageFilename)
{
    const QString cacheFile = EnsureThumbnail(ImageFilename);
    QImage image(cacheFile);
    if (image.isNull())
        throw EImageDecode(QStringLiteral("Cannot read the cache file \"%1\".").arg(cacheFile));
    return image;
}

void TImageManager::RequestThumbnail(const QString &ImageFilename)
{
    // The task captures this, which the destructor's waitForDone keeps valid. Only EHalvexError is
    // turned into ThumbnailFailed.
    FThumbnailPool.start([this, ImageFilename] {
        try {
            const QImage image = LoadThumbnail(ImageFilename);
            emit ThumbnailReady(ImageFilename, image);
        } catch (const EHalvexError &error) {
            emit ThumbnailFailed(ImageFilename, error.message());
        }
    });
}

void TImageManager::CancelThumbnailRequests()
{
    // Running tasks still finish and emit their signals.
    FThumbnailPool.clear();
}

void TImageManager::LoadPreview(const QString &ImageFilename)
{
    emit PreviewLoadStarted();
    // Each call takes a new generation. A task runs only if no newer call came before it started,
    // and emits PreviewLoadFinished only if none came while it ran. PreviewLoadStarted is emitted
    // on every call, so a superseded call gets no matching Finished.
    const int generation = ++FPreviewGeneration;
    FPreviewPool.start([this, ImageFilename, generation] {
        if (generation != FPreviewGeneration.load())
            return; // a newer load replaced this one before it started
        DoLoadPreview(ImageFilename);
        if (generation == FPreviewGeneration.load())
            emit PreviewLoadFinished();
    });
}

void TImageManager::DoLoadPreview(const QString &ImageFilename)
{
    // An empty name clears the view and forgets the current file, after which RegeneratePreview
    // does nothing.
    if (ImageFilename.isEmpty()) {
        emit PreviewCleared();
        QMutexLocker lock(&FPreviewMutex);
        FCurrentPreviewFilename.clear();
        return;
    }
    try {
        bool isThumbnail = false;
        // First shows whatever is cheap: the cached preview, or the thumbnail built or read in its
        // place.
        QString file = EnsurePreview(ImageFilename, false, isThumbnail);
        QImage image(file);
        if (!image.isNull())
            emit PreviewShown(ImageFilename, image, isThumbnail);
        if (isThumbnail) {
            // The thumbnail stood in for a missing preview, so the full preview is built now and
            // replaces it on screen.
            file = EnsurePreview(ImageFilename, true, isThumbnail);
            image = QImage(file);
            if (!image.isNull())
                emit PreviewShown(ImageFilename, image, false);
        }
        // The current filename changes only after success; after a failure the previous one stays.
        QMutexLocker lock(&FPreviewMutex);
        FCurrentPreviewFilename = ImageFilename;
    } catch (const EHalvexError &error) {
        emit PreviewFailed(ImageFilename, error.message());
    }
}

void TImageManager::RegeneratePreview()
{
    const QString current = CurrentPreviewFilename();
    if (current.isEmpty())
        return;
    // The flag is set before the load is queued, so the worker's EnsurePreview sees it.
    FEraseCached = true;
    LoadPreview(current);
}

QString TImageManager::CurrentPreviewFilename() const
{
    QMutexLocker lock(&FPreviewMutex);
    return FCurrentPreviewFilename;
}

void TImageManager::DeleteThumbnails(const QString &ImageFilename)
{
    if (ImageFilename.isEmpty())
        return;
    // Removal errors are ignored; a missing cache file is simply rebuilt on next use.
    QFile::remove(GetPreviewCacheFile(ImageFilename));
    QFile::remove(GetThumbnailCacheFile(ImageFilename));
}

void TImageManager::WaitForIdle()
{
    // Blocks until both pools have run their queued and running tasks.
    FThumbnailPool.waitForDone();
    FPreviewPool.waitForDone();
}
