// halvex-cli embed FILM_ID [--folder DIR] [--no-backup] [--reverse]
// [--start-frame N] [--dry-run]: writes the film's shooting data and metadata
// into its scans, as "Embed Data" does in the window: the same pairing, count
// check, backup, per-image embedding and embedded state. --dry-run prints the
// pairing and writes nothing. Ctrl+C or SIGTERM stops the run between images: the image in
// progress is finished or left untouched, and the film stays not embedded.

#include "app/embedding/embed_run.h"
#include "app/embedding/embed_summary.h"
#include "app/scans/image_roll_store.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_session.h"
#include "common/halvex_error.h"
#include "images/image_roll_files.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// One line per image on standard output.
class TCliEmbedView : public TEmbedRunView {
public:
    explicit TCliEmbedView(TCliSession &Session) : FSession(Session) {}

    void BackupProgress(int, int) override {}
    void Progress(int) override {}
    // Called once per processed image; an empty Error means the image was embedded. The flush
    // after each line lets progress show while the run continues.
    void ImageDone(int, const QString &ImageFilename, const QString &Error) override
    {
        if (Error.isEmpty())
            FSession.Out << ImageFilename << ": embedded\n";
        else
            FSession.Out << ImageFilename << ": failed: " << TCliPrompts::PlainText(Error) << "\n";
        FSession.Out.flush();
    }

private:
    TCliSession &FSession;
};

// "scan_03.tif<TAB>3<TAB>1/250<TAB>f/8<TAB>2026-05-01 10:00:00", or
// "scan_00.tif<TAB>excluded".
void PrintPairing(QTextStream &Out, const halvex::TRollPairing &Pairing)
{
    // Every image gets one line; FrameOf(i) gives the frame paired with image i, or null when the
    // image has none, which prints "excluded".
    for (int i = 0; i < Pairing.Images.size(); ++i) {
        Out << QFileInfo(Pairing.Images.at(i).ImageFilename).fileName();
        if (const halvex::TPairingFrame *frame = Pairing.FrameOf(i))
            Out << '\t' << frame->Number << '\t' << frame->Shutter << '\t' << frame->Aperture << '\t' << frame->Date;
        else
            Out << "\texcluded";
        Out << '\n';
    }
    Out.flush();
}

} // namespace

// The steps run in order: parse, resolve the folder and order, pair, check counts, store changed
// settings, embed. Usage, lookup and count errors therefore all return before anything is written
// to the film or its images.
int RunEmbedCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Embeds a film's data into its scanned images."));
    parser.addOption({QStringLiteral("folder"),
                      QStringLiteral("Make DIR the film's image folder (its images in file-name order) and embed "
                                     "into them; without it, the film's stored folder and order are used."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("no-backup"), QStringLiteral("Do not copy the images into \"Halvex Backup\" first.")});
    parser.addOption({QStringLiteral("reverse"),
                      QStringLiteral("Reverse the images' order (labs and bodies that count backwards); stored with "
                                     "the film unless --dry-run.")});
    parser.addOption({QStringLiteral("start-frame"),
                      QStringLiteral("The first image belongs to frame N; images standing for frames before the "
                                     "film's first are left out. Stored with the film unless --dry-run."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("dry-run"),
                      QStringLiteral("Print what each image would receive (file name, frame number, shutter, "
                                     "aperture, date, or \"excluded\") and write nothing.")});
    parser.addPositionalArgument(QStringLiteral("FILM_ID"), QStringLiteral("Film id, as 'halvex-cli films' lists it."));
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const QStringList positional = parser.positionalArguments();
    const std::optional<qint64> filmArg = TCliSession::FilmIdArgument(positional);
    // Exactly one positional argument is accepted, and it must parse as a film id; anything else
    // exits with kExitUsage.
    if (positional.size() != 1 || !filmArg) {
        session.Err << "halvex-cli: embed needs one film id\n";
        return kExitUsage;
    }
    const qint64 filmID = *filmArg;
    std::optional<int> startFrame;
    if (parser.isSet(QStringLiteral("start-frame"))) {
        bool ok = false;
        // toInt clears ok for non-numeric text, so "--start-frame abc" is a usage error. Without
        // the option, startFrame stays empty until the stored value is taken below.
        startFrame = parser.value(QStringLiteral("start-frame")).toInt(&ok);
        if (!ok) {
            session.Err << "halvex-cli: --start-frame needs a frame number\n";
            return kExitUsage;
        }
    }
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    const bool reverse = parser.isSet(QStringLiteral("reverse"));

    try {
        TImageRollStore store(session.FilmDB());
        const TImageRollStore::TFilmImageRoll stored = store.Read(filmID);
        // An unknown id is reported as an error rather than a usage error.
        if (!stored.Found) {
            session.Err << "There is no film with the id " << filmID << ".\n";
            return kExitError;
        }
        const bool newFolder = parser.isSet(QStringLiteral("folder"));
        QString folder;
        QStringList images;
        if (newFolder) {
            // The folder is made absolute so that the path stored with the film does not depend on
            // the current directory.
            folder = QFileInfo(parser.value(QStringLiteral("folder"))).absoluteFilePath();
            if (!QFileInfo(folder).isDir()) {
                session.Err << folder << ": no such folder\n";
                return kExitError;
            }
            images = halvex::ListImageFiles(folder);
            if (images.isEmpty()) {
                session.Err << "No image files were found in this folder. Please choose another folder.\n";
                return kExitError;
            }
        } else {
            folder = stored.Folder;
            if (folder.isEmpty()) {
                session.Err << "The film has no image folder yet: choose one with --folder DIR.\n";
                return kExitError;
            }
            // Without a stored order the folder is listed afresh; with one, ImageFilesInOrder
            // follows that order.
            images = stored.FileOrder.isEmpty() ? halvex::ListImageFiles(folder)
                                                : halvex::ImageFilesInOrder(folder, stored.FileOrder);
        }
        // Reversal comes after either source of the list is chosen, so --reverse applies to both a
        // new and a stored folder.
        if (reverse)
            std::reverse(images.begin(), images.end());
        // An explicit --start-frame wins; otherwise the film's stored start frame is used, which
        // may itself be empty.
        if (!startFrame)
            startFrame = stored.StartFrame;
        const halvex::TRollPairing pairing = halvex::PairRoll(images, store.PairingFrames(filmID), startFrame);
        // A dry run prints the pairing before the count check, so a mismatched pairing is still
        // shown before the mismatch is reported.
        if (dryRun)
            PrintPairing(session.Out, pairing);
        // An empty text means the pairable frames and the pairable images agree in number.
        const QString mismatch = TEmbedRun::CountMismatchText(pairing.PairableFrames, pairing.PairableImages);
        if (!mismatch.isEmpty()) {
            session.Err << mismatch << "\n";
            return kExitError;
        }
        if (dryRun)
            return kExitOk;
        // This is reached only after the count check and never on a dry run. Any change of folder,
        // order or start frame stores all three and marks the film for re-embedding. For example,
        // giving --start-frame 2 to a film with no stored start frame counts as a change.
        if (newFolder || reverse || startFrame != stored.StartFrame) {
            // As in the window: the folder, order and start frame are the film's from now on.
            store.SetFolder(filmID, folder);
            store.StoreImageOrder(filmID, halvex::JoinImageOrder(images));
            store.SetStartFrame(filmID, startFrame);
            store.RequireReEmbed(filmID);
        }

        // Images before the start frame receive nothing and stay untouched.
        TEmbedRunInput input;
        input.FilmID = filmID;
        // Pairs() yields only matched images, so input.FrameIDs and input.ImageFilenames stay
        // aligned index by index.
        for (const halvex::TImageFramePair &pair : pairing.Pairs()) {
            input.FrameIDs << pair.FrameID;
            input.ImageFilenames << pair.ImageFilename;
        }
        input.ImageFolder = folder;
        // A backup is made only when --no-backup is absent and the session's setting also asks for
        // one.
        input.Backup = !parser.isSet(QStringLiteral("no-backup")) && session.BackupImagesOnEmbed();
        input.StockKeyword = session.StockKeywordOnEmbed();
        input.SidecarNaming = session.SidecarNamingOnEmbed();

        TCliEmbedView view(session);
        TEmbedRun run(session.FilmDB().databaseName(), session.Classes, session.Prompts, view);
        TCliInterrupt interrupt;
        // The run is given TCliInterrupt::Requested as its stop check; the interrupt object above
        // must stay alive through Run.
        run.SetStopCheck(&TCliInterrupt::Requested);
        run.Run(input);
        // All five results print the counts. Only Completed returns kExitOk, Interrupted returns
        // kExitCancelled, and the other three return kExitError.
        switch (run.Result()) {
        case TEmbedRunResult::Completed:
        case TEmbedRunResult::Incomplete:
        case TEmbedRunResult::Cancelled:
        case TEmbedRunResult::Interrupted:
        case TEmbedRunResult::ChangedDuringRun:
            session.Out << "Images embedded: " << run.ImagesEmbedded() << ", failed: " << run.ImagesFailed()
                        << ", backed up: " << run.ImagesBackedUp() << "\n";
            if (run.Result() == TEmbedRunResult::Interrupted) {
                session.Err << "Interrupted: the film is not marked embedded; run the command again to finish.\n";
                return kExitCancelled;
            }
            if (run.Result() == TEmbedRunResult::Incomplete)
                session.Err << "Some images could not be written: the film is not marked embedded.\n";
            if (run.Result() == TEmbedRunResult::ChangedDuringRun)
                session.Err << halvex::kChangedDuringRunText << "\n";
            return run.Result() == TEmbedRunResult::Completed ? kExitOk : kExitError;
        // The backup failed, so no image was touched; the message names --no-backup as the way to
        // embed without it.
        case TEmbedRunResult::BackupDeclined:
            session.Err << "Nothing was embedded: the images could not be backed up (--no-backup embeds without "
                           "the backup).\n"
                        << run.BackupError() << "\n";
            return kExitError;
        default:
            return kExitError;
        }
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
}
