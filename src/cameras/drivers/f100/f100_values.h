#pragma once

// Decoding tables of the Nikon F100 frame records. The F5 and F6 drivers use
// several of them unchanged (or derive from them), so they depend on nothing
// but the value-list base.

#include "cameras/camera_value_list.h"
#include "cameras/drivers/nikon/nikon_lens_values.h"

#include <span>

// Film speed: codes 1..31 are ISO 6..6400 in third stops.
class TList_F100_ISO : public TCameraValueList {
public:
    TList_F100_ISO() : TList_F100_ISO(1) {}

protected:
    // The same film speeds counted from another first code (the F5's is 3).
    explicit TList_F100_ISO(uint32_t FirstCode);
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Shutter speed: a signed byte in sixths of a stop, 0 = 1 s, larger = faster.
class TList_F100_ShutterSpeed : public TCameraValueList {
public:
    TList_F100_ShutterSpeed();

    // A listed speed: "1/250" for fractions, "2.5" for seconds, "Hi", "Lo".
    struct TRow {
        uint8_t Code;
        const char *Text;
    };

protected:
    // Another camera's codes under the same column rule (the F5's).
    explicit TList_F100_ShutterSpeed(std::span<const TRow> Rows);
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Aperture: "Hi" is code 253, "Lo" 254.
class TList_F100_Aperture : public TList_Nikon_Aperture {
public:
    TList_F100_Aperture() : TList_Nikon_Aperture(253, 254) {}
};

// Metering mode from bits 0-1 of the extended record's last byte.
class TList_F100_MeteringMode : public TCameraValueList {
public:
    TList_F100_MeteringMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Exposure mode from bits 2-3 of the extended record's last byte.
class TList_F100_ExposureMode : public TCameraValueList {
public:
    TList_F100_ExposureMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

class TList_F100_FocalLength : public TList_Nikon_FocalLength {};

// Exposure difference or compensation: a signed byte in sixths of a stop.
class TList_F100_EV : public TCameraValueList {
public:
    TList_F100_EV();
    // "+1.3 EV"; code 255 is shown without the unit.
    QString DisplayValue(const TOEMCameraValue &Value) const override;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};
