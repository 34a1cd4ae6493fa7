#pragma once

// The lens tables the Nikon bodies share: the N90 family, the F100 (and the
// F6, which derives from it) code apertures and focal lengths alike; only
// the codes of "Hi" and "Lo" differ.

#include "cameras/camera_value_list.h"

// Aperture: sixths of a stop from f/1 (codes 0..78); other codes follow the curve.
class TList_Nikon_Aperture : public TCameraValueList {
public:
    TList_Nikon_Aperture(uint32_t HiCode, uint32_t LoCode);
    // "F/5.6" for a real f-number, the bare text ("Hi", "Lo", "") otherwise.
    QString DisplayValue(const TOEMCameraValue &Value) const override;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Lens focal length in millimetres, codes 1..254 on a logarithmic scale.
class TList_Nikon_FocalLength : public TCameraValueList {
public:
    TList_Nikon_FocalLength();
    // "50mm" for a known length, the bare text ("--", "") otherwise.
    QString DisplayValue(const TOEMCameraValue &Value) const override;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

namespace halvex::nikon {

// Rounds to the nearest integer, ties to even (the rounding the tables were computed with).
double RoundEven(double x);
// A decimal text such as "2.5" or "8000" in tenths (25, 80000).
qint64 Tenths(const QString &Text);
// "56/10".
QString TenthsRational(qint64 Tenths);

} // namespace halvex::nikon
