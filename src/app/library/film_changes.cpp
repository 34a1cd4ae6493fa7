/*
 * Keeps a per-film change counter in the library and uses it to check an embedding run. The
 * triggers raise films.change_count on every film update and every frame insert, update and
 * delete. A run calls ReadFilmChangeCount before reading the film, then MarkFilmEmbedded, which
 * marks the film only if the count is unchanged.
 */
#include "app/library/film_changes.h"

#include "common/film_db_errors.h"
#include "common/film_db_query.h"
#include "common/sql_text.h"

#include <QVariant>

namespace halvex {

QStringList FilmChangeTriggerStatements()
{
    // The %1 slot is the WHERE operand; passing "OLD.film_id OR id = NEW.film_id" makes the
    // frame-update trigger bump both the old and the new film.
    const QString countFilm =
        QStringLiteral(" BEGIN UPDATE films SET change_count = change_count + 1 WHERE id = %1; END");
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS films_change_count AFTER UPDATE ON films "
                       "WHEN NEW.change_count IS OLD.change_count")
            + countFilm.arg(QStringLiteral("NEW.id")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS frames_insert_change_count AFTER INSERT ON frames")
            + countFilm.arg(QStringLiteral("NEW.film_id")),
        // A frame moved to another film changes both.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS frames_update_change_count AFTER UPDATE ON frames")
            + countFilm.arg(QStringLiteral("OLD.film_id OR id = NEW.film_id")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS frames_delete_change_count AFTER DELETE ON frames")
            + countFilm.arg(QStringLiteral("OLD.film_id")),
    };
}

qint64 ReadFilmChangeCount(const QSqlDatabase &Db, qint64 FilmID)
{
    QSqlQuery query = PrepareFilmQuery(Db, QStringLiteral("SELECT change_count FROM films WHERE id=:ID"));
    query.bindValue(QStringLiteral(":ID"), FilmID);
    ExecFilmQuery(query);
    // No row means the film was deleted since the caller chose it.
    if (!query.next())
        throw EFilmDBError(QStringLiteral("The film is no longer in the library."));
    return query.value(0).toLongLong();
}

bool MarkFilmEmbedded(const QSqlDatabase &Db, qint64 FilmID, qint64 ChangeCountRead, const QDateTime &When)
{
    const QString when = dateTimeToDbText(When);
    // One statement: an edit cannot come between the comparison and the mark.
    QSqlQuery marked = PrepareFilmQuery(Db, QStringLiteral("UPDATE films SET sync_date=:DT,embed_date=:DT,"
                                                           "change_count=change_count+1 WHERE id=:ID AND change_count=:READ"));
    marked.bindValue(QStringLiteral(":DT"), when);
    marked.bindValue(QStringLiteral(":ID"), FilmID);
    marked.bindValue(QStringLiteral(":READ"), ChangeCountRead);
    ExecFilmQuery(marked);
    if (marked.numRowsAffected() == 1)
        return true;
    // This update leaves change_count alone, so the films trigger raises it once more. If the film
    // was deleted in the meantime, it affects no row and false is still returned.
    QSqlQuery changed = PrepareFilmQuery(Db, QStringLiteral("UPDATE films SET sync_date=NULL,embed_date=:DT WHERE id=:ID"));
    changed.bindValue(QStringLiteral(":DT"), when);
    changed.bindValue(QStringLiteral(":ID"), FilmID);
    ExecFilmQuery(changed);
    return false;
}

} // namespace halvex
