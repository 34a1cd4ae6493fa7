// halvex-cli download [--port DEVICE] [--replace] [--delete]: stores the
// connected camera's films in the per-user film library.

#include "cli/cli_commands.h"
#include "cli/cli_detect_camera.h"
#include "cli/cli_session.h"

namespace {

const char *kNotDownloaded = "Film data could not be downloaded. Please power cycle your camera and try again.";
const char *kNotDeleted = "Film data could not be deleted. Please power cycle your camera and try again.";
const char *kInterrupted =
    "NOTE: Not all film records may have been downloaded due a camera registry error. You may need to power-cycle "
    "and reconnect your camera before proceeding.";

} // namespace

int RunDownloadCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Downloads the films of the connected camera into the film library."));
    TCliSession::AddPortOptions(parser);
    parser.addOption({QStringLiteral("replace"), QStringLiteral("Replace films already in the library (default: skip them).")});
    parser.addOption({QStringLiteral("delete"), QStringLiteral("Erase the camera's film memory after a successful download.")});
    if (!session.Parse(parser, Args))
        return kExitUsage;
    if (parser.isSet(QStringLiteral("help"))) {
        session.Out << parser.helpText();
        return kExitOk;
    }
    session.ApplyPortOptions(parser);
    const bool replace = parser.isSet(QStringLiteral("replace"));

    try {
        std::unique_ptr<TCameraBase> camera;
        const TCliExitCode detected = DetectCamera(session, camera, true);
        if (detected != kExitOk)
            return detected;
        const TCameraClass &cls = camera->CameraClass();
        session.Out << "Camera: " << cls.GetCameraFullName() << "\n";

        camera->OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &allow) {
            allow = replace;
            session.Out << "Film " << info.FilmNumber << " is already in the library: "
                        << (replace ? "replaced" : "skipped") << "\n";
        };
        camera->AfterAddFilm = [&](int filmId) { session.ApplyDefaultRights(filmId); };
        camera->OnFilmDataDownloadProgress = [&](int done, int total) {
            if (session.Verbose)
                session.Err << "Downloaded " << done << " of " << total << Qt::endl;
        };

        int downloaded = 0;
        int accepted = 0;
        bool ok = false;
        try {
            ok = camera->DownloadFilmData(downloaded, accepted);
        } catch (const std::exception &e) {
            session.Err << "There was an error while importing film data.\n\n"
                        << TCliPrompts::PlainText(QString::fromUtf8(e.what())) << "\n";
            return kExitError;
        }
        if (!ok) {
            session.Err << kNotDownloaded << "\n";
            return kExitError;
        }
        session.Out << "Films found: " << downloaded << "\n";
        session.Out << "Films stored: " << accepted << "\n";
        if (camera->LastFilmDataDownloadInterrupted())
            session.Err << kInterrupted << "\n";
        const QString extra = camera->GetExtraAfterImportPrompt();
        if (!extra.isEmpty())
            session.Out << TCliPrompts::PlainText(extra).trimmed() << "\n";

        if (parser.isSet(QStringLiteral("delete"))) {
            if (!cls.SupportsFilmDeletion()) {
                session.Out << "The " << cls.GetCameraFullName() << " keeps its film data: nothing to erase.\n";
            } else if (camera->DeleteFilmData()) {
                session.Out << "Film data has been deleted from your " << cls.GetCameraFullName() << ".\n";
            } else {
                session.Err << kNotDeleted << "\n";
                return kExitError;
            }
        }
        return kExitOk;
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(QString::fromUtf8(e.what())) << "\n";
        return kExitError;
    }
}
