#pragma once

#include "app/negatives/negative_settings.h"
#include "common/halvex_error.h"
#include "images/negatives/roll_conversion.h"

#include <QSqlDatabase>
#include <QStringList>

// Raised with the user's text when a roll cannot be converted at all.
HALVEX_DECLARE_ERROR(ENegativeConversion);

namespace halvex {

// The scans of a film's roll that can be converted (raws, DNGs, TIFFs), in
// roll order, with the frame number each belongs to (0: none).
struct TNegativeRoll {
    qint64 FilmID = 0;
    QString Folder;
    QStringList Scans;     // full paths
    QList<int> FrameNumbers;
    int RollImages = 0;    // every image of the roll, convertible or not
    negatives::TFilmKind DefaultKind = negatives::TFilmKind::Colour; // from the film's type
};

// The film's stored roll, or the scans of Folder when given. Raises
// ENegativeConversion when the film has no scans to convert, EFilmDBError.
TNegativeRoll ReadNegativeRoll(const QSqlDatabase &DB, qint64 FilmID, const QString &Folder = {});

// The roll's index of the scan paired with frame Number, or of the scan
// named Name; -1 when none.
int RollIndexOfFrame(const TNegativeRoll &Roll, int Number);
int RollIndexOfScan(const TNegativeRoll &Roll, const QString &Name);

// Where the positives go: OutFolder, or the settings' folder beside the scans.
QString PositivesFolder(const TNegativeRoll &Roll, const TNegativeRollSettings &Settings, const QString &OutFolder = {});
// The positives that exist already there (file names).
QStringList ExistingPositives(const TNegativeRoll &Roll, const TNegativeRollSettings &Settings, const QString &Folder);

// The converter's choices for the roll. Raises ENegativeConversion for a
// picked area on a scan that is not in the roll.
negatives::TRollChoices ChoicesFor(const TNegativeRoll &Roll, const TNegativeRollSettings &Settings);

// Converts the roll into Folder, saves the settings and the analysis with
// the film. Existing positives are replaced only with Overwrite.
negatives::TRollOutcome ConvertNegativeRoll(const QSqlDatabase &DB, const TNegativeRoll &Roll,
                                            const TNegativeRollSettings &Settings, const QString &Folder,
                                            bool Overwrite, const negatives::TConversionProgress &Progress = {},
                                            negatives::TScanDecoder Decoder = {});

// Makes the written positives the roll's images (folder and order), so
// pairing, embedding and contact sheets use them; clears the embedded state.
// Only a whole roll switches: a missing positive would move every later
// image onto the wrong frame. Raises ENegativeConversion otherwise.
void SwitchRollToPositives(const QSqlDatabase &DB, const TNegativeRoll &Roll, const negatives::TRollOutcome &Outcome);

} // namespace halvex
