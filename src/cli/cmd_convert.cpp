// halvex-cli convert FILM_ID [--folder DIR] [--out DIR] [--format tiff|jpeg]
// [--space srgb|adobergb|prophoto|linear] [--bw] [--base FRAME:X,Y,W,H]
// [--neutral FRAME:X,Y,W,H]... [--exposure FRAME=EV]... [--overwrite] [--switch]:
// turns the camera scans of a roll's negatives into positives with one film
// base and one channel balance for the whole roll. The choices are kept
// with the film; the next run starts from them. Ctrl+C stops it: the
// positive in progress is not written.

#include "app/negatives/negative_conversion.h"
#include "app/negatives/positive_embedding.h"
#include "app/negatives/worker_decoding.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_session.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace halvex;
using namespace halvex::negatives;

namespace {

// FRAME: the number of the frame the scan is paired with; for a roll
// without frames, the scan's position (1 for the first).
int rollIndexOf(const TNegativeRoll &Roll, int Frame)
{
    // A scan paired with the frame number wins; RollIndexOfFrame gives a negative index when there
    // is none.
    const int paired = RollIndexOfFrame(Roll, Frame);
    if (paired >= 0)
        return paired;
    // Counting by position applies only when no frame number in the roll is positive. With three
    // such scans, Frame 2 gives index 1 and Frame 4 gives -1. Once any scan is paired, an unpaired
    // frame number gives -1.
    const bool anyPaired = std::any_of(Roll.FrameNumbers.begin(), Roll.FrameNumbers.end(), [](int n) { return n > 0; });
    return !anyPaired && Frame >= 1 && Frame <= Roll.Scans.size() ? Frame - 1 : -1;
}

// "12:100,200,50,40": the scan of frame 12 and the area there.
std::optional<TNegativeArea> parseArea(const TNegativeRoll &Roll, const QString &Text, QString &Error)
{
    // Only digits are accepted, so a negative or missing coordinate fails the match. X and Y are
    // not checked against the scan's size here.
    static const QRegularExpression form(QStringLiteral("^(\\d+):(\\d+),(\\d+),(\\d+),(\\d+)$"));
    const QRegularExpressionMatch m = form.match(Text);
    if (!m.hasMatch()) {
        Error = QStringLiteral("'%1' is not FRAME:X,Y,W,H").arg(Text);
        return std::nullopt;
    }
    const int index = rollIndexOf(Roll, m.captured(1).toInt());
    if (index < 0) {
        Error = QStringLiteral("frame %1 has no scan in the roll").arg(m.captured(1));
        return std::nullopt;
    }
    // A zero width or height is rejected below. For "12:100,200,50,40" the area starts at
    // (100,200) and is 50 wide and 40 high.
    const QRect rect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    if (rect.width() <= 0 || rect.height() <= 0) {
        Error = QStringLiteral("'%1' has an empty area").arg(Text);
        return std::nullopt;
    }
    // The area is keyed by the scan's file name, not its full path.
    return TNegativeArea{QFileInfo(Roll.Scans[index]).fileName(), rect};
}

} // namespace

int RunConvertCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts the camera scans (raw, DNG or 16-bit TIFF) of a roll of negatives into positives, with one "
        "film base and one channel balance for the whole roll; per frame only the exposure differs. The "
        "positives go into \"Positives\" beside the scans. A slide film is not inverted."));
    parser.addOption({QStringLiteral("folder"), QStringLiteral("The scans' folder (default: the roll's)."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Where the positives go."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("format"), QStringLiteral("tiff (16-bit, the default) or jpeg."), QStringLiteral("FORMAT")});
    parser.addOption({QStringLiteral("space"), QStringLiteral("srgb (the default), adobergb, prophoto or linear."),
                      QStringLiteral("SPACE")});
    parser.addOption({QStringLiteral("bw"), QStringLiteral("Black-and-white negatives: one density, grey positives.")});
    parser.addOption({QStringLiteral("base"), QStringLiteral("Unexposed film (the film base) on frame FRAME."),
                      QStringLiteral("FRAME:X,Y,W,H")});
    parser.addOption({QStringLiteral("neutral"), QStringLiteral("A grey area; two or more set the channel balance."),
                      QStringLiteral("FRAME:X,Y,W,H")});
    parser.addOption({QStringLiteral("exposure"), QStringLiteral("A frame's exposure correction in EV."),
                      QStringLiteral("FRAME=EV")});
    parser.addOption({QStringLiteral("overwrite"), QStringLiteral("Replace positives that exist already.")});
    parser.addOption({QStringLiteral("switch"),
                      QStringLiteral("Make the positives the roll's images (pairing, embedding, contact sheets) and "
                                     "write each its frame's data.")});
    parser.addPositionalArgument(QStringLiteral("FILM_ID"), QStringLiteral("Film id in the library."));
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const std::optional<qint64> filmId = TCliSession::FilmIdArgument(parser.positionalArguments());
    // Exactly one positional argument, a positive film id, is accepted.
    if (!filmId || parser.positionalArguments().size() != 1) {
        session.Err << "halvex-cli: convert needs one film id\n";
        return kExitUsage;
    }

    try {
        const QSqlDatabase db = session.FilmDB();
        // An empty --folder value leaves the roll's own folder in use.
        const TNegativeRoll roll = ReadNegativeRoll(db, *filmId, parser.value(QStringLiteral("folder")));
        // The run starts from the film's saved choices. Each option given below replaces only its
        // own part, and an option left out keeps the saved choice.
        TNegativeRollSettings settings = LoadNegativeSettings(db, *filmId);
        if (parser.isSet(QStringLiteral("format"))) {
            const auto format = OutputFormatNamed(parser.value(QStringLiteral("format")));
            if (!format) {
                session.Err << "halvex-cli: unknown format '" << parser.value(QStringLiteral("format")) << "' (tiff or jpeg)\n";
                return kExitUsage;
            }
            settings.Format = *format;
        }
        if (parser.isSet(QStringLiteral("space"))) {
            const auto space = OutputSpaceNamed(parser.value(QStringLiteral("space")));
            if (!space) {
                session.Err << "halvex-cli: unknown colour space '" << parser.value(QStringLiteral("space"))
                            << "' (srgb, adobergb, prophoto or linear)\n";
                return kExitUsage;
            }
            settings.Space = *space;
        }
        // --bw can only set black-and-white. Without it, the saved kind or the roll's default
        // applies.
        if (parser.isSet(QStringLiteral("bw")))
            settings.Kind = TFilmKind::BlackAndWhite;
        // The error text is shared by every parseArea call and is read only right after a failure.
        QString error;
        if (parser.isSet(QStringLiteral("base"))) {
            settings.Base = parseArea(roll, parser.value(QStringLiteral("base")), error);
            if (!settings.Base) {
                session.Err << "halvex-cli: --base: " << error << "\n";
                return kExitUsage;
            }
        }
        if (parser.isSet(QStringLiteral("neutral"))) {
            // Any --neutral replaces the whole saved list; without the option the saved neutrals
            // stay.
            settings.Neutrals.clear();
            for (const QString &text : parser.values(QStringLiteral("neutral"))) {
                const auto area = parseArea(roll, text, error);
                if (!area) {
                    session.Err << "halvex-cli: --neutral: " << error << "\n";
                    return kExitUsage;
                }
                settings.Neutrals << *area;
            }
        }
        // Accepts forms such as "12=-0.5", "3=+1" and "5=2". ".5" and "1e2" do not match. A
        // malformed text and a frame with no scan get the same message.
        static const QRegularExpression exposureForm(QStringLiteral("^(\\d+)=([-+]?\\d+(\\.\\d+)?)$"));
        for (const QString &text : parser.values(QStringLiteral("exposure"))) {
            const QRegularExpressionMatch m = exposureForm.match(text);
            const int index = m.hasMatch() ? rollIndexOf(roll, m.captured(1).toInt()) : -1;
            if (index < 0) {
                session.Err << "halvex-cli: --exposure: '" << text << "' is not FRAME=EV for a frame of the roll\n";
                return kExitUsage;
            }
            // Exposures are keyed by scan file name, as the areas are.
            settings.ExposureEV.insert(QFileInfo(roll.Scans[index]).fileName(), m.captured(2).toDouble());
        }
        // With no kind set, the roll's default kind decides. For a slide film only a notice is
        // printed, and the run goes on.
        if (settings.Kind.value_or(roll.DefaultKind) == TFilmKind::Slide)
            session.Out << "The film is a slide film: its scans are positives already and are not inverted.\n";

        const QString folder = PositivesFolder(roll, settings, parser.value(QStringLiteral("out")));
        const bool overwrite = parser.isSet(QStringLiteral("overwrite"));
        // Existing targets are checked before any conversion. Without --overwrite, a single
        // existing positive stops the run before anything is written, and the message names only
        // the first one.
        const QStringList existing = ExistingPositives(roll, settings, folder);
        if (!existing.isEmpty() && !overwrite) {
            session.Err << "Error: " << existing.size() << " positives exist already in "
                        << QDir::toNativeSeparators(folder) << " (" << existing.first()
                        << (existing.size() > 1 ? ", ..." : "") << "); nothing was written. Use --overwrite to replace them.\n";
            return kExitError;
        }

        // Signal handling covers only the conversion. A Ctrl+C during the reading and checks above
        // ends the program at once.
        TCliInterrupt interrupt;
        TConversionProgress progress;
        progress.Stop = &TCliInterrupt::Requested;
        // Done counts from zero, so Done 0 of Total 36 prints "(1 of 36)". Captions are printed
        // only with --verbose.
        progress.Step = [&](int Done, int Total, const QString &Caption) {
            if (session.Verbose && !Caption.isEmpty())
                session.Err << Caption << " (" << Done + 1 << " of " << Total << ")\n";
        };
        const TRollOutcome outcome = ConvertNegativeRoll(db, roll, settings, folder, overwrite, progress, WorkerScanDecoder());
        // A stopped run returns before the per-frame report, with kExitCancelled.
        if (outcome.Stopped) {
            session.Err << "Interrupted: the positive in progress was not written.\n";
            return kExitCancelled;
        }
        int failed = 0;
        for (const TFrameOutcome &frame : outcome.Frames) {
            session.Out << QFileInfo(frame.Scan).fileName() << ": ";
            // An empty positive path marks a failed frame; its error is printed and it counts
            // toward the exit code.
            if (frame.Positive.isEmpty()) {
                ++failed;
                session.Out << "failed: " << frame.Error << "\n";
                continue;
            }
            session.Out << QDir::toNativeSeparators(frame.Positive);
            if (!frame.Flags.isEmpty())
                session.Out << " (" << frame.Flags.join(QStringLiteral("; ")) << ")";
            session.Out << "\n";
        }
        session.Out << outcome.Written() << " of " << outcome.Frames.size() << " positives written to "
                    << QDir::toNativeSeparators(folder) << "\n";
        // The switch happens only when every frame converted and --switch was given. Any failure
        // gives kExitError and leaves the roll's images unchanged.
        if (failed > 0 || !parser.isSet(QStringLiteral("switch")))
            return failed == 0 ? kExitOk : kExitError;
        SwitchRollToPositives(db, roll, outcome);
        // The camera make and model are taken from the first frame's outcome.
        NoteDigitisingCamera(db, *filmId, outcome.Frames.front().CameraMake, outcome.Frames.front().CameraModel);
        session.Out << "The roll's images are now its positives.\n";
        // Embedding uses the session's prompts, so any question takes its default answer. If
        // embedding does not complete, the switch made above stays and the user is told to run
        // embed.
        const TEmbedRunResult embedded = EmbedFrameDataIntoPositives(db, session.Classes, session.Prompts, *filmId);
        if (embedded != TEmbedRunResult::Completed) {
            session.Err << "The frames' data could not be written into every positive: run 'halvex-cli embed "
                        << *filmId << "' to finish.\n";
            return kExitError;
        }
        session.Out << "The positives carry their frames' data.\n";
        return kExitOk;
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
}
