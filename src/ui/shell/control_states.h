#pragma once

#include <QList>

class QWidget;
class TAppSettings;

// Controls whose state persists in the settings store under their objectName:
// line edits (text), combo boxes (item index), check boxes and radio buttons
// (checked state), date and date-time edits (date-time as a day count), our
// grids (the columns the user showed or hid).
// Other widgets are passed over.
void LoadControlStates(const TAppSettings &Settings, const QList<QWidget *> &Controls);
void SaveControlStates(TAppSettings &Settings, const QList<QWidget *> &Controls);
