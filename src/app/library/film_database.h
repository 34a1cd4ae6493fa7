#pragma once

#include "common/film_db_errors.h"
#include "common/halvex_error.h"
#include "common/sql_text.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

HALVEX_DECLARE_ERROR(EDBUpdater);

namespace halvex {

// What the user is told when the film library cannot be opened at start.
// The lead of the message shown when the library cannot be opened; the
// reason follows it.
inline constexpr char kFilmDbOpenFailedMessage[] = "Cannot open film information database.";
inline constexpr char kFilmDbFileName[] = "filmdata.db";
inline constexpr char kFilmDbTemplateRelPath[] = "/Database/filmdata_template.db";

// Opens the existing SQLite file at path as the named connection and applies
// the library's pragmas (foreign keys on, full sync, write-ahead journal).
// Never creates a file. EFilmDBError on failure; the connection is then removed.
QSqlDatabase openFilmDatabase(const QString &path, const QString &connectionName);

// A further connection to main's file with the same pragmas, for use on the
// calling (worker) thread only. Close it there, e.g. with TScopedDbConnection.
QSqlDatabase openFilmDatabaseForThread(const QSqlDatabase &main, const QString &connectionName);

// Start-up: creates the per-user folder, copies the template library when
// "filmdata.db" is missing (never overwriting), opens it and brings the
// schema up to date. Any failure raises EFilmDBError; no file is deleted.
// An existing library that the upgrade changes is first copied beside itself
// (UpgradeCopyName); UpgradeCopy then receives the copy's path, which the
// user is told. A failed upgrade leaves the library as it was.
QSqlDatabase openUserFilmDatabase(const QString &connectionName, QString *UpgradeCopy = nullptr);

// "filmdata before upgrade 2026-12-13 220501.db" for that time.
QString UpgradeCopyName(const QDateTime &When);

// What the user is told after an upgrade made the copy at Path.
QString UpgradeCopyText(const QString &Path);

// A connection name not used before in this process ("<prefix>_<n>").
QString uniqueConnectionName(const QString &prefix);

// dateTimeToDbText, dbTextToDateTime and dateTimeToDbValue: common/sql_text.h

} // namespace halvex

// Owns a named connection: closes and removes it on destruction. Every
// QSqlQuery on it must be gone by then.
class TScopedDbConnection {
public:
    explicit TScopedDbConnection(QSqlDatabase db);
    ~TScopedDbConnection();
    TScopedDbConnection(const TScopedDbConnection &) = delete;
    TScopedDbConnection &operator=(const TScopedDbConnection &) = delete;

    QSqlDatabase &db() { return FDb; }
    const QString &connectionName() const { return FName; }

private:
    QString FName;
    QSqlDatabase FDb;
};
