#pragma once

// Read-only looks into a film library a program under test wrote.

#include <QString>
#include <QStringList>
#include <QVariant>

// The first column of every row of SQL, NULL shown as "NULL"; empty when the
// library cannot be opened.
QStringList libraryColumn(const QString &dbPath, const QString &sql);

// The first value of the first row of SQL; invalid when the library cannot be
// opened, the statement fails or it returns no row.
QVariant libraryScalar(const QString &dbPath, const QString &sql);
