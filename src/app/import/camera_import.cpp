/*
 * Runs one camera import on a worker task. Run installs the cancel flag on the port, opens a
 * private database connection, detects the camera through TCameraDetection and hands it to
 * Download. Download wires the driver's callbacks to the view and the cancel flag, reads the
 * films, then sorts the ending into cancelled, disconnected, failed, not downloaded or completed,
 * each with its own message. Only the completed path goes on to ShowSummary, which sets
 * FDeleteCameraData, and then to EraseCamera when EverythingStored holds. The outcome fields
 * written along the way are what the getters report afterwards.
 */
#include "app/import/camera_import.h"

#include "app/import/camera_detection.h"
#include "app/library/film_database.h"
#include "app/import/import_summary.h"
#include "app/user_prompts.h"
#include "cameras/camera_class_list.h"
#include "common/film_db_errors.h"
#include "common/halvex_error.h"
#include "common/ui_thread.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Counts one film's rows in the frames table. A failed prepare or exec, or an empty result, raises
// EFilmDBError from inside the driver's AfterAddFilm call.
int CountFrames(const QSqlDatabase &DB, int FilmID)
{
    QSqlQuery query(DB);
    if (!query.prepare(QStringLiteral("SELECT count(*) FROM frames WHERE film_id=:FILM_ID")))
        throw EFilmDBError(query.lastError().text());
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    if (!query.exec() || !query.next())
        throw EFilmDBError(query.lastError().text());
    return query.value(0).toInt();
}

} // namespace

TCameraImport::TCameraImport(TSerialPortBase &Port, const TCameraClassList &Classes, const QString &FilmDBPath,
                             TUserPrompts &Prompts, TCameraImportView &View)
    : FPort(Port), FClasses(Classes), FFilmDBPath(FilmDBPath), FPrompts(Prompts), FView(View)
{
}

void TCameraImport::OnUI(const std::function<void()> &Proc)
{
    // Every view and prompt call in this class goes through here. An exception raised by the UI
    // code comes back on this thread, which is why Run wraps its final view calls in separate try
    // blocks.
    halvex::CallOnUIThread(Proc);
}

void TCameraImport::Run()
{
    bool found = false;
    // A Cancel (or SIGTERM) also ends a wait on the line, not just the
    // conversation between films.
    struct TStopGuard {
        TSerialPortBase &Port;
        // The destructor clears the flag on every exit, exceptions included, so the port never
        // keeps a pointer to this object's atomic after Run returns.
        ~TStopGuard() { Port.SetStopFlag(nullptr); }
    } stopGuard{FPort};
    // Set only after the guard exists, so no path out of Run leaves the pointer behind.
    FPort.SetStopFlag(&FCancelRequested);
    try {
        OnUI([this] { FView.ImportStarting(); });
        // The import's own connection: the UI thread keeps the main one.
        TScopedDbConnection connection(
            halvex::openFilmDatabase(FFilmDBPath, halvex::uniqueConnectionName(QStringLiteral("import"))));
        // Declared after the connection, so it is destroyed before the connection in reverse order
        // of declaration.
        std::unique_ptr<TCameraBase> camera;
        // Detection gets the prompts and shows its own adapter and not-found messages; Run adds
        // only the cancel message for this stage.
        TCameraDetection detection(FPort, FClasses, &FPrompts);
        detection.SetFilmDB(connection.db());
        detection.SetRetryPauseMsec(FRetryPauseMsec);
        detection.SetStopRequested([this] { return CancelRequested(); });
        found = detection.FindConnectedCamera(camera, false);
        if (found) {
            Download(*camera); // the driver and its queries go before the connection
        } else if (CancelRequested()) {
            FResult = TCameraImportResult::Cancelled;
            const QString text = halvex::import_texts::ImportCancelled(0);
            OnUI([&] { FPrompts.ShowMessage(TUserPrompts::Kind::Information, text); });
        } else {
            // An adapter that opened but found no camera gives NoCamera; an adapter that was
            // missing or would not open gives NoAdapter.
            FResult = detection.PortReady() ? TCameraImportResult::NoCamera : TCameraImportResult::NoAdapter;
        }
    } catch (const std::exception &e) {
        // Exceptions from the connection, detection or Download all land here; found may already
        // be true, so the list refresh below still runs.
        FResult = TCameraImportResult::Failed;
        ShowError(QLatin1String(halvex::import_texts::kImportError) + UserErrorText(e));
    }
    // The film list was emptied for the download: it comes back in any case,
    // and so do the import controls.
    try {
        // Example: a cancelled download has found true and result Cancelled, so the list is
        // refreshed here; a completed one already called ImportFinished inside Download and is
        // skipped.
        if (found && FResult != TCameraImportResult::Completed) // a completed one refreshed before its summary
            OnUI([this] { FView.ImportFinished(FCameraTypeTag); });
    } catch (const std::exception &e) {
        ShowError(UserErrorText(e));
    }
    try {
        // Kept in its own try block so a failing refresh cannot stop the controls from coming
        // back.
        OnUI([this] { FView.ImportRestored(); });
    } catch (const std::exception &e) {
        ShowError(UserErrorText(e));
    }
}

void TCameraImport::ShowError(const QString &Text)
{
    // Swallows everything, because ShowError is itself called from catch handlers and must not
    // throw out of them.
    try {
        OnUI([&] { FPrompts.ShowMessage(TUserPrompts::Kind::Error, Text); });
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

void TCameraImport::Download(TCameraBase &Camera)
{
    using namespace halvex::import_texts;
    // Stored before the view hears of it; EraseCamera reuses it in the erase confirmation.
    FCameraFullName = Camera.CameraClass().GetCameraFullName();
    OnUI([this] {
        FView.CameraFound(FCameraFullName);
        FView.DownloadStarting();
    });

    std::optional<TDefaultRights> rights;
    // Asked once on the UI thread; the value is copied into the callback, so later changes in the
    // view do not affect this download.
    OnUI([&] { rights = FView.DefaultRights(); });
    if (rights)
        Camera.BeforeCommitFilm = [rights = *rights](const QSqlDatabase &DB, int FilmID) {
            ApplyDefaultRightsToFilm(DB, rights, FilmID);
        };
    Camera.CancelRequested = [this] { return CancelRequested(); };
    // Each committed film adds its frame count, read over the driver's own connection, to the
    // total the summary reports.
    Camera.AfterAddFilm = [this, &Camera](int FilmID) { FFramesAccepted += CountFrames(Camera.FilmDB(), FilmID); };
    Camera.OnFilmAlreadyExists = [this](const TFilmInfo &FilmInfo, bool &AllowOverwrite) {
        OnUI([&] { AllowOverwrite = FView.AskFilmOverwrite(FilmInfo); });
    };
    Camera.OnFilmDataDownloadProgressStart = [this](int, int) { OnUI([this] { FView.ProgressStart(); }); };
    Camera.OnFilmDataDownloadProgress = [this](int FilmsDownloaded, int TotalFilms) {
        // A zero total gives 0 percent instead of a division by zero; for example, 3 of 12 films
        // gives 25.0.
        const double percent = TotalFilms > 0 ? FilmsDownloaded * 100.0 / TotalFilms : 0.0;
        OnUI([&] { FView.Progress(percent, FilmsDownloaded, TotalFilms); });
    };
    Camera.OnFilmDataDownloadProgressComplete = [this](int, int) { OnUI([this] { FView.ProgressComplete(); }); };

    bool downloaded = false;
    QString error;
    bool raised = false;
    bool cancelled = false;
    try {
        // The driver fills both roll counters directly through the references.
        downloaded = Camera.DownloadFilmData(FRollsDownloaded, FRollsAccepted);
    } catch (const EImportCancelled &) {
        cancelled = true;
    } catch (const std::exception &e) {
        raised = true;
        error = UserErrorText(e);
    }
    // Read however the download ended, because the summary and EverythingStored depend on them.
    FFilmsAbandoned = Camera.FilmsAbandoned();
    FFilmsLeftIncomplete = Camera.FilmsLeftIncomplete();
    // A lost line is never counted as a cancel. A cancel counts only when the driver raised
    // nothing and either returned false or reports its last read interrupted.
    const bool lineLost = FPort.LineLost();
    if (lineLost)
        FPort.Close(); // the device is gone; the next import opens it afresh
    // A read ended by Cancel leaves the driver with a cut answer: it is the
    // user's stop, not a failure of the camera.
    cancelled = cancelled
                || (!lineLost && !raised && CancelRequested()
                    && (!downloaded || Camera.LastFilmDataDownloadInterrupted()));
    // Called on every path after the read and before any message box, so the busy indicator is off
    // while the user reads.
    OnUI([this] { FView.DownloadEnded(); });

    if (cancelled) {
        // The driver's own counts were not finished: count what was committed.
        FResult = TCameraImportResult::Cancelled;
        // Example: a cancel after three committed films sets FRollsAccepted to 3, and the text
        // reads "The import was cancelled. 3 new film records were imported."
        FRollsAccepted = Camera.FilmsCommitted();
        // The tag is set only when something was stored; otherwise Run's ImportFinished call
        // refreshes with an empty tag.
        if (FRollsAccepted > 0)
            FCameraTypeTag = Camera.CameraClass().GetCameraTypeTag();
        QString text = ImportCancelled(FRollsAccepted);
        const QString note = Camera.TakeLastErrorMessage();
        if (!note.isEmpty())
            text += QStringLiteral("\r\n\r\n") + note;
        OnUI([&] { FPrompts.ShowMessage(TUserPrompts::Kind::Information, text); });
        return;
    }

    // A lost line together with an exception goes to the failure branch below instead.
    if (lineLost && !raised) {
        // The films completed before the cable was pulled stay; nothing is
        // erased, and the next download goes on as after any cut.
        FResult = TCameraImportResult::Disconnected;
        FRollsAccepted = Camera.FilmsCommitted();
        if (FRollsAccepted > 0)
            FCameraTypeTag = Camera.CameraClass().GetCameraTypeTag();
        QString text = QLatin1String(kAdapterDisconnected);
        if (FRollsAccepted > 0)
            text += QLatin1Char(' ') + NewRecords(FRollsAccepted) + QStringLiteral(" imported.");
        const QString reason = Camera.TakeLastErrorMessage();
        if (!reason.isEmpty())
            text += QStringLiteral("\r\n\r\n") + reason;
        // The note that the data remains is added only for cameras that can erase films.
        if (Camera.CameraClass().SupportsFilmDeletion())
            text += QStringLiteral("\r\n\r\n") + QLatin1String(kDataRemains);
        OnUI([&] { FPrompts.ShowMessage(TUserPrompts::Kind::Warning, text); });
        return;
    }
    if (raised) {
        FResult = TCameraImportResult::Failed;
        ShowError(QLatin1String(kImportError) + error);
        return;
    }
    // Here FRollsAccepted is the driver's own count from the call, not the committed count used on
    // the cancel and disconnect paths.
    if (!downloaded) {
        // Films stored before the failure stay; the camera is never erased.
        FResult = TCameraImportResult::NotDownloaded;
        QString text = QLatin1String(kNotDownloaded);
        const QString reason = Camera.TakeLastErrorMessage();
        if (!reason.isEmpty())
            text += QStringLiteral("\r\n\r\n") + reason;
        if (FRollsAccepted > 0)
            FCameraTypeTag = Camera.CameraClass().GetCameraTypeTag();
        OnUI([&] { FPrompts.ShowMessage(TUserPrompts::Kind::Warning, text); });
        return;
    }
    const TCameraClass &cls = Camera.CameraClass();
    FCameraTypeTag = cls.GetCameraTypeTag();
    FResult = TCameraImportResult::Completed;
    // An interrupted read still counts as Completed; the summary and EverythingStored handle the
    // interruption separately.
    FInterrupted = Camera.LastFilmDataDownloadInterrupted();
    // The summary and the erase question come over the films just stored.
    OnUI([this] { FView.ImportFinished(FCameraTypeTag); });
    // ShowSummary sets FDeleteCameraData from the user's answer or the preference, so it must run
    // before the check below.
    ShowSummary(Camera);
    // Whatever was answered or preferred: frames the library lacks are
    // never erased.
    if (FDeleteCameraData && cls.SupportsFilmDeletion() && EverythingStored())
        EraseCamera(Camera);
}

void TCameraImport::ShowSummary(TCameraBase &Camera)
{
    const TCameraClass &cls = Camera.CameraClass();
    TImportSummaryInput input;
    input.ExtraAfterImportPrompt = Camera.GetExtraAfterImportPrompt();
    input.SupportsDirectFilmDownload = cls.SupportsDirectFilmDownload();
    input.SupportsFilmDeletion = cls.SupportsFilmDeletion();
    input.DownloadInterrupted = Camera.LastFilmDataDownloadInterrupted();
    input.DriverMessage = Camera.TakeLastErrorMessage();
    input.RollsDownloaded = FRollsDownloaded;
    input.RollsAccepted = FRollsAccepted;
    input.FramesAccepted = FFramesAccepted;
    input.FilmsAbandoned = FFilmsAbandoned;
    input.FilmsLeftIncomplete = FFilmsLeftIncomplete;
    // The preference word is only passed through from the UI thread; BuildImportSummary interprets
    // it.
    OnUI([&] { input.DeletionWord = FView.FilmDataDeletionWord(); });

    const TImportSummary summary = BuildImportSummary(input);
    // Kept so EraseCamera can append it to the erase confirmation.
    FExtraPrompt = summary.Extra;
    // One box: the summary, with the erase question when there is one.
    OnUI([&] {
        // Example: with the word "always", AskToDelete is false and DeleteWithoutAsking is true,
        // so the summary is only shown and the erase follows without a question.
        if (summary.AskToDelete) {
            FDeletionPromptShown = true;
            FDeleteCameraData =
                FPrompts.AskYesNo(TUserPrompts::Kind::Confirmation, summary.Message + summary.Extra);
            return;
        }
        FDeleteCameraData = summary.DeleteWithoutAsking;
        FPrompts.ShowMessage(TUserPrompts::Kind::Information, summary.Message + summary.Extra);
    });
}

void TCameraImport::EraseCamera(TCameraBase &Camera)
{
    using namespace halvex::import_texts;
    // Exactly one of the two flags is true after an erase attempt; both stay false when no erase
    // is tried.
    FErased = Camera.DeleteFilmData();
    FEraseFailed = !FErased;
    if (FErased) {
        // A confirmation appears only when the user was asked; an erase from the "always"
        // preference stays silent, while a failure is always reported.
        if (FDeletionPromptShown)
            OnUI([&] {
                FPrompts.ShowMessage(TUserPrompts::Kind::Information, FilmDataDeleted(FCameraFullName, FExtraPrompt));
            });
    } else {
        OnUI([&] { FPrompts.ShowMessage(TUserPrompts::Kind::Warning, QLatin1String(kNotDeleted)); });
    }
}
