#pragma once

#include <QString>
#include <QStringList>
#include <QPair>
#include <QVariant>

// Text helpers shared by the F6 download and the F6 data-file import.
namespace halvex::f6 {

// Lens description from the two ends of the focal-length range (mm) and the
// largest apertures at those ends: "28-105mm F/3.5-4.5", "50mm F/1.4";
// empty when either focal length is 0.
QString LensText(int F1, int F2, double A1, double A2);

// One decimal, always with '.', whatever the user's locale; never "-0.0".
QString OneDecimal(double v);

// "%0.2d:%0.2d:%0.2d" of a duration given in hours, minutes and seconds.
QString HMS(int Hours, int Minutes, int Seconds);

// Splits at each of the separator characters. Empty parts between
// separators count; an empty part after a final separator does not.
QStringList SplitFields(const QString &Text, const QString &Separators);

// Numbers as the camera writes them: '.' for the fraction in every locale.
bool ReadNumber(const QString &Text, double &Value);
bool ReadInteger(const QString &Text, int &Value);

// Nearest integer, halves to even.
qint64 RoundEven(double v);

// The frames columns both ways of bringing in F6 films write, in order.
const QStringList &FrameColumns();

// An item the record does not carry: stored as NULL.
inline QVariant Absent() { return QVariant(); }
// Qt binds a null QString as NULL; the frames rows keep an empty text as
// '' so that only absent items are NULL. Makes every null text empty.
void KeepEmptyTexts(QList<QPair<QString, QVariant>> &Columns);

} // namespace halvex::f6
