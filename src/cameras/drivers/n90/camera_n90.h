#pragma once

#include "cameras/drivers/n90/camera_n90_base.h"

// Nikon N90 (F90): shooting data in a ring of 256 words at 0x10000 (words
// 34..255 used), start and end word indexes at 0xFD42/0xFD43, wrap flag in
// bit 7 of 0xFD24. Records nothing unless a recording level is set.
class TCamera_N90 : public TCamera_N90_Base {
public:
    explicit TCamera_N90(TSerialPortBase *APort = nullptr) : TCamera_N90_Base(APort) {}

    static QString GetCameraTypeTag() { return QStringLiteral("N90"); }
    static QString GetCameraFullName() { return QStringLiteral("Nikon N90"); }
    static QString GetCameraShortName() { return QStringLiteral("N90"); }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_N90>(); }

    bool DeleteFilmData() override;
    TFilmDataWriteCheckResult VerifyCanWriteFilmDataSetting() override;
    void GetProbeResponse(TBinData &Response) override;
    uint8_t GetProtocolVersion() override;

protected:
    bool ReadRingPointers(TN90RingPointers &Ring) override;
    bool RingIsEmpty(const TN90RingPointers &Ring) const override;
    bool ReadRing(const TN90RingPointers &Ring, TBinData &Image) override;
    bool RecordsAtLevel(uint8_t Level) const override;
    bool IsN90s() const override { return false; }
};
