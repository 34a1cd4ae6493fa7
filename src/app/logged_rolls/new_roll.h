#pragma once

#include "common/halvex_error.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TUserPrompts;

// What the user typed for a roll that is not stored yet is unusable; the
// message names the field and the value.
HALVEX_DECLARE_ERROR(ENewRollError);

// A roll shot on a camera that records nothing, typed by the user ("New
// Roll..." and halvex-cli new-roll): a film of the logged camera type with
// empty frames, which the user fills in afterwards.
namespace halvex {

inline constexpr int kNewRollDefaultFrames = 36;
inline constexpr int kNewRollMaxFrames = 100;

struct TNewRoll {
    QString CameraMaker;   // "Olympus"
    QString CameraModel;   // "OM-2n"
    QString Lens;          // every frame's lens; empty: none
    QString FilmStock;     // a name from the shipped list or any other
    QString BoxSpeed;      // as typed; empty: the listed stock's speed
    QString ExposureIndex; // as typed; empty: none
    int FrameCount = kNewRollDefaultFrames;
    QDateTime FirstFrameDate; // local wall-clock time of frame 1; invalid: none
};

// The camera type tag of typed and logbook rolls.
QString LoggedCameraTypeTag();

// "Olympus OM-2n" split at its first blank into maker and model.
void SplitCameraName(const QString &Name, QString &Maker, QString &Model);

// Makers and models of the cameras the library holds (from the films'
// camera names), sorted, for completing what the user types.
QStringList LibraryCameraMakers(const QSqlDatabase &DB);
// The models of Maker (letter case aside); all models when Maker is empty.
QStringList LibraryCameraModels(const QSqlDatabase &DB, const QString &Maker);
// Lenses named on the library's frames, sorted.
QStringList LibraryLenses(const QSqlDatabase &DB);

// Checks the roll as typed: ENewRollError for a missing camera model, a
// frame count outside 1..kNewRollMaxFrames or a speed that is no whole
// number from 1 to 65535.
void CheckNewRoll(const TNewRoll &Roll);

// Stores the roll as a film of the logged type in one transaction and
// returns its id. The duplicate question of imports does not arise: a typed
// roll is always new. ENewRollError as CheckNewRoll, EFilmDBError when the
// database fails (nothing is stored then).
qint64 CreateNewRoll(const QSqlDatabase &DB, const TNewRoll &Roll);

} // namespace halvex
