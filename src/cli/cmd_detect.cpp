// halvex-cli detect [--port DEVICE] [--verbose]: names the connected camera.

#include "cli/cli_commands.h"
#include "cli/cli_detect_camera.h"
#include "cli/cli_session.h"

int RunDetectCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Finds the camera adapter and names the camera connected to it."));
    TCliSession::AddPortOptions(parser);
    if (!session.Parse(parser, Args))
        return kExitUsage;
    if (parser.isSet(QStringLiteral("help"))) {
        session.Out << parser.helpText();
        return kExitOk;
    }
    session.ApplyPortOptions(parser);

    std::unique_ptr<TCameraBase> camera;
    const TCliExitCode code = DetectCamera(session, camera, false);
    if (code == kExitOk)
        session.Out << camera->CameraClass().GetCameraFullName() << "\n";
    return code;
}
