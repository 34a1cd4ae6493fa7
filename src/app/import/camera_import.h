#pragma once

#include "app/metadata/default_rights.h"
#include "cameras/camera_base.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class TCameraClassList;
class TSerialPortBase;
class TUserPrompts;

// What a camera import asks of the window around it. Every call is made on
// the UI thread while the import task waits; an exception a call raises is
// raised again on the task.
class TCameraImportView {
public:
    virtual ~TCameraImportView() = default;

    // Before detection: import actions disabled, "Connecting...".
    virtual void ImportStarting() = 0;
    // A camera answered: its maker's full name ("Canon EOS-1V"), just before
    // DownloadStarting.
    virtual void CameraFound(const QString &CameraFullName) { (void)CameraFullName; }
    // The download begins: the progress says so, busy indicator on; the film list
    // stays shown but is not read again until ImportFinished.
    virtual void DownloadStarting() = 0;
    // The download is over (also when it failed): busy indicator off.
    virtual void DownloadEnded() = 0;
    virtual void ProgressStart() = 0;
    // Percent of the films read; Done of Total in the camera's own count.
    virtual void Progress(double Percent, int Done, int Total) = 0;
    virtual void ProgressComplete() = 0;
    // The duplicate decision for a film already in the library.
    virtual bool AskFilmOverwrite(const TFilmInfo &FilmInfo) = 0;
    // The default rights every new film gets, written inside its own
    // transaction; none when nothing is to be written.
    virtual std::optional<TDefaultRights> DefaultRights() = 0;
    // The auto_delete_film_data preference as the preferences window holds it.
    virtual QString FilmDataDeletionWord() = 0;
    // The camera conversation is over; refresh the film list for the tag
    // (empty when no film data was read).
    virtual void ImportFinished(const QString &CameraTypeTag) = 0;
    // Last step, always: actions enabled again.
    virtual void ImportRestored() = 0;
};

// How a camera import ended.
enum class TCameraImportResult {
    NotRun,
    NoAdapter,     // no camera adapter was found
    NoCamera,      // the adapter is there, no camera answered
    Failed,        // an error ended it (the user was told)
    NotDownloaded, // the camera's data could not be read
    Completed,     // the data was read and stored; see Interrupted
    Cancelled,     // the user stopped it between films; the stored ones stay
    Disconnected,  // the adapter went away during the download; the films completed before stay
};

// One "Import Data" run: finds the camera, downloads and stores its films on
// a connection of its own, tells the user how it went and offers to erase the
// camera. Run() is meant for a pool task; every dialog and every view call is
// made synchronously on the UI thread. Nothing given is owned.
class TCameraImport {
public:
    TCameraImport(TSerialPortBase &Port, const TCameraClassList &Classes, const QString &FilmDBPath,
                  TUserPrompts &Prompts, TCameraImportView &View);

    // Pause between drivers that did not answer during detection.
    void SetRetryPauseMsec(int Msec) { FRetryPauseMsec = Msec; }

    void Run();
    // From any thread (also a signal handler: one atomic store). The import
    // stops before the next film; the films stored so far stay and are
    // counted in RollsAccepted.
    void RequestCancel() { FCancelRequested.store(true); }
    bool CancelRequested() const { return FCancelRequested.load(); }

    // The outcome, for callers and tests.
    int RollsDownloaded() const { return FRollsDownloaded; }
    int RollsAccepted() const { return FRollsAccepted; }
    // Frames of the films stored by this import.
    int FramesAccepted() const { return FFramesAccepted; }
    QString CameraTypeTag() const { return FCameraTypeTag; }
    bool DeletionPromptShown() const { return FDeletionPromptShown; }
    bool DeleteCameraData() const { return FDeleteCameraData; }
    TCameraImportResult Result() const { return FResult; }
    QString CameraFullName() const { return FCameraFullName; }
    // The camera said not every film may have been read.
    bool Interrupted() const { return FInterrupted; }
    // Whether the camera's memory was erased, or the erase failed.
    bool Erased() const { return FErased; }
    bool EraseFailed() const { return FEraseFailed; }
    // Films begun and then given up in this download (cut or corrupt).
    int FilmsAbandoned() const { return FFilmsAbandoned; }
    // Films the library holds only in part after this download.
    int FilmsLeftIncomplete() const { return FFilmsLeftIncomplete; }
    // Every film the camera holds is stored complete in the library: the
    // only state in which the camera may be erased.
    bool EverythingStored() const
    {
        return FResult == TCameraImportResult::Completed && !FInterrupted && FFilmsAbandoned == 0
               && FFilmsLeftIncomplete == 0;
    }

private:
    void Download(TCameraBase &Camera);
    void ShowSummary(TCameraBase &Camera);
    void EraseCamera(TCameraBase &Camera);
    void OnUI(const std::function<void()> &Proc);
    void ShowError(const QString &Text);

    TSerialPortBase &FPort;
    const TCameraClassList &FClasses;
    QString FFilmDBPath;
    TUserPrompts &FPrompts;
    TCameraImportView &FView;
    int FRetryPauseMsec = 200;

    int FRollsDownloaded = 0;
    int FRollsAccepted = 0;
    int FFramesAccepted = 0;
    QString FCameraFullName;
    QString FCameraTypeTag;
    QString FExtraPrompt;
    bool FDeletionPromptShown = false;
    bool FDeleteCameraData = false;
    TCameraImportResult FResult = TCameraImportResult::NotRun;
    bool FInterrupted = false;
    bool FErased = false;
    bool FEraseFailed = false;
    int FFilmsAbandoned = 0;
    int FFilmsLeftIncomplete = 0;
    std::atomic<bool> FCancelRequested{false};
};
