// halvex-cli frame FILM_ID N [--set KEY=VALUE]...: shows a frame's shooting
// data or, for a hand-logged roll, changes it for scripts.

#include "app/logged_rolls/logged_frame_edit.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"

namespace {

// Builds the key list used by both the help text and the --set error, as "key (example)" pairs
// joined by commas in FrameEditFields order, so the two messages name the same keys.
QString KeyList()
{
    QStringList keys;
    for (const halvex::TFrameEditField &field : halvex::FrameEditFields())
        keys << QStringLiteral("%1 (%2)").arg(QLatin1String(field.Key), QLatin1String(field.Example));
    return keys.join(QStringLiteral(", "));
}

} // namespace

int RunFrameCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows a frame's shooting data, one KEY=VALUE per line, or changes it with --set (hand-logged "
                       "rolls only). Keys: %1. An empty value clears a field. When a key or a value cannot be used, "
                       "nothing is changed.")
            .arg(KeyList()));
    parser.addOption({QStringLiteral("set"), QStringLiteral("Sets one value, as KEY=VALUE; may be repeated."),
                      QStringLiteral("KEY=VALUE")});
    parser.addPositionalArgument(QStringLiteral("FILM_ID"), QStringLiteral("Film id in the library."));
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Frame number on the film."));
    // A value is the exit code to return at once; an empty optional lets the command go on.
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const QStringList positional = parser.positionalArguments();
    const std::optional<qint64> filmArg = TCliSession::FilmIdArgument(positional);
    bool numberOk = false;
    // A missing second argument reads as an empty string, which toInt rejects. Together with the
    // size check this needs exactly two arguments, so "7 12" passes while "7" or "7 12 3" fails.
    const int frameNumber = positional.value(1).toInt(&numberOk);
    if (!filmArg || positional.size() != 2 || !numberOk) {
        session.Err << "halvex-cli: frame needs a film id and a frame number\n";
        return kExitUsage;
    }

    QMap<QString, QString> values;
    for (const QString &assignment : parser.values(QStringLiteral("set"))) {
        // equals > 0 needs a non-empty key before the first '=', so "=5" or a KEY without '='
        // finds no field. The key is trimmed but the value is not, and everything after the first
        // '=' is the value: "KEY=a=b" sets "a=b".
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        const halvex::TFrameEditField *field =
            equals > 0 ? halvex::FindFrameEditField(assignment.left(equals).trimmed()) : nullptr;
        if (!field) {
            session.Err << "halvex-cli: --set needs KEY=VALUE with one of the keys " << KeyList() << "\n";
            return kExitUsage;
        }
        // Values are stored under the field's own Key, so a repeated key keeps only its last
        // value. Every assignment is checked before anything is saved.
        values.insert(QLatin1String(field->Key), assignment.mid(equals + 1));
    }

    try {
        // Anything FrameIDOf throws reaches the outer handler and kExitError before any change is
        // tried.
        const qint64 frameID = halvex::FrameIDOf(session.FilmDB(), *filmArg, frameNumber);
        if (!values.isEmpty()) {
            if (!halvex::IsLoggedFilm(session.FilmDB(), *filmArg)) {
                session.Err << "halvex-cli: film " << *filmArg
                            << " was recorded by its camera; only hand-logged rolls can be changed\n";
                return kExitError;
            }
            // Only EFrameEditError counts as a usage error here; any other exception from the save
            // reaches the outer handler and kExitError.
            try {
                halvex::SaveFrameEditValues(session.FilmDB(), frameID, values);
            } catch (const EFrameEditError &e) {
                session.Err << "halvex-cli: " << e.message() << "\n";
                return kExitUsage;
            }
        }
        // Values are read back after any save, so the output shows what the library now holds.
        // Each field prints one line, empty when the map has no value for it.
        const QMap<QString, QString> stored = halvex::ReadFrameEditValues(session.FilmDB(), frameID);
        for (const halvex::TFrameEditField &field : halvex::FrameEditFields())
            session.Out << field.Key << '=' << stored.value(QLatin1String(field.Key)) << '\n';
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
