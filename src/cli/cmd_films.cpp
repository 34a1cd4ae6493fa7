// halvex-cli films: the film library, one film per line, tab-separated:
// id, camera type tag, film number, frame count, download date, embedded
// date (empty when the film is not embedded), film stock (empty when unset).

#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"
#include "common/halvex_error.h"
#include "common/local_date_text.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// One line's fields, in output order; a new column is one more entry.
const char *const kFilmListColumns = "id, camera_type_tag, film_number, frame_count, download_date, sync_date, film_stock";

QString DateText(halvex::TLocalDateText &Dates, const QVariant &Value)
{
    return Value.isNull() ? QString() : Dates.Format(Value.toString());
}

} // namespace

int RunFilmsCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the films of the library: id, camera type, film number, frames, download date, embedded date, "
        "film stock."));
    if (const std::optional<int> done = session.ParseOrHelp(parser, Args))
        return *done;
    if (!parser.positionalArguments().isEmpty()) {
        session.Err << "halvex-cli: films takes no arguments\n";
        return kExitUsage;
    }
    try {
        QSqlDatabase db = session.FilmDB();
        QSqlQuery query(db);
        // One pass reads every page once: a large page cache would only hold
        // memory (SQLite's own default instead of the library's setting).
        if (!query.exec(QStringLiteral("PRAGMA cache_size=-2000")))
            throw EHalvexError(query.lastError().text());
        // Rows stream through: none is kept once written.
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM films ORDER BY id").arg(QLatin1String(kFilmListColumns))))
            throw EHalvexError(query.lastError().text());
        halvex::TLocalDateText dates;
        QString line;
        while (query.next()) {
            line.resize(0);
            line += QString::number(query.value(0).toLongLong());
            line += u'\t';
            line += query.value(1).toString();
            line += u'\t';
            line += query.value(2).toString();
            line += u'\t';
            line += QString::number(query.value(3).toInt());
            line += u'\t';
            line += DateText(dates, query.value(4));
            line += u'\t';
            line += DateText(dates, query.value(5));
            line += u'\t';
            line += query.value(6).toString();
            line += u'\n';
            session.Out << line; // the stream buffers; it is flushed at exit
        }
        if (query.lastError().isValid())
            throw EHalvexError(query.lastError().text());
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}
