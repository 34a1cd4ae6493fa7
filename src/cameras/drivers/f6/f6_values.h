#pragma once

// Decoding tables of the Nikon F6 frame records and film headers. Five of
// them are the F100's unchanged; film speed and metering mode have codes of
// their own, and the focal length shows an empty value as "--".

#include "cameras/drivers/f100/f100_values.h"

class TList_F6_ShutterSpeed : public TList_F100_ShutterSpeed {};
class TList_F6_Aperture : public TList_F100_Aperture {};
class TList_F6_ExposureMode : public TList_F100_ExposureMode {};
class TList_F6_EV : public TList_F100_EV {};

class TList_F6_FocalLength : public TList_F100_FocalLength {
public:
    // "50mm" for a known length; "--" for a value with no length.
    QString DisplayValue(const TOEMCameraValue &Value) const override;
};

// Film speed: the even codes 6..66 are ISO 6..6400 in third stops.
class TList_F6_ISO : public TCameraValueList {
public:
    TList_F6_ISO();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};

// Metering mode of the frame record; code 1 is not used by the camera.
class TList_F6_MeteringMode : public TCameraValueList {
public:
    TList_F6_MeteringMode();

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override;
};
