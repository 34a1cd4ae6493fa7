#include "support/library_query.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString kConnection = QStringLiteral("test_library_query");

// Opens the library for one call and drops the connection afterwards, so
// the program under test never finds it held open between runs.
template <typename Read>
void withLibrary(const QString &dbPath, Read read)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery query(db);
            read(query);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}

} // namespace

QStringList libraryColumn(const QString &dbPath, const QString &sql)
{
    QStringList values;
    withLibrary(dbPath, [&](QSqlQuery &query) {
        query.exec(sql);
        while (query.next())
            values << (query.isNull(0) ? QStringLiteral("NULL") : query.value(0).toString());
    });
    return values;
}

QVariant libraryScalar(const QString &dbPath, const QString &sql)
{
    QVariant value;
    withLibrary(dbPath, [&](QSqlQuery &query) {
        if (query.exec(sql) && query.next())
            value = query.value(0);
    });
    return value;
}
