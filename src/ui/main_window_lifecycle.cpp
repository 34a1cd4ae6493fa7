// Showing, closing and resizing the main window, and the start procedure.
#include "ui/main_window.h"

#include "app/app_settings.h"
#include "app/update_check.h"
#include "common/delphi_datetime.h"
#include "common/ui_thread.h"
#include "ui/camera_import_controller.h"
#include "ui/help_menu_controller.h"
#include "ui/message_dialog_ex.h"
#include "ui/settings_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QPointer>

namespace {

// Shown at close only when the exit warning checkbox in the settings form is checked.
const char *const kCableWarning =
    "ATTENTION: If you have a cable connected to your camera, make sure to disconnect the cable from your camera "
    "at this time. Leaving the cable connected may deplete your camera battery even if your camera is turned off.";

} // namespace

bool THalvexMainForm::IsSyncTaskActive() const
{
    // False whenever no camera import controller exists.
    return FCameraImport && FCameraImport->IsSyncTaskActive();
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
    // FRepeatedFormShow limits the start procedure to the first showing; later show events return
    // here.
    if (FRepeatedFormShow || !FAppSettings)
        return;
    FRepeatedFormShow = true;
    const bool updateCheckEnabled = IsAutomaticUpdateCheckEnabled(*FAppSettings);
    const bool walkthroughEnabled = !FAppSettings->ReadValue(QStringLiteral("skip_walkthrough"), false);
    // With both steps off, nothing is scheduled.
    if (!updateCheckEnabled && !walkthroughEnabled)
        return;
    // The delayed call checks the QPointer, so a window destroyed during the delay is not touched.
    QPointer<THalvexMainForm> self(this);
    ++FStartProcedureScheduleCount;
    FStartProcedure = halvex::SetTimeout(
        [self, updateCheckEnabled, walkthroughEnabled] {
            // At shutdown the delay may end after the application is gone.
            if (!QCoreApplication::instance() || !self)
                return;
            self->RunStartProcedure(updateCheckEnabled, walkthroughEnabled);
        },
        kStartProcedureDelayMsec);
}

void THalvexMainForm::RunStartProcedure(bool updateCheckEnabled, bool walkthroughEnabled)
{
    if (!FAppSettings)
        return;
    // The enabled state is the one read at the first showing.
    if (updateCheckEnabled) {
        // Both values are day counts as doubles; a missing last check date reads as 0.01, far
        // enough back that the interval has passed and the check runs.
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
    // Closing is refused while the import task runs, since the task still uses what the window
    // lent it.
    return !IsSyncTaskActive();
}

void THalvexMainForm::FormClose()
{
    // Control states are saved before the warning dialog opens.
    if (FAppSettings)
        FAppSettings->SaveControls();
    if (FSettingsForm && FSettingsForm->cbWarnOnExitAboutCameraConnection->isChecked())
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
    // The top right buttons hide when the window is narrower than kTopRightButtonsMinWindowWidth.
    if (Layout_TopRightButtons)
        Layout_TopRightButtons->setVisible(width() >= kTopRightButtonsMinWindowWidth);
}

void THalvexMainForm::UpdateImageInfoStripVisibility()
{
    // The strip shows only while the preview is at least FMinImageInfoStripWidth wide.
    if (layoutImageInfoStrip && imgPreview)
        layoutImageInfoStrip->setVisible(FMinImageInfoStripWidth <= imgPreview->width());
}

bool THalvexMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == imgPreview)
            UpdateImageInfoStripVisibility();
        else if (watched == bbImportFilms || watched == bbSyncFilm)
            PlaceOverlayProgressBars();
    }
    // Events always pass on to the base filter; this one only watches and never consumes.
    return QMainWindow::eventFilter(watched, event);
}
