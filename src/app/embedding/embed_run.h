#pragma once

#include "images/image_roll_files.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class TCameraClassList;
class TUserPrompts;

// What an embedding run shows of its progress. Every call is made on the UI
// thread while the run waits.
class TEmbedRunView {
public:
    virtual ~TEmbedRunView() = default;
    // Copying the untouched images into the backup folder: Done of Total.
    virtual void BackupProgress(int Done, int Total) = 0;
    // Percent of the images done (the toolbar's progress bar).
    virtual void Progress(int Percent) = 0;
    // One image is done; Error is empty on success.
    virtual void ImageDone(int Index, const QString &ImageFilename, const QString &Error) = 0;
};

// What the run works on: image i of the roll belongs to FrameIDs[i].
struct TEmbedRunInput {
    qint64 FilmID = 0;
    QList<qint32> FrameIDs;
    QStringList ImageFilenames; // full paths, in roll order
    QString ImageFolder;        // the roll's folder; its "Halvex Backup" takes the copies
    bool Backup = true;         // enable_image_backup_on_sync, or off by the caller
    bool StockKeyword = true;   // embed_film_stock_keyword: the film stock's name as a keyword
    // raw_sidecar_name: how the XMP sidecars of raw files are named.
    halvex::TSidecarNaming SidecarNaming = halvex::TSidecarNaming::NameExtXmp;
};

enum class TEmbedRunResult {
    NotRun,
    Completed,      // every image was written; the film is marked embedded
    Incomplete,     // every image was tried, some failed ("Ignore"); the film still needs embedding
    // Every image was written, but the film or its frames changed during the
    // run: the scans may hold older data, so the film is not marked embedded.
    ChangedDuringRun,
    Cancelled,      // the user stopped at an error ("Cancel Import", Esc)
    Interrupted,    // stopped by RequestStop (a signal, the session ending); the image in progress stays as it was
    BackupDeclined, // the backup failed and the user chose not to go on
    Failed,         // the run could not start or finish (the user was told)
};

// One "Embed Data" run over a film's roll: backs the untouched images up
// (for a raw file its sidecar, when there is one), writes each included
// frame's data into its paired image through the scan writer process (a raw
// file's into its XMP sidecar), asks
// on errors whether to go on, and marks the film embedded when every image
// was written and nothing changed the film or its frames meanwhile. It holds the film's lock (film_lock.h) throughout, so no
// geotag write changes the frames under it.
// Run() may be called on a worker thread: it opens its own connection to the
// film library, and every question and view call is made synchronously on
// the UI thread. Nothing given is owned.
class TEmbedRun {
public:
    static constexpr char kBackupFolderName[] = "Halvex Backup";
    static constexpr char kKeyword[] = "halvex";

    TEmbedRun(const QString &FilmDBPath, const TCameraClassList &Classes, TUserPrompts &Prompts,
              TEmbedRunView &View);

    // The scan writer's time limit per image.
    void SetTimeLimitMsec(int Msec) { FTimeLimitMsec = Msec; }

    // The counts must match; the text explaining a mismatch, empty when they do.
    static QString CountMismatchText(int FrameCount, int ImageCount);

    void Run(const TEmbedRunInput &Input);

    // Stops the run within a moment: the image in progress is left
    // untouched, the scan writer stopped. Safe from any thread.
    void RequestStop() { FStopRequested.store(true); }
    // Also asked between images and while an image is written, for a stop that cannot call RequestStop
    // (a signal handler's flag).
    void SetStopCheck(std::function<bool()> Check) { FStopCheck = std::move(Check); }

    TEmbedRunResult Result() const { return FResult; }
    int ImagesEmbedded() const { return FEmbedded; }
    int ImagesFailed() const { return FFailed; }
    // Images copied into the backup folder by this run.
    int ImagesBackedUp() const { return FBackedUp; }
    // Why the backup failed ("Cannot copy ...: No space left on device").
    QString BackupError() const { return FBackupError; }
    // The first image that failed and why ("scan2.jpg: The image file is read-only.").
    QString FirstError() const { return FFirstError; }
    // Why nothing can be written into Folder; empty when it can. The
    // folder's own protection holds, also for an administrator.
    static QString FolderWriteProblem(const QString &Folder);

    // Copies each image that has no copy in Folder yet (under a temporary
    // name, then renamed): an existing copy is never replaced. False when a
    // copy fails or there is nothing to copy; Error says why.
    // What the backup copies: the images, except that a raw file, which is
    // never written, stands for its sidecar when that exists.
    static QStringList FilesToBackUp(const QStringList &ImageFilenames, halvex::TSidecarNaming Naming);
    static bool BackupImages(const QStringList &ImageFilenames, const QString &BackupFolder, int &Copied,
                             QString &Error, const std::function<void(int, int)> &Progress = {});

private:
    void RunImages(const TEmbedRunInput &Input);
    void OnUI(const std::function<void()> &Proc);
    bool StopRequested() const;

    QString FFilmDBPath;
    const TCameraClassList &FClasses;
    TUserPrompts &FPrompts;
    TEmbedRunView &FView;
    int FTimeLimitMsec = 0;
    TEmbedRunResult FResult = TEmbedRunResult::NotRun;
    int FEmbedded = 0;
    int FFailed = 0;
    int FBackedUp = 0;
    QString FBackupError;
    QString FFirstError;
    std::atomic<bool> FStopRequested{false};
    std::function<bool()> FStopCheck;
};
