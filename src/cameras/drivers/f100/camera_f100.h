#pragma once

#include "cameras/camera_base.h"
#include "cameras/drivers/f100/f100_values.h"

#include <QByteArray>
#include <cstdint>

// Nikon F100 on the camera adapter: two-letter commands with a length-prefixed
// payload, answered by a length-prefixed payload that starts with "a" when
// accepted (see PROTOCOL.md beside this file).
class TCamera_F100 : public TCameraBase {
public:
    explicit TCamera_F100(TSerialPortBase *APort = nullptr);
    ~TCamera_F100() override;

    static QString GetCameraTypeTag() { return QStringLiteral("F100"); }
    static QString GetCameraFullName() { return QStringLiteral("Nikon F100"); }
    static QString GetCameraManufacturerName() { return QStringLiteral("Nikon"); }
    static QString GetCameraShortName() { return QStringLiteral("F100"); }
    static bool SupportsCSM() { return true; }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_F100>(); }

    bool Probe() override;
    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override;
    bool DeleteFilmData() override;

    void ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns) override;
    void FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues) override;

    bool ResetCSMBlock() override;
    bool LoadCSMFromCamera() override;
    bool SaveCSMToCamera() override;
    bool ReadCSMFunction(TCSMFunction &CSMFunction) override;
    bool WriteCSMFunction(TCSMFunction &CSMFunction) override;
    bool GetCSMBlock(TBinData &CSM) override;
    bool SetCSMBlock(const TBinData &CSM) override;
    bool IsFilmDataSetting(const TCSMFunction &CSMFunction) override;
    TFilmDataWriteCheckResult VerifyCanWriteFilmDataSetting() override;

    bool SupportsFrameReparse() override { return true; }
    bool ReparseFrameData(int FrameID, const QByteArray &FrameData) override;

    // Bits of the shooting-data setting byte the driver itself reads.
    static constexpr uint8_t kExtendedRecordBit = 0x08;
    static constexpr uint8_t kHoldsFilmDataBit = 0x10;
    // Second byte of the end-of-film marker.
    static constexpr uint8_t kEndOfFilm = 0xFD;
    static constexpr uint8_t kBulbCode = 0xE1;
    static constexpr int kBasicRecordSize = 5;
    static constexpr int kExtendedRecordSize = 8;

    // Custom-settings address word of the catalogue: bits 0-1 width, 2-6
    // shift, 7 set for a function of the shooting-data byte.
    static constexpr int32_t CSMAddress(int Width, int Shift, bool FilmData)
    {
        return (Width & 3) | ((Shift & 31) << 2) | (FilmData ? 0x80 : 0);
    }

    TList_F100_ShutterSpeed ShutterSpeeds;
    TList_F100_Aperture Apertures;
    TList_F100_ISO ISOs;
    TList_F100_MeteringMode MeteringModes;
    TList_F100_ExposureMode ExposureModes;
    TList_F100_FocalLength FocalLengths;
    TList_F100_EV EVs;

protected:
    // Command letters, big-endian payload length, payload.
    static TBinData BuildCommand(const char *Command, const QByteArray &Payload = QByteArray());
    // Wake byte, pause, command; true with the payload (starting with "a")
    // when a well-formed, accepted answer came back.
    // Cut (when given) receives the payload of an accepted answer that ended
    // before the length it announced.
    bool ExchangeCommand(const TBinData &Command, QByteArray &Payload, QByteArray *Cut = nullptr);
    bool ExchangeCommand(const char *Command, QByteArray &Payload, const QByteArray &Arguments = QByteArray());
    bool ReadFilmDataSetting(uint8_t &Setting);
    bool WriteFilmDataSetting();

    struct TFlashInfo {
        QString MeteringText;
        QString SyncText;
        QString EXIF;
    };
    static TFlashInfo DecodeFlash(bool HasExtended, const QByteArray &Basic, const QByteArray &Extended);
    // The frames columns of one record, in the order the table lists them.
    TSQLParams DecodeFrame(const QByteArray &Basic, const QByteArray &Extended, bool HasExtended,
                           const QDateTime &FrameDate);
    QString LensText(const QByteArray &Extended) const;

    uint32_t FCSMBlock = 0;
    uint8_t FFilmDataSettingBlock = 0;
    bool FFilmDataSettingChanged = false;
};
