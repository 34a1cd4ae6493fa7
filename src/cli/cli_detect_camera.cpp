/*
 * Runs the import's camera detection on the session's adapter port and driver list, with the film
 * library only when asked and with each driver's debug line on standard error under --verbose. A
 * failed search reports kExitNoCamera when the port was ready, and kExitNoAdapter otherwise.
 */
#include "cli/cli_detect_camera.h"

#include "app/import/camera_detection.h"
#include "cli/cli_session.h"

TCliExitCode DetectCamera(TCliSession &Session, std::unique_ptr<TCameraBase> &Camera, bool WithFilmDB)
{
    TCameraDetection detection(Session.Port, Session.Classes, &Session.Prompts);
    if (WithFilmDB)
        detection.SetFilmDB(Session.FilmDB());
    if (Session.Verbose)
        detection.SetDebugLog([&](const QString &line) { Session.Err << line << Qt::endl; });
    if (detection.FindConnectedCamera(Camera, false))
        return kExitOk;
    return detection.PortReady() ? kExitNoCamera : kExitNoAdapter;
}
