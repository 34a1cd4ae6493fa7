// halvex-cli films: the film library, one film per line, tab-separated:
// id, camera type tag, film number, frame count, download date, embedded
// date (empty when the film is not embedded), film stock (empty when unset).

#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"
#include "common/halvex_error.h"
#include "common/sql_text.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString DateText(const QVariant &Value)
{
    if (Value.isNull())
        return {};
    const QDateTime dt = halvex::dbTextToDateTime(Value.toString());
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : Value.toString();
}

} // namespace

int RunFilmsCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the films of the library: id, camera type, film number, frames, download date, embedded date, "
        "film stock."));
    if (!session.Parse(parser, Args))
        return kExitUsage;
    if (parser.isSet(QStringLiteral("help"))) {
        session.Out << parser.helpText();
        return kExitOk;
    }
    if (!parser.positionalArguments().isEmpty()) {
        session.Err << "halvex-cli: films takes no arguments\n";
        return kExitUsage;
    }
    try {
        QSqlQuery query(session.FilmDB());
        if (!query.exec(QStringLiteral("SELECT id, camera_type_tag, film_number, frame_count, download_date, "
                                       "sync_date, film_stock FROM films ORDER BY id")))
            throw EHalvexError(query.lastError().text());
        while (query.next()) {
            session.Out << query.value(0).toLongLong() << '\t' << query.value(1).toString() << '\t'
                        << query.value(2).toString() << '\t' << query.value(3).toInt() << '\t'
                        << DateText(query.value(4)) << '\t' << DateText(query.value(5)) << '\t'
                        << query.value(6).toString() << '\n';
        }
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
