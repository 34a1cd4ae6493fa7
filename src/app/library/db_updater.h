#pragma once

#include "app/library/film_database.h"

#include <QSqlDatabase>
#include <QSet>
#include <QStringList>

// Brings the film library's schema up to date at start by adding missing
// columns and indexes, all in one transaction, and fills what a new column
// means for the rows already there. Raises EDBUpdater ("Database not connected", "Invalid column spec")
// and EDBUpdater with the SQL error text when a statement fails.
class TDBUpdater {
public:
    explicit TDBUpdater(QSqlDatabase DBConnection);
    // Returns true when the schema changed. With CopyPath, a library that
    // needs changing is first copied there as it is (never over an existing
    // file); when the copy cannot be made nothing is changed.
    bool UpdateDB(const QString &CopyPath = QString());

private:
    friend class TestDBUpdater;

    // Every rule, in one transaction that is committed or, for a trial,
    // rolled back. True when it changed the schema.
    bool ApplyRules(bool Commit);
    void Rules();
    int SchemaVersion();

    // ColumnSpecs: "name=type" texts; missing names (any letter case) are
    // added. Returns the names added, lower-cased.
    QStringList EnsureColumns(const QString &Table, const QStringList &ColumnSpecs);
    // The table's column names, lower-cased.
    QSet<QString> ColumnNames(const QString &Table);
    void Exec(const QString &SQL);
    // Creates the index Name on Table(Columns) unless one of that name exists;
    // a table lacking a column (or missing) is left alone.
    void EnsureIndex(const QString &Name, const QString &Table, const QStringList &Columns);

    QSqlDatabase FDBConnection;
};
