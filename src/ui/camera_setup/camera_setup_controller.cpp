/*
 * Runs camera detection for the Camera Setup action on a pool thread, then opens the setup window
 * with the result. actCameraSetupExecute turns off the setup and import actions and flashes the
 * toolbar button. It then starts a task that talks to the port under the shared stop flag. A
 * watcher on this thread hands the result to DetectionFinished, which loads the detected camera's
 * settings into the form, turns the actions back on and shows the form through ShowForm.
 * StopDetection sets the same flag and waits, so the destructor never frees the form while the
 * task still uses the port and class list.
 */
#include "ui/camera_setup/camera_setup_controller.h"

#include "app/import/camera_detection.h"
#include "app/user_prompts.h"
#include "cameras/camera_class_list.h"
#include "common/halvex_error.h"
#include "csm/csm_catalogue.h"
#include "ui/camera_setup/camera_setup_form.h"
#include "ui/import/import_services.h"
#include "ui/controls/ux_ani.h"

#include <QAction>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QToolButton>
#include <QtConcurrent>

TCameraSetupController::TCameraSetupController(const TCameraSetupWidgets &Widgets, const TImportServices &Services,
                                               std::function<bool()> ImportRunning, QObject *Parent)
    : QObject(Parent), W(Widgets), FServices(Services), FImportRunning(std::move(ImportRunning))
{
    // DetectionFinished calls this after the actions are back on, and clears the form's camera
    // once it returns or throws.
    ShowForm = [](TCameraSetupForm &Form) { Form.exec(); };
    W.actCameraSetup->setEnabled(true);
    connect(W.actCameraSetup, &QAction::triggered, this, &TCameraSetupController::actCameraSetupExecute);
}

TCameraSetupController::~TCameraSetupController()
{
    StopDetection(); // detection borrows the port and the registry
    delete FForm;
}

// The flag is set even when no task runs; actCameraSetupExecute clears it before each new task,
// and DetectionFinished treats a set flag as closing.
void TCameraSetupController::StopDetection()
{
    // The task needs nothing of this thread, so a plain wait cannot block it.
    FStopRequested->store(true);
    if (IsDetecting())
        FDetection.waitForFinished();
}

// Unlike the pool task, this check runs on the UI thread with the prompts attached; the form
// reaches it through the lambda built in Form().
bool TCameraSetupController::ProbePort()
{
    // Suppressed: the window says itself what failed.
    TCameraDetection detection(*FServices.Port, *FServices.Classes, &FServices.Prompts());
    return detection.ProbePort(true);
}

TCameraSetupForm *TCameraSetupController::Form()
{
    if (FForm)
        return FForm;
    // The catalogue is made before the form, which keeps a reference to it; on failure FForm stays
    // null, so the next call tries again.
    try {
        FCatalogue = std::make_unique<TCSMCatalogue>();
    } catch (const ECSMCatalogue &e) {
        FServices.Prompts().ShowMessage(TUserPrompts::Kind::Error, e.message());
        return nullptr;
    }
    FForm = new TCameraSetupForm(*FCatalogue, *FServices.Classes, FServices.Port, FServices.Prompts(),
                                 [this](bool) { return ProbePort(); }, FServices.Settings, FServices.DialogParent);
    return FForm;
}

void TCameraSetupController::actCameraSetupExecute()
{
    // One conversation on the port at a time.
    if (IsDetecting() || (FImportRunning && FImportRunning()) || !FServices.Port || !FServices.Classes)
        return;
    // A catalogue failure has already shown its message, so nothing starts and the actions stay
    // enabled.
    if (!Form())
        return;
    W.actCameraSetup->setEnabled(false);
    if (W.actImportData)
        W.actImportData->setEnabled(false);
    if (W.bbCameraSetup)
        TUXAni::AnimatorOf(W.bbCameraSetup)->StartFlashing(0.25);

    TSerialPortBase *port = FServices.Port;
    const TCameraClassList *classes = FServices.Classes;
    FStopRequested->store(false);
    // The task captures the port and class pointers and the shared flag, not this, so it never
    // touches the controller. Null prompts and a zero retry pause keep it silent and quick, and
    // the stop callback lets StopDetection end it early.
    FDetection = QtConcurrent::run([port, classes, stop = FStopRequested] {
        TDetected detected;
        TCameraDetection detection(*port, *classes, nullptr);
        detection.SetRetryPauseMsec(0);
        detection.SetStopRequested([stop] { return stop->load(); });
        std::unique_ptr<TCameraBase> camera;
        if (detection.FindConnectedCamera(camera, true) && camera) {
            // Answered is set for any camera that replies, and Tag only when its class supports
            // CSM. A camera without custom settings therefore still opens the window, but for
            // presets.
            detected.Answered = true;
            if (camera->CameraClass().SupportsCSM())
                detected.Tag = camera->CameraClass().GetCameraTypeTag();
        }
        return detected;
    });
    // Parented to the controller; it deletes itself after handing the result over on the UI
    // thread.
    auto *watcher = new QFutureWatcher<TDetected>(this);
    connect(watcher, &QFutureWatcher<TDetected>::finished, this, [this, watcher] {
        watcher->deleteLater();
        DetectionFinished(FDetection.result());
    });
    watcher->setFuture(FDetection);
}

void TCameraSetupController::DetectionFinished(const TDetected &Detected)
{
    TCameraSetupForm *form = FForm.data();
    // A stop request, or a form already deleted (QPointer null), ends here without showing
    // anything.
    if (FStopRequested->load() || !form) {
        // Stopped for closing: the buttons come back, the window stays shut.
        if (W.bbCameraSetup)
            TUXAni::AnimatorOf(W.bbCameraSetup)->StopFlashing();
        W.actCameraSetup->setEnabled(true);
        if (W.actImportData)
            W.actImportData->setEnabled(true);
        return;
    }
    try {
        if (W.bbCameraSetup) {
            TUXAni::AnimatorOf(W.bbCameraSetup)->StopFlashing();
            TUXAni::AnimatorOf(W.bbCameraSetup)->EaseIn(0.2, 1.0);
        }
        const TCameraClass *cls = nullptr;
        // An empty or unknown tag, or a failed load, leaves the form without a camera, so it opens
        // for preset management.
        if (!Detected.Tag.isEmpty() && FServices.Classes->GetClassByTag(Detected.Tag, cls) && cls) {
            form->SetCamera(form->Session().CreateCamera(*cls));
            if (!form->LoadCSMFromCamera(false))
                form->SetCamera(nullptr);
        }
        form->PrepareForShowing(Detected.Answered);
    } catch (const std::exception &e) {
        form->SetCamera(nullptr);
        form->PrepareForShowing(Detected.Answered);
        FServices.Prompts().ShowMessage(TUserPrompts::Kind::Error, UserErrorText(e));
    }
    W.actCameraSetup->setEnabled(true);
    if (W.actImportData)
        W.actImportData->setEnabled(true);
    // The camera is detached after the window closes, whether normally or by an exception, so the
    // next run starts with no camera.
    try {
        ShowForm(*form);
    } catch (...) {
        form->SetCamera(nullptr);
        throw;
    }
    form->SetCamera(nullptr);
}
