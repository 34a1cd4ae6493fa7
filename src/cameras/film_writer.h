#pragma once

#include "cameras/camera_base.h"

// Stores films by the common storing protocol, one transaction per film:
//
//   TFilmWriter Writer(*this);
//   for (each film in the camera) {
//       ++RollsDownloaded;
//       if (!Writer.ShouldStore(BodyNumber, FilmNumber))
//           continue;                           // duplicate, skipped
//       Writer.BeginFilm({{"film_number", FilmNumber}, {"film_number_int", n},
//                         {"download_date", QDateTime::currentDateTime()},
//                         {"raw_data", HeaderBytes}});
//       for (each frame)
//           Writer.AddFrame({{"shutter_speed_text", ...}, ...});
//       if (film was corrupt) { Writer.AbandonFilm(); continue; }
//       Writer.CommitFilm({{"iso", Iso}});       // also counts and AfterAddFilm
//   }
//   RollsAccepted = Writer.FilmsStored();
//
// An exception while a film is open rolls it back (in the destructor) and
// propagates. One raised after the COMMIT (by AfterAddFilm) leaves the film
// stored and counted; its text is added to the driver's last error message.
class TFilmWriter {
public:
    explicit TFilmWriter(TCameraBase &Camera);
    ~TFilmWriter();
    TFilmWriter(const TFilmWriter &) = delete;
    TFilmWriter &operator=(const TFilmWriter &) = delete;

    // Raises EImportCancelled when the import was cancelled (no film is
    // open then). Duplicate check with the driver's tag. True when the film is to be
    // stored. When a handler allowed overwriting, the old film (and with it
    // its frames) is deleted inside the new film's transaction, so a failed
    // replacement keeps the old film.
    //
    // CompleteCopy: this download holds the whole film. A complete copy
    // replaces a stored incomplete one without asking; a film skipped while
    // the library holds it incomplete counts as left incomplete.
    bool ShouldStore(const QString &CameraNumber, const QString &FilmNumber, bool CompleteCopy = true);

    // BEGIN TRANSACTION and the films row. camera_type_tag, camera_name and
    // camera_short_name come from the driver's class unless given. Raises
    // EFilmDBError "Cannot create film record in the camera database" when
    // no id comes back. Returns the film id.
    int BeginFilm(const TSQLParams &FilmColumns);
    // One frames row; film_id and frame_number (1, 2, ...) are added unless
    // given. Returns the frame id.
    qint64 AddFrame(const TSQLParams &FrameColumns);
    // Closing update (frame_count plus ExtraFilmColumns), BeforeCommitFilm,
    // COMMIT, count, then AfterAddFilm.
    void CommitFilm(const TSQLParams &ExtraFilmColumns = {});
    // The open film is only part of what the camera holds: CommitFilm marks
    // it incomplete (films.incomplete = 1) and counts it as left incomplete.
    void MarkIncomplete() { FIncomplete = true; }
    // ROLLBACK of a film given up without an exception (a parsing dead end).
    void AbandonFilm();

    bool IsFilmOpen() const { return FOpen; }
    int FilmID() const { return FFilmID; }
    int FrameCount() const { return FFrameCount; }
    int FilmsStored() const { return FFilmsStored; }

private:
    TCameraBase &FCamera;
    bool FOpen = false;
    int FFilmID = 0;
    int FFrameCount = 0;
    int FFilmsStored = 0;
    QString FFilmNumber; // of the open film, for messages
    int FReplacedFilmID = 0; // old film to delete when the new one is begun
    bool FIncomplete = false; // of the open film
};
