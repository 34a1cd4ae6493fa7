#pragma once

#include <QString>

// Why no file-import driver recognised FileName, in a few words the user can
// act on: "not JSON: ends early at line 1, column 48", "the file is empty",
// "not a text file". Never empty.
QString WhyNoFilmData(const QString &FileName);
