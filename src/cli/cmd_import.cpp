// halvex-cli import PATH... [--replace]: imports camera data files and
// logbook exports, and the data files directly inside folders, into the
// per-user film library.

#include "app/import/data_file_import.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_session.h"

#include <QFileInfo>

namespace {

// Counters for the closing summary and the exit code. Examined counts each file reached inside the
// loop, unreadable ones included, while a path that filesOf rejects adds to Failed only.
struct TImportTally {
    int Examined = 0;
    int Imported = 0;
    int NotNew = 0;
    int NotData = 0;
    int Failed = 0;
};

// The files a path stands for; false (with a message) when it cannot be read.
bool filesOf(const QString &Path, QStringList &Files, QTextStream &Err)
{
    // A folder must be readable to be listed. A file only has to exist here, because the caller
    // checks its readability file by file.
    const QFileInfo info(Path);
    if (info.isDir()) {
        if (!info.isReadable()) {
            Err << Path << ": cannot read the folder\n";
            return false;
        }
        Files = TDataFileImport::DataFilesInFolder(Path);
        return true;
    }
    if (!info.exists()) {
        Err << Path << ": no such file or folder\n";
        return false;
    }
    Files = {Path};
    return true;
}

} // namespace

int RunImportCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Imports camera data files and logbook exports (and the .txt, .json and .xml files in folders)."));
    parser.addOption({QStringLiteral("replace"), QStringLiteral("Replace films already in the library (default: skip them).")});
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Data file or folder."), QStringLiteral("PATH..."));
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty()) {
        session.Err << "halvex-cli: import needs at least one file or folder\n";
        return kExitUsage;
    }
    const bool replace = parser.isSet(QStringLiteral("replace"));

    TImportTally tally;
    // Interrupts are polled between paths and between files, so a request takes effect once the
    // file being imported is done.
    TCliInterrupt interrupt;
    try {
        TDataFileImport importer(session.Classes, session.FilmDB(), &session.Port);
        // Called for a film the library already holds. --replace decides whether it is
        // overwritten, and each such film gets its own line.
        importer.OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &allow) {
            allow = replace;
            session.Out << "  film " << info.FilmNumber << " is already in the library: "
                        << (replace ? "replaced" : "skipped") << "\n";
        };
        importer.DefaultRights = session.DefaultRights();
        for (const QString &path : paths) {
            if (TCliInterrupt::Requested())
                break;
            QStringList files;
            // This is decided before filesOf. A path that is not a folder counts as named, which
            // turns a NotADataFile outcome into a failure further down.
            const bool named = !QFileInfo(path).isDir();
            if (!filesOf(path, files, session.Err)) {
                ++tally.Failed;
                continue;
            }
            for (const QString &file : files) {
                if (TCliInterrupt::Requested())
                    break; // between files: what was stored stays
                ++tally.Examined;
                if (!QFileInfo(file).isReadable()) {
                    session.Err << file << ": cannot read the file\n";
                    ++tally.Failed;
                    continue;
                }
                // An exception while importing one file adds to Failed and the loop goes on. The
                // outer catch only sees failures outside this block, such as building the
                // importer, and then returns without a summary.
                try {
                    const TFileImportResult result = importer.Import(file);
                    switch (result.Outcome) {
                    case TFileImportOutcome::Imported:
                        ++tally.Imported;
                        session.Out << file << ": imported as " << result.CameraFullName << "\n";
                        // An imported file may still bring a message. It goes to the error stream
                        // while the file counts as imported.
                        if (!result.Message.isEmpty())
                            session.Err << file << ": " << TCliPrompts::PlainText(result.Message) << "\n";
                        break;
                    case TFileImportOutcome::Rejected:
                        ++tally.Failed;
                        session.Err << file << ": rejected: " << TCliPrompts::PlainText(result.Message) << "\n";
                        break;
                    case TFileImportOutcome::NotNew:
                        ++tally.NotNew;
                        session.Out << file << ": no new film data\n";
                        break;
                    case TFileImportOutcome::NotADataFile:
                        // A file named on the command line was meant as film data:
                        // failing to read it is an error, another file in a folder is not.
                        ++(named ? tally.Failed : tally.NotData);
                        session.Err << file << ": not a film data file: " << result.Message << "\n";
                        break;
                    }
                } catch (const std::exception &e) {
                    ++tally.Failed;
                    session.Err << file << ": error: " << TCliPrompts::PlainText(QString::fromUtf8(e.what())) << "\n";
                }
                // Flushing after each file shows progress during a long import instead of only at
                // exit.
                session.Out.flush();
            }
        }
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(QString::fromUtf8(e.what())) << "\n";
        return kExitError;
    }

    // The summary is printed after a cancel too, so a script sees what was stored before it.
    session.Out << "Files examined: " << tally.Examined << ", imported: " << tally.Imported
                << ", no new data: " << tally.NotNew << ", not data files: " << tally.NotData
                << ", failed: " << tally.Failed << "\n";
    // A cancel wins over failures for the exit code. Otherwise only Failed matters, so files
    // without new data, or non-data files in folders, still give kExitOk.
    if (TCliInterrupt::Requested()) {
        session.Err << "The import was cancelled.\n";
        return kExitCancelled;
    }
    return tally.Failed > 0 ? kExitError : kExitOk;
}
