#pragma once

#include "common/ui_thread.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QToolButton;
class QWidget;
class TCameraSetupForm;
class TCSMCatalogue;
struct TImportServices;

// The widgets "Camera Setup" drives; owned by the main window.
struct TCameraSetupWidgets {
    QAction *actCameraSetup = nullptr;
    QToolButton *bbCameraSetup = nullptr;
    QAction *actImportData = nullptr; // off while detection uses the port
};

// "Camera Setup": detects the connected camera on a pool task, then shows the
// camera setup window modally with that camera's settings loaded, or for
// preset management. The window and the catalogue are made on first use.
class TCameraSetupController : public QObject {
    Q_OBJECT
public:
    TCameraSetupController(const TCameraSetupWidgets &Widgets, const TImportServices &Services,
                           std::function<bool()> ImportRunning, QObject *Parent);
    ~TCameraSetupController() override;

    void actCameraSetupExecute();
    // Detection borrows the port and the registry: it is a running task.
    bool IsDetecting() const { return halvex::IsTaskActive(FDetection); }
    // Ends a running detection before its next driver and waits for it,
    // without showing the window; for closing the application.
    void StopDetection();

    // The window, opening the catalogue first; nullptr (error shown) when the
    // catalogue cannot be opened.
    TCameraSetupForm *Form();

    // Shows the window; tests replace it (the default runs it modally).
    std::function<void(TCameraSetupForm &)> ShowForm;

private:
    struct TDetected {
        QString Tag; // a camera with custom settings answered
        bool Answered = false;
    };
    void DetectionFinished(const TDetected &Detected);
    bool ProbePort();

    TCameraSetupWidgets W;
    const TImportServices &FServices;
    std::function<bool()> FImportRunning;
    std::unique_ptr<TCSMCatalogue> FCatalogue;
    QPointer<TCameraSetupForm> FForm;
    QFuture<TDetected> FDetection;
    std::shared_ptr<std::atomic_bool> FStopRequested = std::make_shared<std::atomic_bool>(false);
};
