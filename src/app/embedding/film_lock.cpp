/*
 * Implements the per-film lock with a QLockFile whose path is built from the library's absolute
 * path, so every process that opens the same library contends for the same file. Acquire tries
 * once without waiting and turns each failure into EFilmLocked, whose message is the text shown to
 * the user.
 */
#include "app/embedding/film_lock.h"

#include <QFileInfo>

TFilmLock::TFilmLock(const QString &FilmDBPath, qint64 FilmID)
    : FFilmID(FilmID), FLock(LockFilePath(FilmDBPath, FilmID))
{
    // Only a dead owner makes a lock stale, however long a run takes.
    FLock.setStaleLockTime(0);
}

TFilmLock::~TFilmLock() = default;

QString TFilmLock::LockFilePath(const QString &FilmDBPath, qint64 FilmID)
{
    // Example: library /data/films.db and film 7 give /data/films.db.film-7.lock.
    return QFileInfo(FilmDBPath).absoluteFilePath() + QStringLiteral(".film-%1.lock").arg(FilmID);
}

void TFilmLock::Acquire(const QString &Action)
{
    // Zero timeout means one attempt; a running owner is never waited for.
    if (FLock.tryLock(0))
        return;
    // LockFailedError means another owner holds the lock, and the lock file's pid and program go
    // into the message. Any other error means the file could not be created.
    if (FLock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, program;
        FLock.getLockInfo(&pid, &host, &program);
        throw EFilmLocked(QStringLiteral("%1 is not possible now: film %2 is being embedded or geotagged by another "
                                         "Halvex run (%3, process %4). Try again when it has finished.")
                              .arg(Action)
                              .arg(FFilmID)
                              .arg(program.isEmpty() ? QStringLiteral("unknown program") : program)
                              .arg(pid));
    }
    throw EFilmLocked(QStringLiteral("%1 is not possible now: the lock of film %2 cannot be created beside the "
                                     "library.")
                          .arg(Action)
                          .arg(FFilmID));
}
