#pragma once

#include "app/embedding/embed_run.h"
#include "app/embedding/embed_summary.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class QAction;
class QProgressBar;
class QToolButton;
class QWidget;
class TAniRectangle;
class TCameraClassList;
class TFilmSelection;
class TImageRollScans;
class TUserPrompts;

// The widgets "Embed Data" drives; owned by the main window.
struct TEmbedWidgets {
    QAction *actEmbedImageMetadata = nullptr;
    QToolButton *bbEmbed = nullptr;
    QProgressBar *pbEmbed = nullptr;
    // The confirmation after a complete run: the overlay flies from the
    // frame grid to the image roll.
    TAniRectangle *AniRectLoader = nullptr;
    QWidget *sgFrames = nullptr;
    QWidget *lbFrameRoll = nullptr;
    // Everything that could change the roll, the frames or the selected film
    // is off while a run works on them.
    QList<QAction *> LockedActions;
    QList<QWidget *> LockedWidgets;
};

// "Embed Data": checks the counts, asks before writing, then writes the
// selected film's data into its scans on a pool task (backup, one scan writer request
// per image, error dialog, progress in the toolbar button), refreshes the
// film list and says what was written.
class TEmbedController : public QObject {
    Q_OBJECT
public:
    TEmbedController(const TEmbedWidgets &Widgets, TFilmSelection &Selection,
                     TImageRollScans &Roll, QSqlDatabase FilmDb, const TCameraClassList &Classes,
                     std::function<TUserPrompts &()> Prompts, std::function<bool()> BackupEnabled,
                     QObject *Parent);
    // Lets a running embedding finish (its dialogs still answered) first.
    ~TEmbedController() override;
    // Whether runs write the film stock's name as a keyword (on when unset).
    void SetStockKeywordEnabled(std::function<bool()> Enabled) { FStockKeywordEnabled = std::move(Enabled); }
    // How runs name raw files' sidecars ("name.ext.xmp" when unset).
    void SetSidecarNaming(std::function<halvex::TSidecarNaming()> Naming) { FSidecarNaming = std::move(Naming); }

    void actEmbedImageMetadataExecute();

    // While a run exists, the window cannot close.
    bool IsRunning() const;
    QFuture<void> Task() const { return FTask; }
    // Waits for a running embedding, answering its calls to the UI thread.
    void WaitForRun();
    TEmbedRunResult LastResult() const { return FLastResult; }
    // Stops a running embedding before its next image, without questions
    // (the desktop session is ending).
    void StopRun();
    // The scan writer's time limit per image (0: the embedder's own).
    int TimeLimitMsec = 0;

signals:
    // A run is over and the film list shows its outcome.
    void RunFinished();

private:
    class TView;

    void Lock();
    void Unlock();
    void Finished(TEmbedRunResult Result, const halvex::TEmbedSummaryInput &Summary);

    TEmbedWidgets W;
    TFilmSelection &FSelection;
    TImageRollScans &FRoll;
    QSqlDatabase FFilmDb;
    const TCameraClassList &FClasses;
    std::function<TUserPrompts &()> FPrompts;
    std::function<bool()> FBackupEnabled;
    std::function<bool()> FStockKeywordEnabled;
    std::function<halvex::TSidecarNaming()> FSidecarNaming;
    QList<QPair<QPointer<QObject>, bool>> FLockedStates;
    QFuture<void> FTask;
    std::shared_ptr<TEmbedRun> FRun;
    TEmbedRunResult FLastResult = TEmbedRunResult::NotRun;
};
