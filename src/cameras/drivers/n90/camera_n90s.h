#pragma once

#include "cameras/drivers/n90/camera_n90_base.h"

// Nikon N90s (F90X): shooting data in a byte ring at camera addresses
// 0x10000+464 .. 0x10000+8191, start and end offsets at 0xFD44/0xFD46; each
// film is followed by one frame record's worth of padding.
class TCamera_N90s : public TCamera_N90_Base {
public:
    explicit TCamera_N90s(TSerialPortBase *APort = nullptr) : TCamera_N90_Base(APort) {}

    static QString GetCameraTypeTag() { return QStringLiteral("N90s"); }
    static QString GetCameraFullName() { return QStringLiteral("Nikon N90s"); }
    static QString GetCameraShortName() { return QStringLiteral("N90s"); }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_N90s>(); }

    bool DeleteFilmData() override;
    TFilmDataWriteCheckResult VerifyCanWriteFilmDataSetting() override;
    void GetProbeResponse(TBinData &Response) override;
    uint8_t GetProtocolVersion() override;

protected:
    bool ReadRingPointers(TN90RingPointers &Ring) override;
    bool RingIsEmpty(const TN90RingPointers &Ring) const override;
    bool ReadRing(const TN90RingPointers &Ring, TBinData &Image) override;
    bool IsN90s() const override { return true; }
};
