#pragma once

// Decoding tables of the Canon EOS-1V frame records and roll headers. Every
// table has a fallback for codes it does not list; the exposure-value table
// lists none and computes every code.

#include "cameras/camera_value_list.h"

// Film speed: ISO 6..6400 in third stops (code 72 = ISO 100).
class TList_1V_ISO : public TCameraValueList {
public:
    TList_1V_ISO();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Shutter speed in sixths of a stop: code 20 is one second, larger is faster.
// Code 240 (Bulb) is the driver's to decode.
class TList_1V_ShutterSpeed : public TCameraValueList {
public:
    TList_1V_ShutterSpeed();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Aperture: f-numbers of codes 1..55; other codes follow the curve.
class TList_1V_Aperture : public TCameraValueList {
public:
    TList_1V_Aperture();
    // "F/5.6" for a real f-number, the bare text otherwise.
    QString DisplayValue(const TOEMCameraValue &Value) const override;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

class TList_1V_MeteringMode : public TCameraValueList {
public:
    TList_1V_MeteringMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

class TList_1V_ExposureMode : public TCameraValueList {
public:
    TList_1V_ExposureMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Drive mode; the driver clears bit 7 of the code before the lookup.
class TList_1V_DriveMode : public TCameraValueList {
public:
    TList_1V_DriveMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Exposure compensation or metered difference: a signed byte in eighths of
// a stop, shown in the camera's tenths (3/8 stop is +0.3, 4/8 is +0.5).
class TList_1V_EV : public TCameraValueList {
public:
    TList_1V_EV() = default;
    // "+1.5 EV"; codes of 255 and above without the unit.
    QString DisplayValue(const TOEMCameraValue &Value) const override;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};
