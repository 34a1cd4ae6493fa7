#include "app/library/db_updater.h"

#include "app/library/film_changes.h"
#include "app/negatives/negative_schema.h"
#include "common/film_db_query.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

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

bool TDBUpdater::UpdateDB(const QString &CopyPath)
{
    if (!CopyPath.isEmpty()) {
        if (!ApplyRules(false))
            return false;
        QSqlQuery copy(FDBConnection);
        if (!copy.prepare(QStringLiteral("VACUUM INTO :PATH")))
            throw EDBUpdater(copy.lastError().text());
        copy.bindValue(QStringLiteral(":PATH"), CopyPath);
        if (!copy.exec())
            throw EDBUpdater(QStringLiteral("Cannot copy the library to \"%1\" before upgrading it: %2")
                                 .arg(CopyPath, copy.lastError().text()));
    }
    return ApplyRules(true);
}

int TDBUpdater::SchemaVersion()
{
    QSqlQuery query(FDBConnection);
    halvex::ExecSqlOrRaise<EDBUpdater>(query, QStringLiteral("PRAGMA schema_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

bool TDBUpdater::ApplyRules(bool Commit)
{
    if (!FDBConnection.transaction())
        throw EDBUpdater(FDBConnection.lastError().text());
    bool changed = false;
    try {
        const int before = SchemaVersion();
        Rules();
        changed = SchemaVersion() != before;
    } catch (...) {
        FDBConnection.rollback();
        throw;
    }
    if (!Commit) {
        if (!FDBConnection.rollback())
            throw EDBUpdater(FDBConnection.lastError().text());
    } else if (!FDBConnection.commit()) {
        throw EDBUpdater(FDBConnection.lastError().text());
    }
    return changed;
}

void TDBUpdater::Rules()
{
    const QStringList addedToFilms = EnsureColumns(QStringLiteral("films"),
                  {QStringLiteral("film_stock=text"), QStringLiteral("film_maker=text"),
                   QStringLiteral("box_speed=integer"), QStringLiteral("exposure_index=integer"),
                   QStringLiteral("film_type=text"), QStringLiteral("film_process=text"),
                   QStringLiteral("developer=text"), QStringLiteral("developer_dilution=text"),
                   QStringLiteral("develop_time=text"), QStringLiteral("lab=text"),
                   QStringLiteral("lab_address=text"), QStringLiteral("scanner_maker=text"),
                   QStringLiteral("scanner_model=text"), QStringLiteral("time_zone=text"),
                   // 1: stored from a download that stopped inside the film.
                   QStringLiteral("incomplete=integer"),
                   // "Start at Frame...": the frame number the first scan belongs to.
                   QStringLiteral("start_frame=integer"),
                   // The last completed embedding; stays when an edit
                   // clears sync_date, so the list can say "changed since".
                   QStringLiteral("embed_date=datetime"),
                   // Changes to the film and its frames, counted by triggers (film_changes.h).
                   QStringLiteral("change_count=integer not null default 0")});
    if (addedToFilms.contains(QStringLiteral("embed_date")) &&
        ColumnNames(QStringLiteral("films")).contains(QStringLiteral("sync_date")))
        // A film embedded before the column existed was embedded then.
        Exec(QStringLiteral("UPDATE films SET embed_date = sync_date WHERE sync_date IS NOT NULL"));
    const QStringList added =
        EnsureColumns(QStringLiteral("frames"), {QStringLiteral("latitude=real"), QStringLiteral("longitude=real"),
                                                 QStringLiteral("altitude=real"), QStringLiteral("date_origin=text")});
    if (added.contains(QStringLiteral("date_origin")))
        // Bodies without a clock stored the download time: the N90
        // family, the F100, and the F5 at recording levels 0, 1 and 5
        // (the fourth byte of its film header). Every other date came
        // from the camera or from the user.
        Exec(QStringLiteral(
            "UPDATE frames SET date_origin = CASE WHEN EXISTS (SELECT 1 FROM films WHERE films.id = frames.film_id "
            "AND (upper(films.camera_type_tag) IN ('N90', 'N90S', 'F100') OR (upper(films.camera_type_tag) = 'F5' "
            "AND hex(substr(films.raw_data, 4, 1)) IN ('00', '01', '05')))) THEN 'download' ELSE 'camera' END "
            "WHERE frame_date IS NOT NULL"));
    if (ColumnNames(QStringLiteral("frames")).contains(QStringLiteral("film_id")))
        for (const QString &statement : halvex::FilmChangeTriggerStatements())
            Exec(statement);
    // The film list's filters and a film's frames read through these; a
    // library made from an older template lacks them.
    EnsureIndex(QStringLiteral("films_listing"), QStringLiteral("films"),
                {QStringLiteral("archived"), QStringLiteral("download_date")});
    EnsureIndex(QStringLiteral("frames_film"), QStringLiteral("frames"),
                {QStringLiteral("film_id"), QStringLiteral("frame_number")});
    // A roll's negative-conversion settings.
    halvex::EnsureNegativeSettingsTable(FDBConnection);
}

void TDBUpdater::EnsureIndex(const QString &Name, const QString &Table, const QStringList &Columns)
{
    const QSet<QString> existing = ColumnNames(Table);
    QSqlQuery query(FDBConnection);
    QStringList quoted;
    for (const QString &column : Columns) {
        if (!existing.contains(column.toLower()))
            return; // a table without the column has nothing to index
        quoted << quotedName(column);
    }
    halvex::ExecSqlOrRaise<EDBUpdater>(query, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                                                  .arg(quotedName(Name), quotedName(Table), quoted.join(QLatin1Char(','))));
}

QSet<QString> TDBUpdater::ColumnNames(const QString &Table)
{
    QSqlQuery query(FDBConnection);
    halvex::ExecSqlOrRaise<EDBUpdater>(query, QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(Table)));
    QSet<QString> names;
    while (query.next())
        names.insert(query.value(QStringLiteral("name")).toString().toLower());
    return names;
}

void TDBUpdater::Exec(const QString &SQL)
{
    QSqlQuery query(FDBConnection);
    halvex::ExecSqlOrRaise<EDBUpdater>(query, SQL);
}

QStringList TDBUpdater::EnsureColumns(const QString &Table, const QStringList &ColumnSpecs)
{
    QStringList added;
    QSet<QString> existing = ColumnNames(Table);
    QSqlQuery query(FDBConnection);

    for (const QString &spec : ColumnSpecs) {
        const QStringList parts = spec.split(QLatin1Char('='));
        // An empty name or type is as unusable as a missing "=".
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
            throw EDBUpdater(QStringLiteral("Invalid column spec"));
        const QString name = parts[0].trimmed().toLower();
        const QString type = parts[1].trimmed().toUpper();
        if (existing.contains(name))
            continue;
        halvex::ExecSqlOrRaise<EDBUpdater>(
            query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quotedName(Table), quotedName(name), type));
        existing.insert(name);
        added << name;
    }
    return added;
}
