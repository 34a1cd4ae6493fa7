#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

// Every change to a film's row or to its frames counts in films.change_count,
// kept by triggers in the library itself, so that every writer counts: the
// window, halvex-cli, imports, geotag. An embedding run reads the count before
// it reads the film and marks the film embedded only if the count still holds
// that value.
namespace halvex {

// CREATE TRIGGER IF NOT EXISTS statements that keep films.change_count. An
// UPDATE of films that sets change_count itself is not counted: that is how
// the embedding run's own marking stays out of the count.
QStringList FilmChangeTriggerStatements();

// The film's count; EFilmDBError when the film is not in the library.
qint64 ReadFilmChangeCount(const QSqlDatabase &Db, qint64 FilmID);

// Marks the film embedded at When (sync_date and embed_date) if its count is
// still ChangeCountRead, and returns true. Otherwise the scans hold what the
// run read, not what the film holds now: only embed_date is set and sync_date
// cleared, so the film shows "Changed since", and the result is false.
bool MarkFilmEmbedded(const QSqlDatabase &Db, qint64 FilmID, qint64 ChangeCountRead, const QDateTime &When);

} // namespace halvex
