#pragma once

#include "common/halvex_error.h"

#include <QList>
#include <QString>
#include <cstdint>

HALVEX_DECLARE_ERROR(ECameraValueList);

// One raw camera code decoded into the forms the program stores.
struct TOEMCameraValue {
    uint32_t OEMValue = 0;
    QString AsString;     // display text ("1/250", "F/5.6", "Matrix")
    int32_t AsInteger = 0; // film speed, EXIF enumeration code, millimetres
    double AsDouble = 0;   // seconds, f-number, EV
    QString EXIFString;   // EXIF text ("1/250", "56/10", "5"); empty when none
};

// Base of the decoding tables: a subclass fills the table in its constructor
// with AddValue and finishes with Sort; lookups are binary searches.
//
//   class TList_X_Shutter : public TCameraValueList {
//   public:
//       TList_X_Shutter() { AddValue(0x30, "1/250", 0, 0.004, "1/250"); ...; Sort(); }
//   };
class TCameraValueList {
public:
    virtual ~TCameraValueList() = default;

    // The table's entry for the code; otherwise what InterpolateValue makes
    // of it; never raises: an unknown code gives an empty record.
    TOEMCameraValue ValueByOEM(uint32_t OEMValue) const;
    // Text shown for a value; the stored AsString unless a table differs.
    virtual QString DisplayValue(const TOEMCameraValue &Value) const;

    int Count() const { return int(FValues.size()); }
    const TOEMCameraValue &At(int Index) const { return FValues.at(Index); }

protected:
    TCameraValueList() = default;

    // Computes a value for a code the table does not list. Index is where
    // the code would be inserted into the sorted table (0..Count()), or -1.
    // The base raises ECameraValueList (the lookup swallows it).
    virtual void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const;

    // Appends one row; a zero AsDouble takes AsInteger's value.
    void AddValue(uint32_t OEMValue, const QString &AsString, int32_t AsInteger,
                  double AsDouble, const QString &EXIFString);
    // Sorts by code (unsigned); call once after the last AddValue.
    void Sort();
    // Binary search: true when found; Index is the entry or insertion point.
    bool Find(uint32_t OEMValue, int &Index) const;

    QList<TOEMCameraValue> FValues;
};
