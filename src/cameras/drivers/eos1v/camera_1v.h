#pragma once

#include "cameras/camera_base.h"
#include "cameras/drivers/eos1v/eos1v_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <cstdint>
#include <map>

class TFilmWriter;

// Settings kinds the driver does not know.
HALVEX_DECLARE_ERROR(ECamera_1V);

// One roll header as fetched, with the answer data of its frames in order.
struct T1VFetchedRoll {
    QByteArray Header;
    QList<QByteArray> Frames;
    bool Complete = false; // the camera's end-of-roll answer came
};

// A frame's items in the order of the 25-byte record the driver stores.
struct T1VFrameRecord {
    uint8_t FrameNumber = 0;
    uint16_t FocalLength = 0;
    uint8_t SpareByte = 0;
    uint8_t Shutter = 0;
    uint8_t Aperture = 0;
    uint8_t FilmSpeed = 0;
    uint8_t EV = 0;
    uint8_t FlashComp = 0;
    uint8_t Flash = 0;
    uint8_t Metering = 0;
    uint8_t ExposureMode = 0;
    uint8_t Drive = 0;
    uint8_t Focus = 0;
    uint32_t BulbSeconds = 0;
    uint16_t Year = 0;
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;

    // 25 bytes, multi-byte numbers little-endian.
    QByteArray ToBytes() const;
};

// The fields of a custom-settings address word of the catalogue.
struct T1VCSMAddress {
    int PFn = 0;       // Personal Function number
    int PFnLength = 0; // length of its data
    int Shift = 0;
    int Byte = 0;
    int Width = 0;
    bool AlwaysOn = false;
    int Kind = 0;      // 0 C.Fn, 1 P.Fn, 2 camera ID, 3 clock, 4 C.Fn set, 5 recorded items
    bool Valid = false;
};

// Canon EOS-1V on the camera adapter: one-byte commands answered by an echo,
// a length, data and a sum, with attention bytes the camera may send at any
// time (see PROTOCOL.md beside this file).
class TCamera_1V : public TCameraBase {
public:
    explicit TCamera_1V(TSerialPortBase *APort = nullptr);
    ~TCamera_1V() override;

    static QString GetCameraTypeTag() { return QStringLiteral("1V"); }
    static QString GetCameraFullName() { return QStringLiteral("Canon 1V"); }
    static QString GetCameraManufacturerName() { return QStringLiteral("Canon"); }
    static QString GetCameraShortName() { return QStringLiteral("1V"); }
    static QString GetCameraModelName() { return QStringLiteral("EOS-1V"); }
    static bool SupportsCSM() { return true; }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_1V>(); }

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
    bool IsFilmDataSetting(const TCSMFunction &) override { return false; }
    TFilmDataWriteCheckResult VerifyCanWriteFilmDataSetting() override { return TFilmDataWriteCheckResult::CanWrite; }

    bool GetCameraID(uint8_t &ACameraID);

    // Address words of the catalogue's kinds without a position of their own.
    static constexpr int32_t CSMKindAddress(int Kind) { return int32_t(uint32_t(Kind & 15) << 28); }
    static T1VCSMAddress DecodeCSMAddress(int32_t Word);
    static T1VFrameRecord DecodeFrameRecord(const QByteArray &Data, uint16_t Items);
    // Length byte, bytes, LRC.
    static QByteArray WrapRecord(const QByteArray &Bytes);
    // The next record at Pos; false when bytes are missing or the LRC differs.
    static bool UnwrapRecord(const QByteArray &Block, int &Pos, QByteArray &Bytes);

    // The frames columns of a record, in the order they are inserted.
    TSQLParams FrameColumns(const T1VFrameRecord &Record, uint16_t Items, const QDateTime &FilmStart) const;

    // Settings as held between loading and saving.
    uint8_t CameraID() const { return FCameraID; }
    uint8_t NewCameraID() const { return FNewCameraID; }
    QDateTime CameraTime() const { return FCameraTime; }
    QDateTime NewCameraTime() const { return FNewCameraTime; }
    QByteArray CFNBlock(int Set) const;
    QByteArray PFnHeader() const { return FPFnHeader; }
    const std::map<uint8_t, QByteArray> &PFnData() const { return FPFnData; }
    int CurrentFilmDatasetIndex() const { return FCurrentFilmDatasetIndex; }
    bool PFnWasChanged() const { return FPFnWasChanged; }

    TList_1V_ShutterSpeed ShutterSpeeds;
    TList_1V_Aperture Apertures;
    TList_1V_ISO ISOs;
    TList_1V_MeteringMode MeteringModes;
    TList_1V_ExposureMode ExposureModes;
    TList_1V_DriveMode DriveModes;
    TList_1V_EV EVs;

    // Fetch limits, far above what the camera holds (100 rolls; a roll of
    // 36 frames with up to 9 exposures each), so that only a camera that
    // never says "end" meets them.
    static constexpr int kMaxRollHeaders = 1000;
    static constexpr int kMaxRecordsPerRoll = 1000;

protected:
    void HandleAttention(int TimeoutMsec);
    bool Send(const QByteArray &Bytes);
    // Sends a command and reads its answer by the length it announces; an
    // ExpectedLength of 1 takes the echo alone.
    bool ExchangeCommand(uint8_t Command, int ExpectedLength, int TimeoutMsec, QByteArray &Data);
    // Count bytes of an answer whose length is known.
    QByteArray ReadAnnounced(int Count, int TimeoutMsec);
    bool WriteExchange(uint8_t Command, const QByteArray &Data);
    bool WakeCamera();
    bool ReadRollCount(int &Count);
    // Reads roll headers and frames until the camera says there are no
    // more, storing each film as soon as it is read whole; false (with the
    // reason in FLastErrorMessage) when cut short, the film read last then
    // stored as incomplete. Raises EImportCancelled between commands once
    // the import is cancelled.
    bool FetchRolls(int Count, TFilmWriter &Writer, int &RollsDownloaded, int &RollsAccepted);
    // One film from its parts (headers of the same film in a row).
    void StoreFilm(const QList<T1VFetchedRoll> &Parts, TFilmWriter &Writer, int &RollsDownloaded,
                   int &RollsAccepted);
    bool SaveFrame(TFilmWriter &Writer, const QByteArray &Data, const QDateTime &FilmStart, uint16_t Items);
    bool SaveCSMPass();

    uint8_t FCameraID = 1;
    uint8_t FNewCameraID = 1;
    QDateTime FCameraTime;
    QDateTime FNewCameraTime;
    uint8_t FCurrentCFNBlock = 0;
    QByteArray FCFNBlocks[4];
    int FCurrentFilmDatasetIndex = -1;
    int FNewFilmDatasetIndex = -1;
    QByteArray FPFnHeader;
    std::map<uint8_t, QByteArray> FPFnData;
    bool F4Pending = false;
    qint64 FLastSavedFrameID = 0;
    int FLastSavedFrameNumber = 0;
    bool FPFnWasChanged = false;
};
