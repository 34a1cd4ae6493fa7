// halvex-cli detect [--port DEVICE] [--verbose]: names the connected camera.

#include "cli/cli_commands.h"
#include "cli/cli_detect_camera.h"
#include "cli/cli_session.h"

// DetectCamera finds the adapter and the camera and returns the exit code; the camera is
// dereferenced only when that code is kExitOk, and the same code is returned in every case.
int RunDetectCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Finds the camera adapter and names the camera connected to it."));
    TCliSession::AddPortOptions(parser);
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    session.ApplyPortOptions(parser);

    std::unique_ptr<TCameraBase> camera;
    const TCliExitCode code = DetectCamera(session, camera, false);
    if (code == kExitOk)
        session.Out << camera->CameraClass().GetCameraFullName() << "\n";
    return code;
}
