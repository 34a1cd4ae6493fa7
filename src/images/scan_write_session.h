#pragma once

#include "images/exif_metadata.h"
#include "images/scan_metadata.h"
#include "images/scan_files.h"
#include "images/tiff_picture.h"

#include <QString>
#include <QStringList>
#include <memory>

// Writing one scan or sidecar, the way the scan writer process does it:
// Prepare reads the file once with plain reads into a private copy in
// memory (libexiv2 never opens the user's file, so a file shortened
// meanwhile is an error, never a signal) and reads what the composer needs
// from it; Write applies the model to the private copy, writes the result
// into a hidden work file beside the scan, proves the picture unchanged and
// every value written, and renames the work file over the scan (keeping its
// permissions and times).
// Failures come back as false with the user's text in Error, naming the
// scan. Runs libexiv2 in this process: the embedder runs it in the worker.
namespace halvex {

enum class TScanWriteKind : quint8 { Scan, Sidecar };

// What the composer needs to know of the file before it composes.
struct TScanFacts {
    TExifFacts Exif;
    TImageKeywords Keywords; // a sidecar's keywords in IptcKeywords
};

// Sidecars beyond this size are refused: a sidecar holds text, not pictures.
inline constexpr qint64 kMaxSidecarBytes = 16 * 1024 * 1024;

class TScanWriteSession {
public:
    TScanWriteSession();
    ~TScanWriteSession();
    TScanWriteSession(const TScanWriteSession &) = delete;
    TScanWriteSession &operator=(const TScanWriteSession &) = delete;

    bool Prepare(TScanWriteKind Kind, const QString &Path, TScanFacts &Facts, QString &Error);
    // Only after a successful Prepare; ends the session either way.
    bool Write(const TScanMetadata &Model, QString &Error);
    // The file being written (a symlink's target) and its work copy.
    const QString &Target() const { return FTarget; }
    QString WorkPath() const;
    void Reset();

private:
    bool PrepareScan(const QString &Path, TScanFacts &Facts, QString &Error);
    bool PrepareSidecar(const QString &Path, TScanFacts &Facts, QString &Error);
    bool WriteScan(const TScanMetadata &Model, QString &Error);
    bool WriteSidecar(const TScanMetadata &Model, QString &Error);
    QString Named(QString Text) const;

    TScanWriteKind FKind = TScanWriteKind::Scan;
    QString FPath;   // as the caller named it
    QString FTarget; // what is written: the file a symlink points to
    std::unique_ptr<TScanWorkCopy> FWork;
    QByteArray FOriginal; // the private copy
    bool FTiff = false;
    bool FJpeg = false;
    TTiffPicture FPicture;
    QSize FPixelSize;
    struct TSidecarState;
    std::unique_ptr<TSidecarState> FSidecar;
};

} // namespace halvex
