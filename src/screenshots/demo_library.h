#pragma once

#include <QString>

class THalvexMainForm;

// Fills an empty film library the way a user would: camera imports from the
// emulated F100, N90s and F6 through the window's "Import Data", then a
// folder of Maxxum 7 and Lumu data files through "Choose a Folder...", and a
// few roll notes. False with Error set when a step did not work.
bool BuildDemoLibrary(THalvexMainForm &Window, const QString &DataFileFolder, QString &Error);
