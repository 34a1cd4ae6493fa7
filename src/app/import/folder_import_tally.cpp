/*
 * Tracks the camera tags of the imported files one by one: FLastTag follows the latest file
 * examined, while FCameraTypeTag keeps the shared tag or the several-types marker.
 */
#include "app/import/folder_import_tally.h"

void TFolderImportTally::FileExamined(bool Imported, const QString &CameraTypeTag)
{
    FLastTag = Imported ? CameraTypeTag : QString();
    if (!Imported)
        return;
    ++FCount;
    if (FCount == 1)
        FCameraTypeTag = CameraTypeTag;
    else if (FCameraTypeTag != CameraTypeTag)
        FCameraTypeTag = QLatin1String(kNotASingleCameraType);
}

bool TFolderImportTally::ResetFilters() const
{
    return FCameraTypeTag.isEmpty() || FCameraTypeTag != FLastTag;
}
