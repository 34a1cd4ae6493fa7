#pragma once

#include "cameras/camera_value_list.h"
#include "cameras/drivers/nikon/nikon_lens_values.h"

// Decoding tables of the Nikon N90 / N90s shooting-data records. Each list
// is filled and sorted in its constructor; codes a list does not hold are
// computed by its InterpolateValue (or come back as "Unknown").

// Film speed of the end record: codes 0..30 = ISO 6..6400 in 1/3 steps.
class TList_N90_ISO : public TCameraValueList {
public:
    TList_N90_ISO();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Shutter speed (frame byte 0). Bulb (0x54) is the driver's business.
class TList_N90_ShutterSpeed : public TCameraValueList {
public:
    TList_N90_ShutterSpeed();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Aperture (frame byte 1); shown as "F/5.6". "Hi" is code 85, "Lo" 86.
class TList_N90_Aperture : public TList_Nikon_Aperture {
public:
    TList_N90_Aperture() : TList_Nikon_Aperture(85, 86) {}
};

// Metering mode (bits 4-5 of frame byte 2); EXIF metering-mode codes.
class TList_N90_MeteringMode : public TCameraValueList {
public:
    TList_N90_MeteringMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Exposure mode (bits 0-3 of frame byte 2); EXIF exposure-program codes.
class TList_N90_ExposureMode : public TCameraValueList {
public:
    TList_N90_ExposureMode();
    // "M", "A", "S", "P" or the two-letter names of the scene programs.
    QString GetShortExposureModeName(uint32_t OEMValue) const;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Focal length (frame byte 3) in millimetres; shown as "50mm".
class TList_N90_FocalLength : public TList_Nikon_FocalLength {};

// Exposure and flash compensation (frame bytes 4 and 5): 1/6 EV steps as a
// signed byte with the sign inverted; shown as "-1.3 EV".
class TList_N90_EV : public TCameraValueList {
public:
    TList_N90_EV();
    QString DisplayValue(const TOEMCameraValue &Value) const override;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};
