/*
 * Detects the attached camera in two steps. OpenAdapter looks up the port and opens it. TryDrivers
 * then walks the class list in order, creating each driver on that same port, and keeps the first
 * one whose Probe answers. FindConnectedCamera runs both steps and turns the outcome into at most
 * one user message, unless it is told to stay quiet or the search was stopped; ProbePort runs only
 * the adapter step. FPortReady is the only state the steps share, and it stays set for PortReady
 * to read afterwards.
 */
#include "app/import/camera_detection.h"

#include "app/user_prompts.h"
#include "cameras/camera_class_list.h"
#include "common/film_db_errors.h"
#include "common/ui_thread.h"
#include "link/serial_port_base.h"

#include <QThread>

const QString TCameraDetection::kNoAdapterMessage = QStringLiteral(
    "No Halvex camera adapters found.\r\n\r\nPlease connect a Halvex camera adapter and try again.");
const QString TCameraDetection::kCannotActivateMessage = QStringLiteral(
    "Cannot activate the camera adapter.\r\n\r\nPlease disconnect and reconnect your camera adapter and try again.");
// Shown only when the adapter opened but no driver answered, as an information box with two
// buttons.
const QString TCameraDetection::kFilmDataNotFoundMessage = QStringLiteral(
    "Film data not found."
    "\r\n\r\n* Nikon: Confirm the cable and camera connections are secure and the camera power is on."
    "\r\n\r\n* Canon: Confirm the cable and camera connections are secure, the camera power is on and the "
    "Canon 1V is in PC Mode (see camera User Manual)"
    "\r\n\r\n* Minolta: Confirm the SmartMedia Card and Reader are connected and functioning properly. To import "
    "Minolta data from a folder on your computer go to File-> Import Minolta Data from Folder.");

TCameraDetection::TCameraDetection(TSerialPortBase &Port, const TCameraClassList &Classes, TUserPrompts *Prompts)
    : FPort(Port), FClasses(Classes), FPrompts(Prompts)
{
}

void TCameraDetection::Log(const QString &Text)
{
    if (FDebugLog)
        FDebugLog(Text);
}

void TCameraDetection::ShowError(const QString &Text)
{
    if (!FPrompts)
        return;
    halvex::RunOnUIThread([&] { FPrompts->ShowMessage(TUserPrompts::Kind::Error, Text); });
}

QString TCameraDetection::OpenAdapter()
{
    // Cleared first, so a failed call never leaves an earlier success visible through PortReady.
    FPortReady = false;
    QString name;
    // Find reporting success with an empty name still counts as no adapter, so Open is never
    // called with an empty name.
    if (!FPort.Find(name) || name.isEmpty())
        return kNoAdapterMessage;
    if (!FPort.Open(name)) {
        // A port the user may not open needs another fix than reconnecting.
        const QString reason = FPort.OpenFailureMessage();
        // The port's own failure text wins; the generic reconnect advice is used only when the
        // port gives none.
        return reason.isEmpty() ? kCannotActivateMessage : reason;
    }
    FPortReady = true;
    return {};
}

bool TCameraDetection::ProbePort(bool SuppressErrors)
{
    // Example: with no adapter, OpenAdapter returns kNoAdapterMessage, so this returns false and
    // shows that text unless SuppressErrors is set.
    const QString failure = OpenAdapter();
    if (failure.isEmpty())
        return true;
    if (!SuppressErrors)
        ShowError(failure);
    return false;
}

bool TCameraDetection::FindConnectedCamera(std::unique_ptr<TCameraBase> &Camera, bool SuppressErrors)
{
    // Cleared up front so a false result always leaves Camera empty.
    Camera.reset();
    const QString adapterFailure = OpenAdapter();
    const bool adapterOpen = adapterFailure.isEmpty();
    // The drivers are tried even when the adapter failed; AdapterOpen is then false, so TryDrivers
    // skips the classes that report direct film download.
    if (TryDrivers(Camera, adapterOpen))
        return true;
    // A stopped search found nothing to tell about.
    if (SuppressErrors || (FStopRequested && FStopRequested()))
        return false;
    // When the adapter failed, its failure text is shown as an error; when it opened, the
    // film-data-not-found box is shown instead, and the chosen button is not read here.
    if (!adapterOpen) {
        ShowError(adapterFailure);
    } else if (FPrompts) {
        halvex::RunOnUIThread([&] {
            FPrompts->AskWithButtons(TUserPrompts::Kind::Information, kFilmDataNotFoundMessage,
                                     {QStringLiteral("Get Support"), QStringLiteral("Close")}, 1);
        });
    }
    return false;
}

bool TCameraDetection::TryDrivers(std::unique_ptr<TCameraBase> &Camera, bool AdapterOpen)
{
    for (const TCameraClass *cls : FClasses) {
        // Checked before each driver, so a stop lands between probes rather than inside one.
        if (FStopRequested && FStopRequested())
            return false;
        // Without an adapter only the memory-card readers can answer.
        if (!AdapterOpen && cls->SupportsDirectFilmDownload())
            continue;
        // Every candidate is built on the same port; one that does not answer is destroyed before
        // the next is created.
        std::unique_ptr<TCameraBase> candidate = cls->Create(&FPort);
        Log(QStringLiteral("Trying ") + cls->GetCameraFullName());
        bool answered = false;
        try {
            // When no valid handle was set, the driver is probed without a film database.
            if (FFilmDB.isValid())
                candidate->SetFilmDB(FFilmDB);
            answered = candidate->Probe();
        } catch (const EFilmDBError &) {
            throw; // the library failed, not the camera: the user must hear it
        } catch (const std::exception &e) {
            // A driver that trips over a wrong camera has simply not found its own.
            Log(QString::fromUtf8(e.what()));
        }
        // The first driver that answers wins and later classes are never created, so list order
        // decides between drivers that would both answer.
        if (answered) {
            Camera = std::move(candidate);
            return true;
        }
        Log(QStringLiteral("Not found"));
        candidate.reset();
        // A zero or negative pause skips the sleep; the pause also follows the last driver, before
        // false is returned.
        if (FRetryPauseMsec > 0)
            QThread::msleep(FRetryPauseMsec);
    }
    return false;
}
