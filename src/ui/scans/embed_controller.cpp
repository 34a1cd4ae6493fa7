/*
 * Starts and tracks the embedding of frame metadata into a film's scan images. The command pairs
 * frames with images, asks for confirmation and locks the listed actions and widgets. It then runs
 * a TEmbedRun on a QtConcurrent thread, and a QFutureWatcher reports completion on the UI thread.
 * TView forwards run progress to the progress bar. Finished restores the locked controls,
 * refreshes the film and shows a summary. Only one run is active at a time, and destruction waits
 * for it.
 */
#include "ui/scans/embed_controller.h"

#include "app/embedding/embed_summary.h"
#include "app/user_prompts.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/shell/film_selection.h"
#include "ui/scans/image_roll_scans.h"

#include <QAction>
#include "common/ui_thread.h"
#include <QFutureWatcher>
#include <QProgressBar>
#include <QToolButton>
#include <QtConcurrent>

// The window as an embedding run sees it. Every call arrives on the UI thread.
class TEmbedController::TView : public TEmbedRunView {
public:
    // The view is shared with the running task, so it can outlive the controller; C then reads
    // null and updates stop.
    explicit TView(TEmbedController *Controller) : C(Controller) {}

    void BackupProgress(int Done, int Total) override
    {
        // Percent of backed-up images, e.g. 5 of 20 sets 25; a zero total is skipped so nothing
        // divides by zero.
        if (C && Total > 0)
            C->W.pbEmbed->setValue(Done * 100 / Total);
    }
    void Progress(int Percent) override
    {
        if (C)
            C->W.pbEmbed->setValue(Percent);
    }
    void ImageDone(int, const QString &, const QString &) override {}

private:
    QPointer<TEmbedController> C;
};

TEmbedController::TEmbedController(const TEmbedWidgets &Widgets, TFilmSelection &Selection,
                                   TImageRollScans &Roll, QSqlDatabase FilmDb,
                                   const TCameraClassList &Classes, std::function<TUserPrompts &()> Prompts,
                                   std::function<bool()> BackupEnabled, QObject *Parent)
    : QObject(Parent), W(Widgets), FSelection(Selection), FRoll(Roll), FFilmDb(std::move(FilmDb)),
      FClasses(Classes), FPrompts(std::move(Prompts)), FBackupEnabled(std::move(BackupEnabled))
{
    connect(W.actEmbedImageMetadata, &QAction::triggered, this, &TEmbedController::actEmbedImageMetadataExecute);
}

TEmbedController::~TEmbedController()
{
    WaitForRun(); // the run borrows the dialogs and the registry
}

bool TEmbedController::IsRunning() const
{
    // Decided by halvex::IsTaskActive on the last started task.
    return halvex::IsTaskActive(FTask);
}

void TEmbedController::WaitForRun()
{
    halvex::WaitForTaskServingUIThread(FTask);
}

void TEmbedController::actEmbedImageMetadataExecute()
{
    if (IsRunning())
        return; // one run at a time
    const qint64 filmID = FSelection.SelectedFilmID();
    // A non-positive ID means no film is selected.
    if (filmID <= 0)
        return;
    bool chooseAnother = false;
    // chooseAnother is set by the check when the user wants to load a different set of images.
    if (!FRoll.CheckFrameImageCount(int(FRoll.ImageFilenames().size()), chooseAnother)) {
        // Otherwise the user is expected to exclude images or frames first.
        if (chooseAnother)
            FRoll.actLoadImagesExecute();
        return;
    }

    // Images before the start frame receive nothing and stay untouched.
    TEmbedRunInput input;
    input.FilmID = filmID;
    // Refreshed first so the frame and image lists match the current pairing; the two lists stay
    // parallel, index by index.
    FRoll.RefreshPairing();
    for (const halvex::TImageFramePair &pair : FRoll.Pairing().Pairs()) {
        input.FrameIDs << pair.FrameID;
        input.ImageFilenames << pair.ImageFilename;
    }
    input.ImageFolder = FRoll.ImageRollDir();
    // Unset switches default to on.
    input.Backup = !FBackupEnabled || FBackupEnabled();
    input.StockKeyword = !FStockKeywordEnabled || FStockKeywordEnabled();
    if (FSidecarNaming)
        input.SidecarNaming = FSidecarNaming();

    // One misplaced click must not rewrite a whole roll: the user confirms.
    const int answer = FPrompts().AskWithButtons(
        TUserPrompts::Kind::Confirmation, halvex::EmbedQuestionText(int(input.ImageFilenames.size()), input.ImageFolder),
        {QStringLiteral("Embed"), QStringLiteral("Cancel")}, 0, nullptr, 1);
    if (answer != 0)
        return;

    halvex::TEmbedSummaryInput summary;
    summary.Folder = input.ImageFolder;
    // Counts every loaded image, not only the paired ones sent to the run.
    summary.RollImages = int(FRoll.ImageFilenames().size());
    summary.BackupEnabled = input.Backup;

    auto view = std::make_shared<TView>(this);
    // The run gets the database name and takes the current prompts and view by reference; the task
    // lambda copies run and view, so both live until the task ends.
    auto run = std::make_shared<TEmbedRun>(FFilmDb.databaseName(), FClasses, FPrompts(), *view);
    if (TimeLimitMsec > 0)
        run->SetTimeLimitMsec(TimeLimitMsec);
    // Kept so StopRun can reach the run until Finished clears it.
    FRun = run;
    // Locked before the task starts, so no locked control can start another action meanwhile.
    Lock();
    W.pbEmbed->setValue(0);
    W.pbEmbed->show();
    FTask = QtConcurrent::run([run, view, input] { run->Run(input); });
    auto *watcher = new QFutureWatcher<void>(this);
    // Parented to this and deleted after it fires; the slot holds its own copy of run, so results
    // can be read even after FRun is reset.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, run, summary]() mutable {
        watcher->deleteLater();
        summary.Written = run->ImagesEmbedded();
        summary.Failed = run->ImagesFailed();
        summary.BackedUp = run->ImagesBackedUp();
        summary.BackupError = run->BackupError();
        summary.FirstError = run->FirstError();
        summary.Stopped = run->Result() == TEmbedRunResult::Cancelled;
        summary.ChangedDuringRun = run->Result() == TEmbedRunResult::ChangedDuringRun;
        Finished(run->Result(), summary);
    });
    // Set after connecting, so a task that has already finished still delivers finished to the
    // slot.
    watcher->setFuture(FTask);
}

void TEmbedController::StopRun()
{
    // Only asks the run to stop; the run ends on its own and Finished follows through the watcher.
    if (FRun && IsRunning())
        FRun->RequestStop();
}

void TEmbedController::Lock()
{
    // Each target's earlier enabled state is saved, so Unlock restores it rather than enabling
    // everything.
    FLockedStates.clear();
    QList<QObject *> targets{W.actEmbedImageMetadata};
    for (QAction *action : std::as_const(W.LockedActions))
        targets << action;
    for (QWidget *widget : std::as_const(W.LockedWidgets))
        targets << widget;
    for (QObject *target : targets) {
        if (auto *action = qobject_cast<QAction *>(target)) {
            FLockedStates.append({action, action->isEnabled()});
            action->setEnabled(false);
        } else if (auto *widget = qobject_cast<QWidget *>(target)) {
            FLockedStates.append({widget, widget->isEnabled()});
            widget->setEnabled(false);
        }
    }
}

void TEmbedController::Unlock()
{
    for (const auto &[target, enabled] : std::as_const(FLockedStates)) {
        // Targets are held weakly; a deleted one yields null, fails both casts and is skipped.
        if (auto *action = qobject_cast<QAction *>(target.data()))
            action->setEnabled(enabled);
        else if (auto *widget = qobject_cast<QWidget *>(target.data()))
            widget->setEnabled(enabled);
    }
    FLockedStates.clear();
}

void TEmbedController::Finished(TEmbedRunResult Result, const halvex::TEmbedSummaryInput &Summary)
{
    FLastResult = Result;
    // Cleared first, so StopRun no longer reaches a finished run.
    FRun.reset();
    Unlock();
    W.pbEmbed->hide();
    FSelection.RefreshSelectedFilm(); // the "Embedded" column
    // An embedded film needs no second run until something changes.
    if (Result == TEmbedRunResult::Completed) {
        // Disabled after Unlock, which had restored the action's earlier state.
        W.actEmbedImageMetadata->setEnabled(false);
        if (W.AniRectLoader && W.sgFrames && W.lbFrameRoll)
            W.AniRectLoader->AnimateInControls(W.sgFrames, W.lbFrameRoll);
    }
    // A run that wrote or tried scans says how it went; one that ended
    // before (declined, failed with its own message, session ending) does not.
    if (Result == TEmbedRunResult::Completed || Result == TEmbedRunResult::Incomplete
        || Result == TEmbedRunResult::Cancelled || Result == TEmbedRunResult::ChangedDuringRun)
        FPrompts().ShowMessage(halvex::EmbedSummaryIsWarning(Summary) ? TUserPrompts::Kind::Warning
                                                                      : TUserPrompts::Kind::Information,
                               halvex::EmbedSummaryText(Summary));
    // Emitted last, after the controls, the film row and the summary have been handled.
    emit RunFinished();
}
