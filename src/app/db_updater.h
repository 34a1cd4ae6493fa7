#pragma once

#include "app/film_database.h"

#include <QSqlDatabase>
#include <QStringList>

// Brings the film library's schema up to date at start by adding missing
// columns, all in one transaction, and fills what a new column means for the
// rows already there. Raises EDBUpdater ("Database not connected", "Invalid column spec")
// and EDBUpdater with the SQL error text when a statement fails.
class TDBUpdater {
public:
    explicit TDBUpdater(QSqlDatabase DBConnection);
    void UpdateDB();

private:
    friend class TestDBUpdater;

    // ColumnSpecs: "name=type" texts; missing names (any letter case) are
    // added. Returns the names added, lower-cased.
    QStringList EnsureColumns(const QString &Table, const QStringList &ColumnSpecs);
    void Exec(const QString &SQL);

    QSqlDatabase FDBConnection;
};
