#pragma once

// Decoding tables of the Nikon F5 frame records. Aperture, exposure mode and
// focal length are the F100's unchanged; film speed and shutter speed use
// the F100's column rules with codes of their own, and the exposure values
// carry the opposite sign.

#include "cameras/drivers/f100/f100_values.h"

class TList_F5_Aperture : public TList_F100_Aperture {};
class TList_F5_ExposureMode : public TList_F100_ExposureMode {};
class TList_F5_FocalLength : public TList_F100_FocalLength {};

// Film speed: codes 3..33 are ISO 6..6400 in third stops.
class TList_F5_ISO : public TList_F100_ISO {
public:
    TList_F5_ISO() : TList_F100_ISO(3) {}
};

// Shutter speed in sixths of a stop, 30 = 1 s, larger = faster; 128 Hi,
// 129 Lo. Bulb (0x85) is the driver's business.
class TList_F5_ShutterSpeed : public TList_F100_ShutterSpeed {
public:
    TList_F5_ShutterSpeed();
};

// Metering mode of the frame record.
class TList_F5_MeteringMode : public TCameraValueList {
public:
    TList_F5_MeteringMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Metered difference or compensation: the F100's codes, values negated
// ("+1.3 EV" where the F100 says "-1.3 EV"); code 255 is shown without
// the unit.
class TList_F5_EV : public TList_F100_EV {
public:
    TList_F5_EV();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};
