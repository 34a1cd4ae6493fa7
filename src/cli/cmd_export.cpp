// halvex-cli export FILM_ID [FILE] [--format csv|tsv]: a roll's film and frames,
// written by the same code as the window's "Export Selected Roll".

#include "app/library/roll_export.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"

#include <QFile>

#include <cstdio>

// The roll's text is built once, then written either to standard output or to FILE; --format
// defaults to csv.
int RunExportCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a film and its frames: the film's column names and values, an empty line, the frame "
        "headings, then one line per frame; every value in double quotes, UTF-8. Without FILE the text goes "
        "to standard output."));
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("csv (comma-separated, the default) or tsv (tab-separated)."),
                      QStringLiteral("FORMAT"), QStringLiteral("csv")});
    parser.addPositionalArgument(QStringLiteral("FILM_ID"), QStringLiteral("Film id in the library."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("File to write, replaced when it exists."),
                                 QStringLiteral("[FILE]"));
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const QStringList positional = parser.positionalArguments();
    const std::optional<qint64> filmArg = TCliSession::FilmIdArgument(positional);
    // One or two positional arguments are accepted. A missing or unparsable id, or a third
    // argument, is a usage error.
    if (!filmArg || positional.size() > 2) {
        session.Err << "halvex-cli: export needs a film id and at most one file name\n";
        return kExitUsage;
    }
    const QString formatName = parser.value(QStringLiteral("format"));
    // A name the export does not know yields no format and exits with kExitUsage before the
    // database is opened.
    const std::optional<halvex::TRollExportFormat> format = halvex::RollExportFormatNamed(formatName);
    if (!format) {
        session.Err << "halvex-cli: unknown format '" << formatName << "' (csv or tsv)\n";
        return kExitUsage;
    }
    // value(1) is empty when FILE is absent, and an empty name selects standard output below.
    const QString fileName = positional.value(1);

    try {
        const QString text = halvex::BuildRollExportText(session.FilmDB(), *filmArg, *format);
        if (fileName.isEmpty()) {
            // The export's own bytes: CR LF line ends and UTF-8, whatever the terminal.
            QFile out;
            const QByteArray bytes = text.toUtf8();
            // A short write or a failed flush counts as failure, so a partly written export is
            // reported with kExitError.
            if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
                session.Err << "Error: Cannot write to standard output: " << out.errorString() << "\n";
                return kExitError;
            }
            return kExitOk;
        }
        // A non-empty failure text means the file was not written.
        const QString failure = halvex::WriteRollExportFile(fileName, text);
        if (!failure.isEmpty()) {
            session.Err << "Error: Cannot write " << fileName << ": " << failure << "\n";
            return kExitError;
        }
        session.Out << halvex::kExportCompletedMessage << " Saved to " << fileName << "\n";
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
