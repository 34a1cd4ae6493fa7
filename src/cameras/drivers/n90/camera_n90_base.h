#pragma once

#include "cameras/camera_base.h"
#include "cameras/drivers/n90/n90_values.h"

#include <QList>
#include <memory>

class TFilmWriter;

// One custom-setting register as the camera holds it.
struct TN90_CSM_Reg {
    uint16_t Address = 0;
    uint8_t Value = 0;
    bool operator==(const TN90_CSM_Reg &) const = default;
};

// Where the shooting-data ring starts and ends: byte offsets on the N90s,
// word indexes on the N90. Wrapped: the N90's wrap flag.
struct TN90RingPointers {
    int Start = 0;
    int End = 0;
    bool Wrapped = false;
};

// The Nikon N90 / N90s data link: detection at 1200 or 9600 baud, memory
// reads and register writes, the shooting-data download and erase, and the
// custom settings that live in camera registers. The two models differ in
// identity and in the layout of their data memory (see the subclasses).
//
// Camera I/O failures are false results; only database errors raise.
class TCamera_N90_Base : public TCameraBase {
public:
    explicit TCamera_N90_Base(TSerialPortBase *APort);
    ~TCamera_N90_Base() override;

    static QString GetCameraManufacturerName() { return QStringLiteral("Nikon"); }
    static bool SupportsCSM() { return true; }

    bool Probe() override;
    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override;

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

    // The model's answer to the wake-up command.
    virtual void GetProbeResponse(TBinData &Response) = 0;
    // Second byte of every command packet.
    virtual uint8_t GetProtocolVersion() = 0;

    // The 9-byte command: 01, version, command, address (24 bits) and
    // length (16 bits) big-endian, 03.
    TBinData BuildCommand(uint8_t Command, uint32_t Address, uint16_t Length);

    // Decodes a memory image of whole films (header, frame records, end
    // record) and stores the new films, one transaction each. False when the
    // image ends in the middle of a film header.
    bool ParseFilmData(uint8_t Level, const TBinData &Image, int &RollsAccepted, int &RollsDownloaded, bool IsN90s);

    const QList<TN90_CSM_Reg> &CSMRegs() const { return FCSMRegs; }
    bool LineAtHighRate() const { return IsHighBR; }

protected:
    bool ConfigurePort();
    bool Transact(const TBinData &Command, TBinData &Answer, int ExpectedLength);
    static bool ParseResponse(const TBinData &Answer, TBinData &Data);
    bool ReadReg(uint32_t Address, int DataLength, TBinData &Data);
    // 1 to 4 bytes; true when the camera acknowledged with 06 00.
    bool WriteReg(uint32_t Address, const QByteArray &Bytes);
    bool WriteReg8(uint32_t Address, uint8_t Value);
    bool WriteReg16(uint32_t Address, uint16_t Value); // little-endian
    bool SwitchToHighBaudRate();
    bool SwitchToLowBaudRate();

    // Model layout of the data memory.
    virtual bool ReadRingPointers(TN90RingPointers &Ring) = 0;
    virtual bool RingIsEmpty(const TN90RingPointers &Ring) const = 0;
    // Copies the ring's contents, following the wrap, into Image.
    virtual bool ReadRing(const TN90RingPointers &Ring, TBinData &Image) = 0;
    // False when the camera records nothing at this level (download ends
    // with success and nothing read).
    virtual bool RecordsAtLevel(uint8_t Level) const { return true; }
    virtual bool IsN90s() const = 0;

    // Probe, then the line to 9600 baud.
    bool OpenHighRateSession();

    std::unique_ptr<TList_N90_ShutterSpeed> ShutterSpeeds;
    std::unique_ptr<TList_N90_Aperture> Apertures;
    std::unique_ptr<TList_N90_ISO> ISOs;
    std::unique_ptr<TList_N90_MeteringMode> MeteringModes;
    std::unique_ptr<TList_N90_ExposureMode> ExposureModes;
    std::unique_ptr<TList_N90_FocalLength> FocalLengths;
    std::unique_ptr<TList_N90_EV> EVs;
    int TempTimeout = 0;   // one-shot answer timeout (ms) of the next command; 0 = 200 ms
    bool IsHighBR = false; // the line is believed to be at 9600 baud
    QList<TN90_CSM_Reg> FCSMRegs;

private:
    bool SendWakeUp(const TBinData &Expected);
    void InsertFrame(TFilmWriter &Writer, const QByteArray &Record, uint8_t Level);
    int IndexOfReg(uint16_t Address) const;
    TN90_CSM_Reg &FindOrAddReg(uint16_t Address);
};
