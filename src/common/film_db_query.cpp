/*
 * Prepares and runs film-database statements so that any SQL failure throws EFilmDBError carrying
 * the driver's error text. PrepareFilmQuery returns the prepared query, so values can be bound
 * before ExecFilmQuery runs it.
 */
#include "common/film_db_query.h"

#include "common/film_db_errors.h"

#include <QSqlError>

namespace halvex {

QSqlQuery PrepareFilmQuery(const QSqlDatabase &DB, const QString &SQL)
{
    QSqlQuery query(DB);
    if (!query.prepare(SQL))
        throw EFilmDBError(query.lastError().text());
    return query;
}

void ExecFilmQuery(QSqlQuery &Query)
{
    if (!Query.exec())
        throw EFilmDBError(Query.lastError().text());
}

void ExecFilmSql(const QSqlDatabase &DB, const QString &SQL)
{
    QSqlQuery query(DB);
    if (!query.exec(SQL))
        throw EFilmDBError(query.lastError().text());
}

} // namespace halvex
