#pragma once

#include "common/halvex_error.h"

#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>

// The thumbnail cache folder cannot be made.
HALVEX_DECLARE_ERROR(EImageManager);
// An image cannot be decoded, or its cache copy cannot be written.
HALVEX_DECLARE_ERROR(EImageDecode);

// Makes the two downscaled copies of a scan the window shows, a thumbnail for
// the image roll and a large preview, and keeps them as JPEG files in a cache
// under the per-user folder ("Thumbnails/0".."F", SHA-1 of the image path).
//
// Decoding runs on worker threads: thumbnails on a pool of two, previews one
// at a time on a thread of their own. Results come back as signals on the
// manager's thread. A cache file is written under a temporary name and
// renamed, so no reader ever sees half a file and two builders of one file
// do not clash. Knows no widgets.
class TImageManager : public QObject {
    Q_OBJECT
public:
    // Raises EImageManager "Cannot create thumbnail directory." when the
    // cache root cannot be made.
    explicit TImageManager(QObject *parent = nullptr);
    // Waits for the builds that are running; drops those not started.
    ~TImageManager() override;

    int ThumbnailMaxWidth = 640;
    int ThumbnailMaxHeight = 480;
    int PreviewMaxWidth = 2880;
    int PreviewMaxHeight = 2160;

    // Cache root, with a trailing separator.
    QString CacheDir() const { return FCacheDir; }
    QString GetPathHash(const QString &ImageFilename) const;
    QString GetThumbnailCacheFile(const QString &ImageFilename) const;
    QString GetPreviewCacheFile(const QString &ImageFilename) const;

    // Builds the thumbnail when it is not cached and reads it, on the calling
    // thread. Raises EImageDecode.
    QImage LoadThumbnail(const QString &ImageFilename);
    // The same on the pool: ThumbnailReady or ThumbnailFailed follows.
    void RequestThumbnail(const QString &ImageFilename);
    // Drops the thumbnail requests not yet started (the roll was rebuilt).
    void CancelThumbnailRequests();

    // Starts loading the preview and returns at once: PreviewLoadStarted now,
    // then PreviewShown once or twice (the cached thumbnail stands in while
    // the preview is built), PreviewFailed for an image that cannot be read,
    // or PreviewCleared for an empty name, and
    // PreviewLoadFinished when no newer load is waiting. A load that a newer
    // one replaced before it started is skipped.
    void LoadPreview(const QString &ImageFilename);
    // Deletes and rebuilds the preview of the image shown last; nothing when
    // no preview was loaded yet.
    void RegeneratePreview();
    // The image whose preview was loaded last; empty at start.
    QString CurrentPreviewFilename() const;
    // Deletes both cache files of the image; missing files are ignored.
    void DeleteThumbnails(const QString &ImageFilename);
    // Waits until every queued build has run (tests, benchmark).
    void WaitForIdle();

    // Builders, run on any thread. EnsureThumbnail returns the cache file,
    // built first when missing. EnsurePreview returns the cached preview,
    // builds it when Build is set, and otherwise gives the thumbnail with
    // IsThumbnail set. Both raise EImageDecode.
    QString EnsureThumbnail(const QString &ImageFilename);
    QString EnsurePreview(const QString &ImageFilename, bool Build, bool &IsThumbnail);
    // Clockwise angle of the image's own EXIF orientation; 0 when none.
    int GetImageRotation(const QString &ImageFilename) const;

    // 90, 180, 270 for orientations 6, 3, 8; 0 for every other value.
    static int EXIFOrientationToAngle(int Orientation);
    // After NormalizeAngle: 90 -> 6, 180 -> 3, 270 -> 8, anything else -> 1.
    static int AngleToEXIFOrientation(int Angle);
    // Adds 360 while below 0, subtracts 360 while above 360 (360 stays).
    static int NormalizeAngle(int Value);
    // Size of Source fitted into Box, never enlarged.
    static QSize FitToBox(const QSize &Source, const QSize &Box);
    // Image turned clockwise by a multiple of 90 degrees.
    static QImage Rotated(const QImage &Image, int Angle);
    // Decodes the image scaled to fit Box (scaled while decoding where the
    // format can), turned by Angle. Raw files and DNG are decoded from their
    // largest embedded preview (a DNG without one from its own pixels).
    // Raises EImageDecode.
    static QImage DecodeFitted(const QString &ImageFilename, const QSize &Box, int Angle);
    // A raw file or a DNG, shown from its preview.
    static bool IsCameraFileName(const QString &ImageFilename);

signals:
    void ThumbnailReady(const QString &ImageFilename, const QImage &Thumbnail);
    void ThumbnailFailed(const QString &ImageFilename, const QString &Message);
    void PreviewLoadStarted();
    void PreviewShown(const QString &ImageFilename, const QImage &Image, bool IsThumbnail);
    void PreviewCleared();
    // The image cannot be shown; Message says why.
    void PreviewFailed(const QString &ImageFilename, const QString &Message);
    void PreviewLoadFinished();

private:
    QString GetCacheSubfolder(const QString &Hash) const;
    void DoLoadPreview(const QString &ImageFilename);
    static QImage DecodeFitted(QImageReader &Reader, const QString &ImageFilename, const QSize &Box, int Angle);
    static void SaveJpeg(const QImage &Image, const QString &CacheFile, int Quality);

    QString FCacheDir;
    QThreadPool FThumbnailPool;
    QThreadPool FPreviewPool;
    mutable QMutex FPreviewMutex; // guards FCurrentPreviewFilename
    QString FCurrentPreviewFilename;
    std::atomic<bool> FEraseCached{false};
    std::atomic<int> FPreviewGeneration{0};
};
