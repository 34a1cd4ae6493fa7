#include "app/db_updater.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Quotes an SQL identifier and doubles any quote inside it: a"b becomes "a""b".
QString quotedName(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

TDBUpdater::TDBUpdater(QSqlDatabase DBConnection)
    : FDBConnection(std::move(DBConnection))
{
    if (!FDBConnection.isOpen())
        throw EDBUpdater(QStringLiteral("Database not connected"));
}

void TDBUpdater::UpdateDB()
{
    EnsureColumns(QStringLiteral("frames"), {QStringLiteral("latitude=real"), QStringLiteral("longitude=real")});
    // 1: stored from a download that stopped inside the film.
    EnsureColumns(QStringLiteral("films"), {QStringLiteral("incomplete=integer")});
}

void TDBUpdater::EnsureColumns(const QString &Table, const QStringList &ColumnSpecs)
{
    QSqlQuery query(FDBConnection);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(Table))))
        throw EDBUpdater(query.lastError().text());
    QSet<QString> existing;
    while (query.next())
        existing.insert(query.value(QStringLiteral("name")).toString().toLower());
    query.finish();

    for (const QString &spec : ColumnSpecs) {
        const QStringList parts = spec.split(QLatin1Char('='));
        // An empty name or type is as unusable as a missing "=".
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
            throw EDBUpdater(QStringLiteral("Invalid column spec"));
        const QString name = parts[0].trimmed().toLower();
        const QString type = parts[1].trimmed().toUpper();
        if (existing.contains(name))
            continue;
        if (!query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quotedName(Table), quotedName(name), type)))
            throw EDBUpdater(query.lastError().text());
        // Adding the name keeps a spec listed twice from being added twice.
        existing.insert(name);
    }
}
