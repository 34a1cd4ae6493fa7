#pragma once

#include "cameras/camera_base.h"
#include "cameras/drivers/f6/f6_values.h"

#include <QDateTime>
#include <memory>

class TFilmWriter;

HALVEX_DECLARE_ERROR(ECamera_F6);

// Nikon F6: direct download over the adapter (a wake-up byte at 600 baud,
// then two-byte commands at 9600 baud answered by "a" and data) and import
// of the comma-separated files the camera writes, one per film. See
// PROTOCOL.md beside this file.
class TCamera_F6 : public TCameraBase {
public:
    explicit TCamera_F6(TSerialPortBase *APort = nullptr);
    ~TCamera_F6() override;

    static QString GetCameraTypeTag() { return QStringLiteral("F6"); }
    static QString GetCameraFullName() { return QStringLiteral("Nikon F6"); }
    static QString GetCameraManufacturerName() { return QStringLiteral("Nikon"); }
    static QString GetCameraShortName() { return QStringLiteral("F6"); }
    static bool SupportsFileImport() { return true; }
    static bool SupportsDirectFilmDownload() { return true; }
    static bool SupportsFilmDeletion() { return true; }
    // A folder directly holding at least one "n*.txt" file.
    static bool CheckPathToFilmStorage(QString &Path);
    // A file whose first line is the F6 header line.
    static bool IsFilmDataFile(QString &FilePath);
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_F6>(); }

    bool Probe() override;
    bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) override;
    bool DeleteFilmData() override;
    void ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns) override;
    void FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo, QStringList &DestValues) override;
    QString GetExtraAfterImportPrompt() override;
    bool SupportsFrameReparse() override { return true; }
    // A 26-byte (long) or 14-byte (short) record rewrites the frame; a frame
    // of a file-imported film, or any other length, gives false.
    bool ReparseFrameData(int FrameID, const QByteArray &FrameData) override;
    // True when the file's film was stored; never raises.
    bool ImportDataFromFile(const QString &Filename) override;

    // Films found by the last direct download.
    int RecentImportNumFilms() const { return FRecentImportNumFilms; }
    // The camera clock as read by Probe; invalid when the camera sent none
    // or an impossible date.
    QDateTime CameraDateTime() const { return FCameraDateTime; }
    // Answer data of the last erase or end-of-conversation command.
    const TBinData &DumpResponse() const { return FDumpResponse; }

    static constexpr int kLongRecordSize = 26;
    static constexpr int kShortRecordSize = 14;
    // The long form of a short record; the long-only items stay zero.
    static QByteArray ExpandShortRecord(const QByteArray &Short);

    struct TFlash {
        QString Exif;
        QString SyncModeText;
        QString MeteringModeText;
    };
    // Flash of a long record (bytes 14 and 15).
    static TFlash DecodeFlash(const QByteArray &Record);

    // The frames columns of a long (or expanded short) record and the
    // frame's date-time. Raises ECamera_F6 when the date is impossible.
    TSQLParams DecodeFrame(bool IsLong, const QByteArray &Record, QDateTime &FrameDate) const;

protected:
    bool WakeCamera();
    bool ExchangeCommand(uint8_t Command1, uint8_t Command2, int ExpectedLength, TBinData &AnswerData);
    bool EndConversation();
    bool ReadCameraClock();

private:
    // Stores one frame: a new row through Writer when FrameID is 0, else
    // an update of that row. Returns the frame's date-time.
    QDateTime SaveFrame(TFilmWriter *Writer, int FrameID, bool IsLong, const QByteArray &Record);
    // Whether a frame belongs to a film brought in from a data file.
    bool IsFileImportedFrame(int FrameID);

    TBinData FDumpResponse;
    TList_F6_ShutterSpeed FShutterSpeeds;
    TList_F6_Aperture FApertures;
    TList_F6_ISO FISOs;
    TList_F6_MeteringMode FMeteringModes;
    TList_F6_ExposureMode FExposureModes;
    TList_F6_FocalLength FFocalLengths;
    TList_F6_EV FEVs;
    int FRecentImportNumFilms = 0;
    QDateTime FCameraDateTime;
};
