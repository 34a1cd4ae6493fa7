#pragma once

#include "cameras/camera_base.h"
#include "cameras/drivers/f5/f5_values.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

class TFilmWriter;

// Nikon F5 on the camera adapter: addressed command frames with an XOR
// checksum, inside a conversation that a connect to the broadcast address
// opens (reporting the camera's ID) and an end-of-conversation command
// closes (see PROTOCOL.md beside this file).
class TCamera_F5 : public TCameraBase {
public:
    explicit TCamera_F5(TSerialPortBase *APort = nullptr);
    ~TCamera_F5() override;

    static QString GetCameraTypeTag() { return QStringLiteral("F5"); }
    static QString GetCameraFullName() { return QStringLiteral("Nikon F5"); }
    static QString GetCameraManufacturerName() { return QStringLiteral("Nikon"); }
    static QString GetCameraShortName() { return QStringLiteral("F5"); }
    static bool SupportsCSM() { return true; }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_F5>(); }

    bool Probe() override;
    // False when the camera could not be read, whatever the closing says;
    // the conversation is ended in every case.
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
    // A block of any length but 15 bytes is refused (false, nothing changed).
    bool SetCSMBlock(const TBinData &CSM) override;
    bool IsFilmDataSetting(const TCSMFunction &) override { return false; }
    TFilmDataWriteCheckResult VerifyCanWriteFilmDataSetting() override { return TFilmDataWriteCheckResult::CanWrite; }
    bool IsBankSetting(const TCSMFunction &CSMFunction) override;

    // Custom-settings address word of the catalogue (16 bits): bits 0-3
    // width, 4-7 shift, 8-12 byte of the block, 13 private (kept when a
    // preset block is loaded), 14-15 kind.
    enum class TCSMKind { Block = 0, Bank = 1, CameraID = 2 };
    static constexpr int32_t CSMAddress(TCSMKind Kind, int Byte, int Shift, int Width, bool Private = false)
    {
        return (Width & 15) | ((Shift & 15) << 4) | ((Byte & 31) << 8) | (Private ? 0x2000 : 0)
               | (int(Kind) << 14);
    }

    uint8_t CameraID() const { return FCameraID; }
    uint8_t BankByte() const { return FCSMBankBlock; }

    TList_F5_ShutterSpeed ShutterSpeeds;
    TList_F5_Aperture Apertures;
    TList_F5_ISO ISOs;
    TList_F5_MeteringMode MeteringModes;
    TList_F5_ExposureMode ExposureModes;
    TList_F5_FocalLength FocalLengths;
    TList_F5_EV EVs;

protected:
    static QByteArray BuildCommand(uint8_t Address, uint8_t Command, const QByteArray &Payload = QByteArray());
    // True with the answer's data when a well-formed answer came back.
    // Cut (when given) receives the data of an answer that ended before the
    // length it announced.
    bool ExchangeCommand(const QByteArray &Frame, int ExpectedLength, QByteArray &Data, QByteArray *Cut = nullptr);
    bool ExchangeCommand(const QByteArray &Frame, int ExpectedLength);
    bool ConnectCamera();
    bool EndConversation();
    bool SetCameraID(uint8_t ID);

    // The films of a 0x60 answer, stored by the storing protocol.
    void StoreFilms(const QByteArray &Data, TFilmWriter &Writer, int &Downloaded);
    // One unpacked record as a frames row; the frame's date (invalid when
    // the record has none or a broken one).
    QDateTime SaveFrame(TFilmWriter &Writer, const QByteArray &Record, int Level);

    struct TFlashInfo {
        QString EXIF;
        QString SyncText;
        QString MeteringText;
    };
    static TFlashInfo DecodeFlash(const QByteArray &Record);

    uint8_t FCSMBankBlock = 0;
    QByteArray FCSMBlock;
    uint8_t FCameraID = 1;
    int TempTimeout = 0;
    QList<TCSMFunction> FPrivateCSM;
};
