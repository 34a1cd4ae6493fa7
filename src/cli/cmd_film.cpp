// halvex-cli film FILM_ID [--set KEY=VALUE]...: shows a film's own data
// (stock, exposure index, process, lab, ...) or changes it for scripts.

#include "app/metadata/film_data.h"
#include "app/metadata/film_stocks.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"

namespace {

// Joins the key of every field, in FilmDataFields order, with ", "; used in the help text and in
// --set errors.
QString KeyList()
{
    QStringList keys;
    for (const halvex::TFilmDataField &field : halvex::FilmDataFields())
        keys << QLatin1String(field.Key);
    return keys.join(QStringLiteral(", "));
}

} // namespace

// Every --set is validated before anything is saved; without --set the command only prints the
// film's fields.
int RunFilmCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows a film's own data, one KEY=VALUE per line, or changes it with --set. Keys: %1. "
                       "A known stock name fills maker, box speed, type and process where they are empty; an "
                       "empty value clears a field.")
            .arg(KeyList()));
    parser.addOption({QStringLiteral("set"), QStringLiteral("Sets one field, as KEY=VALUE; may be repeated."),
                      QStringLiteral("KEY=VALUE")});
    parser.addPositionalArgument(QStringLiteral("FILM_ID"), QStringLiteral("Film id in the library."));
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    const QStringList positional = parser.positionalArguments();
    const std::optional<qint64> filmArg = TCliSession::FilmIdArgument(positional);
    if (!filmArg || positional.size() != 1) {
        session.Err << "halvex-cli: film needs one film id\n";
        return kExitUsage;
    }
    const qint64 filmID = *filmArg;

    QVariantMap values;
    try {
        // A single bad assignment exits with kExitUsage and stores none of the others. Values are
        // keyed by column, so a repeated key keeps its last value.
        for (const QString &assignment : parser.values(QStringLiteral("set"))) {
            const qsizetype equals = assignment.indexOf(QLatin1Char('='));
            // equals > 0 rejects both a missing '=' and an empty key such as "=x"; the key is
            // trimmed, while the text after '=' is passed on as it is.
            const halvex::TFilmDataField *field =
                equals > 0 ? halvex::FindFilmDataField(assignment.left(equals).trimmed()) : nullptr;
            if (!field) {
                session.Err << "halvex-cli: --set needs KEY=VALUE with one of the keys " << KeyList() << "\n";
                return kExitUsage;
            }
            // FilmDataValue may throw EFilmDataError for a value the field rejects, which the
            // catch below turns into a usage error.
            values.insert(QLatin1String(field->Column), halvex::FilmDataValue(*field, assignment.mid(equals + 1)));
        }
    } catch (const EFilmDataError &e) {
        session.Err << "halvex-cli: " << e.message() << "\n";
        return kExitUsage;
    }

    try {
        // The film is read and saved only when at least one field is being set.
        if (!values.isEmpty()) {
            // A stock from the list brings its facts, unless given or already set.
            const QVariantMap stored = halvex::ReadFilmData(session.FilmDB(), filmID);
            // Only a stock given on this command line is looked up; a stock already stored in the
            // film brings no facts.
            if (const halvex::TFilmStock *stock =
                    halvex::FindFilmStock(values.value(QStringLiteral("film_stock")).toString())) {
                values.insert(QStringLiteral("film_stock"), stock->FullName()); // the list's spelling
                const auto fill = [&](const char *Column, const QVariant &Value) {
                    const QString column = QLatin1String(Column);
                    // A fact is added only if this command did not set that column and the stored
                    // value is empty; setting the stock on a film whose box speed is already
                    // stored keeps that box speed.
                    if (!values.contains(column) && stored.value(column).toString().isEmpty())
                        values.insert(column, Value);
                };
                fill("film_maker", QLatin1String(stock->Maker));
                fill("box_speed", stock->BoxSpeed);
                fill("film_type", QLatin1String(stock->Type));
                fill("film_process", QLatin1String(stock->Process));
            }
            halvex::SaveFilmData(session.FilmDB(), filmID, values);
        }
        // The film is read again after saving, so the output shows the stored values, filled facts
        // included; every key is printed, an empty one as KEY=.
        const QVariantMap data = halvex::ReadFilmData(session.FilmDB(), filmID);
        for (const halvex::TFilmDataField &field : halvex::FilmDataFields())
            session.Out << field.Key << '=' << data.value(QLatin1String(field.Column)).toString() << '\n';
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
