#pragma once

#include "ui/import/import_services.h"

#include <QFuture>
#include <QObject>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QToolButton;
class TCameraImport;

// The widgets "Import Data" drives; owned by the main window.
struct TCameraImportWidgets {
    QAction *actImportData = nullptr;
    QAction *actImportDataFromFile = nullptr;
    QAction *actImportDataFromFolder = nullptr;
    QToolButton *bbShowFilmFilters = nullptr;
    QProgressBar *pbFilmImport = nullptr;
    QWidget *aniFilmImport = nullptr; // busy indicator
    QAction *actCameraSetup = nullptr; // off while an import uses the port
    QToolButton *bbCancelImport = nullptr; // shown while an import runs
    QLabel *lbImportProgress = nullptr; // what the import does, over the film list
};

// "Import Data": finds the connected camera and downloads its films on a pool
// task, with captions, busy indicator, progress, summary and erase offer.
class TCameraImportController : public QObject {
    Q_OBJECT
public:
    TCameraImportController(const TCameraImportWidgets &Widgets, const TImportServices &Services, QObject *Parent);
    // Lets a running import finish (its dialogs still answered) first.
    ~TCameraImportController() override;

    // Pause between drivers that did not answer during detection.
    int ImportRetryPauseMsec = 200;

    // While the task is created, waiting or running, the window cannot close.
    bool IsTaskRunning() const;
    QFuture<void> ImportTask() const { return FImportTask; }
    void SetSyncTask(const QFuture<void> &Task) { FImportTask = Task; }
    // Waits for a running import, answering its calls to the UI thread.
    void WaitForImportTask();

    void actImportDataExecute();
    // Stops a running import before its next film. Unattended (the session
    // ends): no dialog is shown for the rest of it, questions take their
    // defaults and duplicates are skipped.
    void CancelImport(bool Unattended = false);

signals:
    // The import's progress text changed ("Reading film 3 of 12 from ...").
    void ProgressShown(const QString &Text);

private:
    class TView;
    class TQuietPrompts;

    void ShowProgressText(const QString &Text);

    TCameraImportWidgets W;
    const TImportServices &FServices;
    TFilmOverwriteChoice FOverwrite;
    QFuture<void> FImportTask;
    std::shared_ptr<TCameraImport> FImport;      // the running one
    std::shared_ptr<TQuietPrompts> FImportPrompts; // its dialogs
};
