#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Statements on the film library whose failure is the user's error: each
// raises EFilmDBError with SQLite's text.
namespace halvex {

QSqlQuery PrepareFilmQuery(const QSqlDatabase &DB, const QString &SQL);
void ExecFilmQuery(QSqlQuery &Query);
void ExecFilmSql(const QSqlDatabase &DB, const QString &SQL);

} // namespace halvex
