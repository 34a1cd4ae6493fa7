/*
 * Runs one camera import at a time on a QtConcurrent worker and reflects its progress in the
 * window. TCameraImport reports through TView, whose callbacks arrive on the UI thread and drive
 * the import actions, progress bar, busy overlay and progress text. It asks questions through
 * TQuietPrompts, which wraps the window's prompts and can silence them for an unattended cancel.
 * The task's lambda holds shared pointers to the import, view and prompts, so they live until Run
 * returns. TView reaches the controller through a QPointer, so callbacks that arrive after the
 * controller is gone do nothing.
 */
#include "ui/import/camera_import_controller.h"

#include "app/import/camera_import.h"
#include "app/user_prompts.h"
#include "common/halvex_error.h"
#include "ui/library/film_list_side.h"
#include "ui/controls/ux_ani.h"

#include <QAction>
#include "common/ui_thread.h"
#include <QFutureWatcher>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

namespace {

// One caption throughout: what the import does is shown over the film list.
const char *const kImportCaption = "Import Data";
const char *const kConnectingText = "Connecting...";

constexpr int kBusyFadeDelayMsec = 1000;
constexpr double kBusyFadeSeconds = 0.5;
constexpr double kBusyOpacity = 0.4;

} // namespace

// The window's prompts, silenced once nobody is left to answer them.
class TCameraImportController::TQuietPrompts : public TUserPrompts {
public:
    // FTarget is called at every prompt, so it reaches whatever prompts object the window supplies
    // at that time.
    explicit TQuietPrompts(std::function<TUserPrompts &()> Target) : FTarget(std::move(Target)) {}
    // Only CancelImport sets this, and nothing clears it. Each new import gets a fresh prompts
    // object.
    bool Quiet = false; // read and set on the UI thread only

    void ShowMessage(Kind kind, const QString &text, const QString &button) override
    {
        if (!Quiet)
            FTarget().ShowMessage(kind, text, button);
    }
    // When quiet, it answers no without opening a dialog.
    bool AskYesNo(Kind kind, const QString &text) override { return !Quiet && FTarget().AskYesNo(kind, text); }
    int AskWithButtons(Kind kind, const QString &text, const QStringList &buttons, int defaultButton,
                       bool *doNotShowAgain, int escapeButton) override
    {
        // When quiet, it returns the default button's index and leaves doNotShowAgain untouched.
        if (Quiet)
            return defaultButton;
        return FTarget().AskWithButtons(kind, text, buttons, defaultButton, doNotShowAgain, escapeButton);
    }

private:
    std::function<TUserPrompts &()> FTarget;
};

// The window as a camera import sees it. Every call arrives on the UI thread.
class TCameraImportController::TView : public TCameraImportView {
public:
    explicit TView(TCameraImportController *Controller) : C(Controller) {}

    void ImportStarting() override
    {
        if (!C)
            return;
        // Clears the overwrite decisions kept from any earlier import, along with this view's
        // camera name and its count of progress phases.
        C->FOverwrite.Reset();
        FCameraName.clear();
        FProgressStarts = 0;
        // The same text is also emitted through ProgressShown, even when there is no label.
        C->ShowProgressText(QString::fromLatin1(kConnectingText));
        SetImportControlsEnabled(false);
        // The bar stays hidden until the first ProgressStart.
        C->W.pbFilmImport->hide();
        if (C->W.bbCancelImport) {
            C->W.bbCancelImport->setEnabled(true);
            C->W.bbCancelImport->show();
        }
    }

    void CameraFound(const QString &CameraFullName) override { FCameraName = CameraFullName; }

    void DownloadStarting() override
    {
        if (!C)
            return;
        // The rows stay shown (the library is read beside the writer), but
        // no film is selected: a replaced film would leave the others
        // showing what is no longer there.
        C->FServices.Films->ClearFilmSelection();
        C->ShowProgressText(QStringLiteral("Reading films from %1...").arg(FCameraName));
        QWidget *busy = C->W.aniFilmImport;
        // The overlay appears at once but fully transparent, and it is enabled.
        TUXAni::AnimatorOf(busy)->SetOpacity(0.0);
        busy->setEnabled(true);
        busy->show();
        // Every start and end bumps the ticket, and the delayed fade-in runs only if its ticket is
        // still current. For example, if a start sets ticket 5 and DownloadEnded sets 6 within the
        // second, the timer sees 6 and leaves the overlay alone. The timer is bound to busy, so it
        // is dropped if the overlay is destroyed.
        const int ticket = busy->property("fadeTicket").toInt() + 1;
        busy->setProperty("fadeTicket", ticket);
        QTimer::singleShot(kBusyFadeDelayMsec, busy, [busy, ticket] {
            if (busy->property("fadeTicket").toInt() == ticket && busy->isVisible())
                TUXAni::AnimatorOf(busy)->EaseIn(kBusyFadeSeconds, kBusyOpacity);
        });
    }

    void DownloadEnded() override
    {
        if (!C)
            return;
        QWidget *busy = C->W.aniFilmImport;
        // Bumping the ticket cancels any fade-in still pending from DownloadStarting.
        busy->setProperty("fadeTicket", busy->property("fadeTicket").toInt() + 1);
        TUXAni::AnimatorOf(busy)->SetOpacity(0.0);
        busy->hide();
        busy->setEnabled(false);
        // Processes pending events, including the repaints from the hide, before returning to the
        // import.
        QCoreApplication::processEvents();
    }

    void ProgressStart() override
    {
        if (!C)
            return;
        ++FProgressStarts; // a camera that fetches all first, then stores, counts twice
        C->W.pbFilmImport->setValue(0);
        C->W.pbFilmImport->show();
    }
    void Progress(double Percent, int Done, int Total) override
    {
        if (!C)
            return;
        // Percent is rounded once for the bar and again for the text.
        C->W.pbFilmImport->setValue(qRound(Percent));
        // From the second ProgressStart onward, the text says "Storing".
        const QString verb = FProgressStarts > 1 ? QStringLiteral("Storing") : QStringLiteral("Reading");
        // When the count is unknown, Done 0 leaves the previous text unchanged.
        if (Total <= 0) {
            // A body that tells its count only at the end: the films so far.
            if (Done > 0)
                C->ShowProgressText(QStringLiteral("%1 films from %2: %3 so far...").arg(verb, FCameraName).arg(Done));
            return;
        }
        // "Reading film 3 of 12 from Canon 1V... 17%": the film under way.
        const QString what =
            Done < Total
                ? QStringLiteral("%1 film %2 of %3 from %4...").arg(verb).arg(Done + 1).arg(Total).arg(FCameraName)
                : QStringLiteral("%1 films from %2: %3 of %3 done.").arg(verb, FCameraName).arg(Total);
        // With Done 11, Total 12 and Percent 91.7, the text reads "Reading film 12 of 12 from"
        // plus the camera name, then "92%". Once Done equals Total, it reports all 12 as done.
        C->ShowProgressText(QStringLiteral("%1 %2%").arg(what).arg(qRound(Percent)));
    }
    void ProgressComplete() override
    {
        if (C)
            C->W.pbFilmImport->hide();
    }

    bool AskFilmOverwrite(const TFilmInfo &FilmInfo) override
    {
        // With no controller, or after an unattended cancel, this answers false (no overwrite)
        // without asking.
        if (!C || (C->FImportPrompts && C->FImportPrompts->Quiet))
            return false;
        return C->FOverwrite.Decide(FilmInfo);
    }

    std::optional<TDefaultRights> DefaultRights() override
    {
        // Empty when the controller no longer exists.
        return C ? C->FServices.DefaultRights() : std::nullopt;
    }

    QString FilmDataDeletionWord() override
    {
        return C ? ::FilmDataDeletionWord(C->FServices.CurrentPreferences().FilmDataDeletion) : QString();
    }

    void ImportFinished(const QString &CameraTypeTag) override
    {
        if (!C)
            return;
        // A failure while adjusting the filters is shown as an error message; it does not leave
        // the callback as an exception.
        try {
            C->FServices.Films->AdjustFilmFiltersForImport(CameraTypeTag);
        } catch (const std::exception &e) {
            C->FServices.Prompts().ShowMessage(TUserPrompts::Kind::Error, UserErrorText(e));
        }
    }

    void ImportRestored() override
    {
        if (!C)
            return;
        // Reverses ImportStarting. The empty text also hides the progress label.
        SetImportControlsEnabled(true);
        if (C->W.bbCancelImport)
            C->W.bbCancelImport->hide();
        C->ShowProgressText(QString());
    }

private:
    void SetImportControlsEnabled(bool Enabled)
    {
        // These actions are used without a null check, while actCameraSetup, bbCancelImport and
        // lbImportProgress are optional.
        C->W.actImportData->setEnabled(Enabled);
        C->W.actImportDataFromFolder->setEnabled(Enabled);
        C->W.actImportDataFromFile->setEnabled(Enabled);
        C->W.bbShowFilmFilters->setEnabled(Enabled);
        if (C->W.actCameraSetup)
            C->W.actCameraSetup->setEnabled(Enabled);
        // The film list is told an import is running whenever the controls are off, and the
        // reverse.
        C->FServices.Films->SetImportRunning(!Enabled);
    }

    QPointer<TCameraImportController> C;
    QString FCameraName;
    int FProgressStarts = 0;
};

TCameraImportController::TCameraImportController(const TCameraImportWidgets &Widgets,
                                                 const TImportServices &Services, QObject *Parent)
    : QObject(Parent), W(Widgets), FServices(Services), FOverwrite(Services)
{
    // The caption is set here, and only the triggered signal starts an import.
    W.actImportData->setEnabled(true);
    W.actImportData->setText(QString::fromLatin1(kImportCaption));
    if (W.lbImportProgress)
        W.lbImportProgress->hide();
    connect(W.actImportData, &QAction::triggered, this, &TCameraImportController::actImportDataExecute);
    if (W.bbCancelImport)
        connect(W.bbCancelImport, &QToolButton::clicked, this, [this] { CancelImport(); });
}

TCameraImportController::~TCameraImportController()
{
    WaitForImportTask(); // the import borrows the port, the registry and the dialogs
}

void TCameraImportController::ShowProgressText(const QString &Text)
{
    if (W.lbImportProgress) {
        W.lbImportProgress->setText(Text);
        // An empty text hides the label, and ProgressShown is emitted either way.
        W.lbImportProgress->setVisible(!Text.isEmpty());
    }
    emit ProgressShown(Text);
}

bool TCameraImportController::IsTaskRunning() const
{
    return halvex::IsTaskActive(FImportTask);
}

void TCameraImportController::WaitForImportTask()
{
    halvex::WaitForTaskServingUIThread(FImportTask);
}

void TCameraImportController::actImportDataExecute()
{
    // Both Classes and Port are needed; without either, the action does nothing.
    if (IsTaskRunning() || !FServices.Classes || !FServices.Port)
        return; // one import at a time
    auto view = std::make_shared<TView>(this);
    auto prompts = std::make_shared<TQuietPrompts>(FServices.Prompts);
    // The film database is passed by name, while the port, the classes, the prompts and the view
    // are passed by reference.
    auto import = std::make_shared<TCameraImport>(*FServices.Port, *FServices.Classes,
                                                  FServices.FilmDB.databaseName(), *prompts, *view);
    import->SetRetryPauseMsec(ImportRetryPauseMsec);
    // Kept so CancelImport can reach the running import and its prompts. The task's captures keep
    // the objects alive on their own.
    FImport = import;
    FImportPrompts = prompts;
    // The window cannot close while the task runs, so what it lends stays.
    FImportTask = QtConcurrent::run([import, view, prompts] { import->Run(); });
}

void TCameraImportController::CancelImport(bool Unattended)
{
    // Does nothing when no task is running.
    if (!IsTaskRunning() || !FImport)
        return;
    // Quiet is set before the cancel request, so any dialog raised while the import winds down is
    // suppressed, and overwrite questions are answered false.
    if (Unattended && FImportPrompts)
        FImportPrompts->Quiet = true;
    FImport->RequestCancel();
    if (W.bbCancelImport)
        W.bbCancelImport->setEnabled(false); // pressed once is enough
}
