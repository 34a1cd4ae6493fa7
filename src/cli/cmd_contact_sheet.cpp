// halvex-cli contact-sheet FILM_ID OUT.pdf [--paper a4|letter] [--columns N]
// [--sleeve]: the roll's contact sheet (or its sleeve index) as a PDF, made
// as "Contact Sheet..." makes it in the window.

#include "app/contact_sheet/contact_sheet_data.h"
#include "app/contact_sheet/contact_sheet_writer.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_session.h"
#include "common/halvex_error.h"

#include <QFileInfo>

namespace {

// Ctrl+C or SIGTERM stops the run before the next picture; no file is left.
class TCliSheetProgress : public halvex::TContactSheetProgress {
public:
    // Progress counts are ignored, so nothing is printed per picture.
    void Progress(int, int) override {}
    // Polls the flag that the TCliInterrupt handler sets. A Ctrl+C while drawing makes
    // WriteContactSheet return Cancelled.
    bool CancelRequested() override { return TCliInterrupt::Requested(); }
    // Unreadable scans are only collected here and reported after the sheet has been written.
    void ScanUnreadable(const QString &ImageFilename) override { Unreadable << ImageFilename; }

    QStringList Unreadable;
};

} // namespace

int RunContactSheetCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a film's contact sheet as a PDF: every frame with its number and exposure, "
                       "the film's details in the header."));
    parser.addOption({QStringLiteral("paper"), QStringLiteral("Paper size: a4 (default) or letter."),
                      QStringLiteral("SIZE"), QStringLiteral("a4")});
    parser.addOption({QStringLiteral("columns"),
                      QStringLiteral("Frames per strip, %1 to %2 (default 6).")
                          .arg(halvex::kMinContactColumns)
                          .arg(halvex::kMaxContactColumns),
                      QStringLiteral("N"), QStringLiteral("6")});
    parser.addOption({QStringLiteral("sleeve"),
                      QStringLiteral("A one-page index for the negative sleeve instead: a table of the frames, "
                                     "no pictures.")});
    parser.addPositionalArgument(QStringLiteral("FILM_ID"), QStringLiteral("Film id, as 'halvex-cli films' lists it."));
    parser.addPositionalArgument(QStringLiteral("OUT.pdf"), QStringLiteral("The PDF file to write."));
    // A non-empty result means help was printed or an option was bad; the command ends with that
    // code.
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const QStringList positional = parser.positionalArguments();
    const std::optional<qint64> filmArg = TCliSession::FilmIdArgument(positional);
    // Exactly two positional arguments are needed, the first a positive film id; anything else is
    // a usage error.
    if (positional.size() != 2 || !filmArg) {
        session.Err << "halvex-cli: contact-sheet needs a film id and an output file\n";
        return kExitUsage;
    }
    const qint64 filmID = *filmArg;
    halvex::TContactSheetOptions options;
    // The option's default is "a4", so an empty optional means a paper name that
    // ContactPaperFromName does not know.
    const auto paper = halvex::ContactPaperFromName(parser.value(QStringLiteral("paper")));
    if (!paper) {
        session.Err << "halvex-cli: --paper takes a4 or letter\n";
        return kExitUsage;
    }
    options.Paper = *paper;
    bool columnsOk = false;
    // The default "6" guarantees a value. A number outside the column limits, such as --columns 0,
    // fails the range check below.
    options.Columns = parser.value(QStringLiteral("columns")).toInt(&columnsOk);
    if (!columnsOk || options.Columns < halvex::kMinContactColumns || options.Columns > halvex::kMaxContactColumns) {
        session.Err << "halvex-cli: --columns takes a number from " << halvex::kMinContactColumns << " to "
                    << halvex::kMaxContactColumns << "\n";
        return kExitUsage;
    }
    options.Sleeve = parser.isSet(QStringLiteral("sleeve"));
    // The path is made absolute, so the one printed on success can be used from any folder.
    const QString outFile = QFileInfo(positional[1]).absoluteFilePath();

    try {
        // The film is read before TCliInterrupt exists. A Ctrl+C during this read still takes the
        // default action and ends the program.
        const halvex::TContactSheetFilm film = halvex::ReadContactSheetFilm(session.FilmDB(), filmID);
        // Handlers are installed only while the sheet is written. The destructor restores the
        // default actions on every way out of this block, including an exception.
        TCliInterrupt interrupt;
        TCliSheetProgress progress;
        if (halvex::WriteContactSheet(film, options, outFile, &progress) == halvex::TContactSheetResult::Cancelled) {
            session.Err << "Cancelled; no file was written.\n";
            return kExitCancelled;
        }
        session.Out << outFile << "\n";
        // Unreadable scans go to standard error after the path, so standard output holds only the
        // file written.
        for (const QString &scan : std::as_const(progress.Unreadable))
            session.Err << scan << ": unreadable, drawn as such\n";
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
