#pragma once

#include "cameras/camera_base.h"

#include <functional>

class TFilmWriter;

// Base of the drivers that import films from data files. Stores one film by
// the storing protocol with one difference that keeps data safe: replacing a
// duplicate happens inside the new film's transaction, so a file that turns
// out to be malformed leaves the old film in place.
class TDataFileCamera : public TCameraBase {
public:
    using TCameraBase::TCameraBase;

protected:
    // Called inside the transaction after the films row exists. Stores the
    // frames (InsertFrame) and fills the columns of the closing update
    // besides frame_count, which counts the frames inserted; false abandons
    // the film.
    using TSaveFrames = std::function<bool(int FilmID, TSQLParams &ClosingColumns)>;

    // Duplicate check (tag of the driver's class, CameraNumber empty = any
    // body), then BEGIN, the replaced film's removal, the films row from
    // FilmColumns, SaveFrames, the closing update, BeforeCommitFilm and
    // COMMIT; AfterAddFilm follows the commit. False when the user kept the old film, when
    // SaveFrames gave up, or when the database failed (rolled back; the
    // database's text is left in the last error message).
    bool StoreFilm(const QString &CameraNumber, const QString &FilmNumber, const TSQLParams &FilmColumns,
                   const TSaveFrames &SaveFrames);
    // One frames row from column=value pairs, counted into the film's
    // frame_count; only inside StoreFilm's SaveFrames.
    void InsertFrame(const TSQLParams &Columns);

private:
    TFilmWriter *FWriter = nullptr; // the film StoreFilm is writing
};
