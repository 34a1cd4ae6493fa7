// halvex-cli films: the film library, one film per line, tab-separated (the
// fields are named in cli/films_listing.h). The lines stream through
// SQLite's own interface; a row with a field only Qt's driver shows rightly
// is read again through it.

#include "app/library/film_database.h"
#include "cli/cli_commands.h"
#include "cli/cli_exit_codes.h"
#include "cli/cli_session.h"
#include "cli/films_listing.h"
#include "common/halvex_error.h"
#include "common/sql_text.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <unistd.h>

namespace {

QString DateText(const QVariant &Value)
{
    if (Value.isNull())
        return QString();
    const QString text = Value.toString();
    const QDateTime dt = halvex::dbTextToDateTime(text);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : text;
}

// The line of the film Query stands on, as the listing has always shown it.
QString FilmLine(const QSqlQuery &Query)
{
    QString line = QString::number(Query.value(0).toLongLong());
    line += u'\t';
    line += Query.value(1).toString();
    line += u'\t';
    line += Query.value(2).toString();
    line += u'\t';
    line += QString::number(Query.value(3).toInt());
    line += u'\t';
    line += DateText(Query.value(4));
    line += u'\t';
    line += DateText(Query.value(5));
    line += u'\t';
    line += Query.value(6).toString();
    line += u'\n';
    return line;
}

bool ReadFilmLine(const QSqlDatabase &Db, qint64 Id, std::string &LineOrError)
{
    QSqlQuery query(Db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM films WHERE id=?").arg(QLatin1String(halvex::kFilmListColumns)));
    query.addBindValue(Id);
    if (!query.exec()) {
        LineOrError = query.lastError().text().toStdString();
        return false;
    }
    // A film deleted meanwhile has no line.
    LineOrError = query.next() ? FilmLine(query).toStdString() : std::string();
    if (query.lastError().isValid()) {
        LineOrError = query.lastError().text().toStdString();
        return false;
    }
    return true;
}

sqlite3 *SqliteHandle(const QSqlDatabase &Db)
{
    const QVariant handle = Db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw EHalvexError(QStringLiteral("The film database is not an SQLite database."));
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

int RunFilmsCommand(const QStringList &Args)
{
    TCliSession session;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the films of the library: id, camera type, film number, frames, download date, embedded date, "
        "film stock."));
    parser.addOption({QStringLiteral("header"), QStringLiteral("Print the fields' names first, as a line like the rest.")});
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
        if (parser.isSet(QStringLiteral("header")))
            session.Out << halvex::kFilmListHeader;
        session.Out.flush();
        std::string error;
        const halvex::TFilmListResult result = halvex::WriteFilmList(
            SqliteHandle(db), STDOUT_FILENO, [&db](long long Id, std::string &Line) { return ReadFilmLine(db, Id, Line); },
            error);
        if (result != halvex::TFilmListResult::Done)
            throw EHalvexError(QString::fromStdString(error));
    } catch (const std::exception &e) {
        session.Err << "Error: " << TCliPrompts::PlainText(UserErrorText(e)) << "\n";
        return kExitError;
    }
    return kExitOk;
}

namespace {

// What reads the launcher's odd lines: Qt's driver is a plugin, which only
// an application object loads. It must end before Qt's own globals do.
struct TLineSource {
    int Argc = 1;
    char Name[11] = "halvex-cli";
    char *Argv[2] = {Name, nullptr};
    QCoreApplication App{Argc, Argv};
    std::unique_ptr<TScopedDbConnection> Library;
};

std::unique_ptr<TLineSource> &LineSource()
{
    static std::unique_ptr<TLineSource> source;
    return source;
}

} // namespace

bool ReadFilmLineOf(const char *LibraryPath, long long Id, std::string &LineOrError)
{
    try {
        std::unique_ptr<TLineSource> &source = LineSource();
        if (!source)
            source = std::make_unique<TLineSource>();
        if (!source->Library)
            source->Library = std::make_unique<TScopedDbConnection>(halvex::openFilmDatabase(
                QString::fromUtf8(LibraryPath), halvex::uniqueConnectionName(QStringLiteral("halvex_cli_films"))));
        return ReadFilmLine(source->Library->db(), Id, LineOrError);
    } catch (const std::exception &e) {
        LineOrError = TCliPrompts::PlainText(UserErrorText(e)).toStdString();
        return false;
    }
}

void EndFilmLineReading()
{
    LineSource().reset();
}
