#pragma once

#include <QString>

// Counts the files of a folder import and decides how the film list follows
// it: the filters are adjusted to the camera when every imported file came
// from one camera type and the last file examined was one of them; otherwise
// they are reset.
class TFolderImportTally {
public:
    static constexpr char kNotASingleCameraType[] = "NOT_A_SINGLE_CAMERA_TYPE";

    // One file examined: whether it was imported, and the tag returned for it
    // (empty when it was not imported).
    void FileExamined(bool Imported, const QString &CameraTypeTag);

    int Count() const { return FCount; }
    // The camera type of the imports, kNotASingleCameraType for several.
    QString CameraTypeTag() const { return FCameraTypeTag; }
    // With at least one import: reset the filters rather than adjust them.
    bool ResetFilters() const;

private:
    int FCount = 0;
    QString FCameraTypeTag;
    QString FLastTag;
};
