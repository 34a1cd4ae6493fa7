#pragma once

#include "cameras/camera_base.h"
#include "cameras/drivers/logged/logged_roll.h"

// Rolls from cameras that record nothing: typed by the photographer or read
// from a phone logbook's export (Exif Notes JSON and CSV, Film Rolls XML,
// Lightme Logbook JSON; see FORMAT.md). Each roll is a film of this type
// whose camera_name is the real camera's ("Olympus OM-2n"), so the library,
// the grids and embedding treat it like any body's film.
//
// Storing a typed roll (the "New Roll..." dialog, halvex-cli new-roll):
//
//   TCamera_Logged camera;
//   camera.SetFilmDB(db);
//   camera.OnFilmAlreadyExists = ...;   // the duplicate question, as any import
//   TLoggedRoll roll;
//   roll.CameraMake = "Olympus"; roll.CameraModel = "OM-2n";
//   roll.FilmStock = "Kodak Tri-X 400"; roll.BoxSpeed = 400;
//   roll.Frames.resize(36);             // empty frames, numbered 1..36
//   const int filmID = camera.StoreRoll(roll);
//
// Editing one value of a stored frame: the columns come from
// halvex::logged::FrameValueColumns(key, text) (logged_values.h).
class TCamera_Logged : public TCameraBase {
public:
    using TCameraBase::TCameraBase;

    static QString GetCameraTypeTag() { return QStringLiteral("LOGGED"); }
    static QString GetCameraFullName() { return QStringLiteral("Logged Roll"); }
    static QString GetCameraShortName() { return QStringLiteral("Logged"); }
    // No maker of its own: embedding takes Make and Model from each film's
    // camera_name.
    static QString GetCameraManufacturerName() { return {}; }
    static QString GetCameraModelName() { return {}; }
    static bool SupportsFileImport() { return true; }
    static bool SupportsDirectFilmDownload() { return false; }
    static bool SupportsFilmDeletion() { return false; }
    static bool ShownInCameraSetup() { return false; }
    // A logbook export, told by its content (the file's first 64 KB).
    static bool IsFilmDataFile(QString &FilePath);
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Logged>(); }

    bool Probe() override { return false; }
    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override;
    bool DeleteFilmData() override { return false; }
    // Every roll of a logbook file, each in its own transaction. A roll with
    // a bad value is not stored; the message (file, roll, line or key) goes
    // to the last error message and the other rolls are stored. True when at
    // least one roll was stored.
    bool ImportDataFromFile(const QString &Filename) override;
    void ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns) override;
    void FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues) override;

    // Stores the roll as one film with its frames in one transaction, after
    // the duplicate check (tag and FilmNumber). Returns the film id, 0 when
    // the user kept the stored copy. Raises ELoggedValue (naming the frame
    // and the value) before anything is written, EFilmDBError on database
    // failures (rolled back), EImportCancelled when cancelled.
    int StoreRoll(const TLoggedRoll &Roll);

    // The frames columns of one logged frame (every value, unknown ones as
    // NULL), without film_id and frame_number; ELoggedValue on a bad value.
    static TSQLParams FrameColumns(const TLoggedFrame &Frame);
};
