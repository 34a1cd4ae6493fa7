// Showing, closing and resizing the main window, and the start procedure.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_widgets.h"
#include "ui/scans/embed_controller.h"

#include "app/app_settings.h"
#include "app/help/update_check.h"
#include "common/delphi_datetime.h"
#include "common/ui_thread.h"
#include "ui/import/camera_import_controller.h"
#include "ui/camera_setup/camera_setup_controller.h"
#include "ui/help/help_menu_controller.h"
#include "ui/shell/control_states.h"
#include "ui/prompts/message_dialog_ex.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

const char *const kCableWarning =
    "ATTENTION: If you have a cable connected to your camera, make sure to disconnect the cable from your camera "
    "at this time. Leaving the cable connected may deplete your camera battery even if your camera is turned off.";

} // namespace

bool THalvexMainForm::IsTaskRunning() const
{
    return (FCameraImport && FCameraImport->IsTaskRunning()) || (FEmbed && FEmbed->IsRunning())
           || (FCameraSetup && FCameraSetup->IsDetecting());
}

void THalvexMainForm::CheckForUpdates(bool Automatic)
{
    if (FHelp)
        FHelp->UpdateCheck().CheckForUpdates(Automatic);
}

void THalvexMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void THalvexMainForm::FormShow()
{
    if (FRepeatedFormShow || !FAppSettings)
        return;
    FRepeatedFormShow = true;
    const bool updateCheckEnabled = IsAutomaticUpdateCheckEnabled(*FAppSettings);
    const bool walkthroughEnabled = !FAppSettings->ReadValue(QStringLiteral("skip_walkthrough"), false);
    if (!updateCheckEnabled && !walkthroughEnabled)
        return;
    ++FStartProcedureScheduleCount;
    // A timer of the window: it dies with the window, so no thread is left
    // sleeping towards an application that is shutting down.
    QTimer::singleShot(kStartProcedureDelayMsec, this, [this, updateCheckEnabled, walkthroughEnabled] {
        if (!FUnattendedClose)
            RunStartProcedure(updateCheckEnabled, walkthroughEnabled);
    });
}

void THalvexMainForm::RunStartProcedure(bool updateCheckEnabled, bool walkthroughEnabled)
{
    if (!FAppSettings)
        return;
    // The enabled state is the one read at the first showing.
    if (updateCheckEnabled) {
        const double now = halvex::toDelphiDateTime(QDateTime::currentDateTime());
        const double lastCheck = FAppSettings->ReadValue(QString::fromLatin1(kLastUpdateCheckDateKey), 0.01);
        if (now - lastCheck > kAutomaticUpdateCheckIntervalDays)
            CheckForUpdates(true);
    }
    if (walkthroughEnabled)
        ShowWalkthrough();
}

bool THalvexMainForm::FormCloseQuery()
{
    return !IsTaskRunning();
}

void THalvexMainForm::CloseUnattended()
{
    FUnattendedClose = true;
    if (FCameraSetup)
        FCameraSetup->StopDetection(); // ends before its next driver
    if (!IsTaskRunning()) {
        close();
        return;
    }
    // The import stops before its next film, an embedding run before its
    // next image, without a question to anyone; the window closes when it
    // is over.
    if (FCameraImport)
        FCameraImport->CancelImport(true);
    if (FEmbed)
        FEmbed->StopRun();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        close();
    });
    watcher->setFuture(FCameraImport && FCameraImport->IsTaskRunning() ? FCameraImport->ImportTask()
                                                                          : FEmbed->Task());
}

void THalvexMainForm::FormClose()
{
    if (FAppSettings)
        SaveControlStates(*FAppSettings, FPersistentControls);
    // Nobody is there to answer when the session ends.
    if (FUnattendedClose)
        return;
    // Only a session that talked to a camera can have left the cable in.
    if (FPreferences.WarnAboutCameraConnectionOnExit && FCameraUsed)
        TMessageDialogEx::Show(QString::fromLatin1(kCableWarning), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, {},
                               TMsgDlgBtn::mbOK);
}

void THalvexMainForm::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore(); // the import task still runs; refused without a word
        return;
    }
    FormClose();
    event->accept();
}

void THalvexMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void THalvexMainForm::FormResize()
{
    UpdateImageInfoStripVisibility();
    if (FW->Shell.Layout_TopRightButtons)
        FW->Shell.Layout_TopRightButtons->setVisible(width() >= kTopRightButtonsMinWindowWidth);
}

void THalvexMainForm::UpdateImageInfoStripVisibility()
{
    if (FW->Shell.layoutImageInfoStrip && FW->ImageRoll.imgPreview)
        FW->Shell.layoutImageInfoStrip->setVisible(FMinImageInfoStripWidth <= FW->ImageRoll.imgPreview->width());
}

bool THalvexMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == FW->ImageRoll.imgPreview)
            UpdateImageInfoStripVisibility();
        else if (watched == FW->Shell.bbImportFilms || watched == FW->Embed.bbEmbed)
            PlaceOverlayProgressBars();
    }
    return QMainWindow::eventFilter(watched, event);
}
