#pragma once

#include <QList>
#include <QString>

namespace halvex {

// One value the command file sets or adds, as the tag must read afterwards.
// Type is the exiv2 type name of the command ("Ascii", "LangAlt", ...).
struct TExpectedTag {
    QString Key;
    QString Type;
    QString Value;
};

// Checks a rewritten copy of a scan before it may replace the original:
// libexiv2 opens it and finds every expected value, the picture has the
// original's pixel size (as the file's own header gives it), a JPEG's compressed data is the original's byte for
// byte, and a TIFF's strips and tiles lie inside the file. Error says what
// is wrong; empty when the copy is fine.
QString CheckWrittenScan(const QString &Original, const QString &Written, const QList<TExpectedTag> &Expected);

} // namespace halvex
