#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// Statements on the film library whose failure is the user's error: each
// raises EFilmDBError with SQLite's text.
namespace halvex {

QSqlQuery PrepareFilmQuery(const QSqlDatabase &DB, const QString &SQL);
void ExecFilmQuery(QSqlQuery &Query);
void ExecFilmSql(const QSqlDatabase &DB, const QString &SQL);

// Runs SQL on Query; a failure raises Error with SQLite's text. For
// statements whose failure is another error than the film library's.
template <class Error>
void ExecSqlOrRaise(QSqlQuery &Query, const QString &SQL)
{
    if (!Query.exec(SQL))
        throw Error(Query.lastError().text());
}

} // namespace halvex
