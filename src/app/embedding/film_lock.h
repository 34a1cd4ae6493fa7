#pragma once

#include "common/halvex_error.h"

#include <QLockFile>
#include <QString>

// Another run holds the film; the message is the text shown to the user.
HALVEX_DECLARE_ERROR(EFilmLocked);

// Held while a flow changes a film's frames or writes them into its scans
// (an embedding run, a geotag write), in this or any other Halvex process.
// It is a lock file beside the library that names its owner's process: it is
// released when the object goes, and a lock whose process died (a crash, a
// kill) is taken over by the next one who asks.
class TFilmLock {
public:
    TFilmLock(const QString &FilmDBPath, qint64 FilmID);
    ~TFilmLock();
    TFilmLock(const TFilmLock &) = delete;
    TFilmLock &operator=(const TFilmLock &) = delete;

    // Takes the lock, or raises EFilmLocked saying that Action cannot be
    // done now ("Geotag", "Embedding").
    void Acquire(const QString &Action);
    bool IsLocked() const { return FLock.isLocked(); }

    static QString LockFilePath(const QString &FilmDBPath, qint64 FilmID);

private:
    qint64 FFilmID;
    QLockFile FLock;
};
