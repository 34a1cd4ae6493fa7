/*
 * Decodes raw camera codes through a table that a subclass fills with AddValue and orders with
 * Sort. Find's binary search relies on that order. ValueByOEM falls back to the virtual
 * InterpolateValue for codes not listed and turns any exception into an empty or partly filled
 * record.
 */
#include "cameras/camera_value_list.h"

#include <algorithm>

TOEMCameraValue TCameraValueList::ValueByOEM(uint32_t OEMValue) const
{
    TOEMCameraValue result;
    try {
        int index = -1;
        // On a miss, index is the insertion point: with codes 0x10, 0x20 and 0x30, looking up 0x25
        // gives index 2, which InterpolateValue receives.
        if (Find(OEMValue, index))
            return FValues.at(index);
        InterpolateValue(OEMValue, index, result);
    } catch (...) {
        // An unknown code is an empty (or partly filled) value, never an error.
    }
    return result;
}

QString TCameraValueList::DisplayValue(const TOEMCameraValue &Value) const
{
    return Value.AsString;
}

void TCameraValueList::InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const
{
    const QString hex = QString::number(OEMValue, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    throw ECameraValueList(
        QStringLiteral("Value interpolation is not supported in this value type. Value: 0x%1.").arg(hex));
}

void TCameraValueList::AddValue(uint32_t OEMValue, const QString &AsString, int32_t AsInteger, double AsDouble,
                                const QString &EXIFString)
{
    TOEMCameraValue value;
    value.OEMValue = OEMValue;
    value.AsString = AsString;
    value.AsInteger = AsInteger;
    // Example: AddValue(5, "ISO 100", 100, 0, "100") stores AsDouble 100, while a row with both
    // numbers zero keeps 0.
    value.AsDouble = (AsDouble == 0 && AsInteger != 0) ? double(AsInteger) : AsDouble;
    value.EXIFString = EXIFString;
    FValues.append(value);
}

void TCameraValueList::Sort()
{
    // std::sort is not stable, so rows with the same code may end in any order; Find then returns
    // the first of them.
    std::sort(FValues.begin(), FValues.end(),
              [](const TOEMCameraValue &a, const TOEMCameraValue &b) { return a.OEMValue < b.OEMValue; });
}

bool TCameraValueList::Find(uint32_t OEMValue, int &Index) const
{
    const auto it = std::lower_bound(FValues.cbegin(), FValues.cend(), OEMValue,
                                     [](const TOEMCameraValue &v, uint32_t code) { return v.OEMValue < code; });
    Index = int(it - FValues.cbegin());
    return it != FValues.cend() && it->OEMValue == OEMValue;
}
