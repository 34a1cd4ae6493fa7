// halvex-cli download [--port DEVICE] [--replace] [--delete]: stores the
// connected camera's films in the per-user film library. It runs the same
// import as "Import Data" in the window, so the user reads the same summary.

#include "app/import/camera_import.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_session.h"
#include "common/halvex_error.h"

namespace {

// The import as the command line shows it: duplicates follow --replace, the
// erase follows --delete, progress goes to standard error with --verbose.
class TCliImportView : public TCameraImportView {
public:
    // The view holds the session by reference, so it must not outlive it; Replace and Delete are
    // the parsed --replace and --delete flags.
    TCliImportView(TCliSession &Session, bool Replace, bool Delete)
        : FSession(Session), FReplace(Replace), FDelete(Delete)
    {
    }

    void ImportStarting() override {}
    void DownloadStarting() override {}
    void DownloadEnded() override {}
    void ProgressStart() override {}
    // Progress is printed only with --verbose, and on standard error, so standard output carries
    // only the summary; a Total of zero or less prints the count alone.
    void Progress(double, int Done, int Total) override
    {
        if (!FSession.Verbose)
            return;
        if (Total > 0)
            FSession.Err << "Downloaded " << Done << " of " << Total << Qt::endl;
        else // a body that knows its count only at the end
            FSession.Err << "Downloaded " << Done << Qt::endl;
    }
    void ProgressComplete() override {}

    // Called for a film that is already in the library: the return value FReplace makes --replace
    // overwrite the film and its absence skip it, and the choice is reported on standard output
    // either way.
    bool AskFilmOverwrite(const TFilmInfo &FilmInfo) override
    {
        FSession.Out << "Film " << FilmInfo.FilmNumber << " is already in the library: "
                     << (FReplace ? "replaced" : "skipped") << "\n";
        return FReplace;
    }

    std::optional<TDefaultRights> DefaultRights() override { return FSession.DefaultRights(); }

    // The import reads this word instead of asking whether to erase: "always" with --delete,
    // "never" without it.
    QString FilmDataDeletionWord() override
    {
        return FDelete ? QStringLiteral("always") : QStringLiteral("never");
    }

    void ImportFinished(const QString &) override {}
    void ImportRestored() override {}

private:
    TCliSession &FSession;
    bool FReplace;
    bool FDelete;
};

// EraseAsked is the --delete flag. For example, a completed import with --delete where not every
// film was stored gives kExitError, even though the import itself ended normally.
TCliExitCode ExitCodeOf(const TCameraImport &Import, bool EraseAsked)
{
    switch (Import.Result()) {
    case TCameraImportResult::NoAdapter:
        return kExitNoAdapter;
    case TCameraImportResult::NoCamera:
        return kExitNoCamera;
    case TCameraImportResult::Cancelled:
        return kExitCancelled;
    case TCameraImportResult::Completed:
        // Films may be left unread in the camera: no script may take that for success.
        return Import.EraseFailed() || Import.Interrupted() || (EraseAsked && !Import.EverythingStored())
                   ? kExitError
                   : kExitOk;
    // Any other result, Disconnected included, maps to kExitError.
    default:
        return kExitError;
    }
}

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
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    session.ApplyPortOptions(parser);
    // Read once here because both the view and ExitCodeOf, after the run, need it.
    const bool erase = parser.isSet(QStringLiteral("delete"));

    try {
        TCliImportView view(session, parser.isSet(QStringLiteral("replace")), erase);
        TCameraImport import(session.Port, session.Classes, session.FilmDB().databaseName(), session.Prompts, view);
        // The interrupt object lives for the whole try block; Watch gives it the import only while
        // Run is in progress, and it is reset to nullptr straight after.
        TCliInterrupt interrupt;
        TCliInterrupt::Watch(&import);
        import.Run();
        TCliInterrupt::Watch(nullptr);
        // Flushing the verbose progress before the summary keeps the standard error lines ahead of
        // the summary lines on a shared terminal.
        session.Err.flush();
        // A cancelled or disconnected import may already have stored some films, so their count is
        // printed before the early return.
        if (import.Result() == TCameraImportResult::Cancelled || import.Result() == TCameraImportResult::Disconnected)
            session.Out << "Films stored: " << import.RollsAccepted() << "\n";
        // Only a completed import reaches the full summary below.
        if (import.Result() != TCameraImportResult::Completed)
            return ExitCodeOf(import, erase);

        session.Out << "Camera: " << import.CameraFullName() << "\n";
        session.Out << "Films found: " << import.RollsDownloaded() << "\n";
        session.Out << "Films stored: " << import.RollsAccepted() << "\n";
        if (import.Interrupted())
            session.Out << "Not all films may have been downloaded.\n";
        // cls is null when the tag names no known class; in that case the first branch below
        // cannot match.
        const TCameraClass *cls = session.Classes.ClassByTag(import.CameraTypeTag());
        // At most one erase message is printed, checked in this order: a camera without film
        // deletion, an erase done without a prompt shown, abandoned films, then incomplete films.
        if (erase && cls && !cls->SupportsFilmDeletion())
            session.Out << "The " << import.CameraFullName() << " keeps its film data: nothing to erase.\n";
        else if (import.Erased() && !import.DeletionPromptShown())
            session.Out << "Film data has been deleted from your " << import.CameraFullName() << ".\n";
        else if (erase && import.FilmsAbandoned() > 0)
            session.Out << "The camera was not erased: " << import.FilmsAbandoned()
                        << " film(s) could not be stored.\n";
        else if (erase && import.FilmsLeftIncomplete() > 0)
            session.Out << "The camera was not erased: " << import.FilmsLeftIncomplete()
                        << " film(s) are incomplete in the library.\n";
        return ExitCodeOf(import, erase);
    } catch (const std::exception &e) {
        // Any exception from building or running the import becomes plain text on standard error
        // and exit code kExitError.
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
}
