#pragma once

#include "cameras/csm_function.h"
#include "common/film_db_errors.h"
#include "common/halvex_error.h"
#include "link/bin_data.h"
#include "link/serial_port_base.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QTextStream;
struct TCameraClass;

HALVEX_DECLARE_ERROR(ECameraBase);
// The user stopped an import; raised between films, never while one is open.
HALVEX_DECLARE_ERROR(EImportCancelled);

// A stored film as the duplicate search sees it.
struct TFilmInfo {
    int FilmID = 0;
    QString CameraTypeTag;
    QString CameraName;
    QString CameraNumber;
    QString FilmNumber;
    int FrameCount = 0;
    QDateTime DownloadDate; // invalid when not set
    QDateTime SyncDate;     // invalid when never embedded
    QString SyncFolder;
    // Stored from a download that stopped inside it: the camera still holds
    // the rest, and a complete copy replaces it without asking.
    bool Incomplete = false;
};

enum class TFilmDataWriteCheckResult { NoConnection, CannotWriteWithFilmData, CannotWriteWithReeledFilm, CanWrite };

using TFilmDataDownloadEvent = std::function<void(int FilmsDownloaded, int TotalFilms)>;
using TAfterAddFilmEvent = std::function<void(int FilmID)>;
// Inside a new film's transaction, on the connection that writes it, after
// its closing update: what must be stored with the film or not at all.
using TBeforeCommitFilmEvent = std::function<void(const QSqlDatabase &DB, int FilmID)>;
using TFilmAlreadyExistsEvent = std::function<void(const TFilmInfo &FilmInfo, bool &AllowOverwrite)>;

// Named parameters or column values, in order: {{"FILM_ID", 5}, ...}.
// A leading ':' on a parameter name is optional. QDateTime values are bound
// as the database's date-time text (invalid = NULL); QByteArray as a BLOB.
using TSQLParams = QList<QPair<QString, QVariant>>;

// How the frame grid shows a column's value.
enum class TColumnFormat {
    Plain,         // the value as text
    IncludeFlag,   // '0' -> "-", otherwise "Y"
    OrNA,          // NULL -> "N/A", otherwise the value
    LocalDateTime, // locale's short date + two blanks + short time; NULL -> empty
    FlashOnOff,    // '0' -> "None", otherwise "Flash On"
};

// One frame-grid column, described without widgets; the grid renders it.
struct TFrameGridColumn {
    QString Header;
    QString Field; // frames column
    int Width = 60;
    TColumnFormat Format = TColumnFormat::Plain;
    bool ReadOnly = true;
    bool operator==(const TFrameGridColumn &) const = default;
};

// The abstract camera driver: one instance stands for one camera model (or
// data-file format) and lives for one detection, import, decoding or setup
// session. It never owns the port or the connections it is given.
//
// A driver derives from TCameraBase and declares the class-level functions as
// static members; the capability ones have defaults here and a driver hides
// only those that differ:
//
//   class TCamera_F5 : public TCameraBase {
//   public:
//       explicit TCamera_F5(TSerialPortBase *APort) : TCameraBase(APort) {}
//       static QString GetCameraTypeTag() { return QStringLiteral("F5"); }
//       static QString GetCameraFullName() { return QStringLiteral("Nikon F5"); }
//       static QString GetCameraManufacturerName() { return QStringLiteral("Nikon"); }
//       static QString GetCameraShortName() { return QStringLiteral("F5"); }
//       static bool SupportsCSM() { return true; }
//       const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_F5>(); }
//       bool Probe() override; ...
//   };
// Set (to "1") by FillImageDetails when key "6" holds the meter's deviation
// of a manual frame: the strip labels it so, it is no exposure compensation.
inline constexpr char kMeterDeviationKey[] = "6_meter";

class TCameraBase {
public:
    explicit TCameraBase(TSerialPortBase *APort = nullptr);
    virtual ~TCameraBase();
    TCameraBase(const TCameraBase &) = delete;
    TCameraBase &operator=(const TCameraBase &) = delete;

    // The class descriptor of the concrete driver (see camera_class.h).
    virtual const TCameraClass &CameraClass() const = 0;

    // Returns the last failure's explanation once, then empty.
    virtual QString TakeLastErrorMessage();

    // With the port open: whether this driver's camera answers. Never raises
    // for a silent, wrong or vanishing camera.
    virtual bool Probe() = 0;
    // Reads every film in the camera and stores the new ones. RollsDownloaded
    // counts films found, RollsAccepted films stored. True when the
    // conversation succeeded (also with no films); database errors raise.
    virtual bool DownloadFilmData(int &RollsDownloaded, int &RollsAccepted) = 0;
    // Erases the camera's film memory.
    virtual bool DeleteFilmData() = 0;

    // Frame grid layout: a driver clears Columns, appends its own and then
    // calls this, which puts "#" first and "Include" last.
    virtual void ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns);
    // name=value pairs for the image-info strip from a frames row and its
    // films row (keys "exp_mode_letter", "1".."9", "9_link", "flash",
    // "flash_mode", "flash_exp_comp"; kMeterDeviationKey when "6" holds a
    // manual frame's meter deviation, not its compensation). An empty
    // FrameInfo means no frame.
    virtual void FillImageDetails(const QSqlRecord &FrameInfo, const QSqlRecord &FilmInfo,
                                  QStringList &DestValues) = 0;

    // Class-level defaults (a driver hides the ones that differ).
    static bool SupportsCSM() { return false; }
    static bool SupportsFileImport() { return false; }
    static bool SupportsDirectFilmDownload() { return true; }
    static bool CheckPathToFilmStorage(QString &Path) { return false; }
    static bool IsFilmDataFile(QString &FilePath) { return false; }
    static bool SupportsFilmDeletion() { return true; }
    static bool ShownInCameraSetup() { return true; }

    // Stores the (possibly corrected) path when the class accepts it.
    virtual bool SetPathToFilmStorage(const QString &Path);

    // Custom settings; the defaults report "not supported".
    virtual bool ResetCSMBlock();
    virtual bool LoadCSMFromCamera();
    virtual bool SaveCSMToCamera();
    virtual bool ReadCSMFunction(TCSMFunction &CSMFunction);
    virtual bool WriteCSMFunction(TCSMFunction &CSMFunction);
    virtual bool GetCSMBlock(TBinData &CSM);
    virtual bool SetCSMBlock(const TBinData &CSM);
    virtual bool IsFilmDataSetting(const TCSMFunction &CSMFunction);
    virtual TFilmDataWriteCheckResult VerifyCanWriteFilmDataSetting();
    virtual bool IsBankSetting(const TCSMFunction &CSMFunction);

    // Text appended to the messages after an import.
    virtual QString GetExtraAfterImportPrompt();
    virtual bool SupportsFrameReparse();
    virtual bool ReparseFrameData(int FrameID, const QByteArray &FrameData);
    // Imports one data file by the storing protocol; false when nothing new.
    virtual bool ImportDataFromFile(const QString &Filename);

    // Keeps the connection (opening it when needed) for all film statements.
    void SetFilmDB(const QSqlDatabase &ADB);
    // Keeps the catalogue connection, then ResetCSMBlock.
    void SetCSMDB(const QSqlDatabase &ADB);
    QSqlDatabase FilmDB() const { return FFilmDB; }
    QSqlDatabase CSMDB() const { return FCSMDB; }

    TSerialPortBase *GetPort() const { return FPort; }
    void SetPort(TSerialPortBase *APort) { FPort = APort; }

    // Duplicate search; an empty CameraNumber matches any body number.
    bool FindFilm(const QString &CameraTypeTag, const QString &CameraNumber,
                  const QString &FilmNumber, TFilmInfo &FilmInfo);
    // Deletes a films row and its frames; true when a films row was deleted.
    bool DeleteFilmFromDB(int FilmID);

    // "48 51 29.6" + "N" style texts; false when a value is beyond 180.
    static bool GPSLatLonToDMS(double Lat, double Lon, QString &LatString, QString &LonString);

    bool LastFilmDataDownloadInterrupted() const { return FLastFilmDataDownloadInterrupted; }
    // Films committed and films given up after they were begun (a cut or
    // corrupt film), over this driver's life.
    int FilmsCommitted() const { return FFilmsCommitted; }
    int FilmsAbandoned() const { return FFilmsAbandoned; }
    // Films of the camera that the library holds only in part after this
    // driver's downloads: stored incomplete, or skipped as duplicates of an
    // incomplete copy. Erasing the camera would lose their missing frames.
    int FilmsLeftIncomplete() const { return FFilmsLeftIncomplete; }
    QString FilmDataPath() const { return FFilmDataPath; }

    // Events; all may stay unassigned. Raised on the thread running the
    // operation: handlers that touch the UI marshal themselves. Progress
    // gives the films done and the total, 0 when the total is not known
    // before the end (a body whose memory is parsed film by film).
    TFilmDataDownloadEvent OnFilmDataDownloadProgressStart;
    TFilmDataDownloadEvent OnFilmDataDownloadProgress;
    TFilmDataDownloadEvent OnFilmDataDownloadProgressComplete;
    // After a film's COMMIT. An error it raises does not undo the film: the
    // film counts as stored and the error goes to the last error message.
    TAfterAddFilmEvent AfterAddFilm;
    TBeforeCommitFilmEvent BeforeCommitFilm;
    TFilmAlreadyExistsEvent OnFilmAlreadyExists;
    // Asked before each film is stored (any thread); true stops the import
    // there with EImportCancelled, the films committed so far stay.
    std::function<bool()> CancelRequested;

protected:
    friend class TFilmWriter;

    // Adds a paragraph to the last error message, so that one film's note
    // does not hide another's.
    void AppendLastErrorMessage(const QString &Text);

    // The port, or ECameraBase "Port not initialized!".
    TSerialPortBase &CheckedPort();

    static uint8_t ByteToBCD(uint8_t b) { return uint8_t((b / 10) * 16 + (b % 10)); }
    static uint8_t BCDToByte(uint8_t b) { return uint8_t((b & 15) + (b >> 4) * 10); }

    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();

    // Runs one statement on the film query with fresh parameters; raises
    // EFilmDBError with the database's text on failure. The returned query
    // is positioned before its first row.
    QSqlQuery &ExecFilmSQL(const QString &SQL, const TSQLParams &Params = {});
    // The same on the catalogue query (EFilmDBError too: it is the database
    // layer's error of the action that ran it).
    QSqlQuery &ExecCSMSQL(const QString &SQL, const TSQLParams &Params = {});
    // Id of the row inserted last on the film connection; 0 when none.
    qint64 LastInsertID();

    static QString BuildFrameInsertSQL(const QStringList &Columns);
    static QString BuildFrameUpdateSQL(const QStringList &Columns);

    // Next line that is non-empty after trimming, trimmed; empty at the end.
    static QString ReadNonEmptyLine(QTextStream &Reader);

    // Helpers for FillImageDetails' name=value list.
    static void SetDetail(QStringList &Values, const QString &Name, const QString &Value);
    static void RemoveDetail(QStringList &Values, const QString &Name);

    TSerialPortBase *FPort = nullptr;
    QSqlDatabase FCSMDB;
    QSqlDatabase FFilmDB;
    std::unique_ptr<QSqlQuery> FFilmQuery;
    std::unique_ptr<QSqlQuery> FCSMQuery;
    QString FFilmDataPath;
    QString FLastErrorMessage;
    bool FLastFilmDataDownloadInterrupted = false;
    int FFilmsCommitted = 0;
    int FFilmsAbandoned = 0;
    int FFilmsLeftIncomplete = 0;
};

// The descriptor of one driver class for the registry: class-level functions
// plus a factory. Build it with CameraClassOf<TCamera_X>().
struct TCameraClass {
    QString (*GetCameraTypeTag)();
    QString (*GetCameraFullName)();
    QString (*GetCameraManufacturerName)();
    QString (*GetCameraShortName)();
    // The body as the maker names it, for EXIF Model ("F100", "EOS-1V");
    // a driver's GetCameraModelName, else its short name. Empty: no camera.
    QString (*GetCameraModelName)();
    bool (*SupportsCSM)();
    bool (*SupportsFileImport)();
    bool (*SupportsDirectFilmDownload)();
    bool (*CheckPathToFilmStorage)(QString &Path);
    bool (*IsFilmDataFile)(QString &FilePath);
    bool (*SupportsFilmDeletion)();
    bool (*ShownInCameraSetup)();
    std::unique_ptr<TCameraBase> (*Create)(TSerialPortBase *APort);
};

template <class TCamera>
TCameraClass MakeCameraClass()
{
    return TCameraClass{
        &TCamera::GetCameraTypeTag,
        &TCamera::GetCameraFullName,
        &TCamera::GetCameraManufacturerName,
        &TCamera::GetCameraShortName,
        [] {
            if constexpr (requires { TCamera::GetCameraModelName(); })
                return TCamera::GetCameraModelName();
            else
                return TCamera::GetCameraShortName();
        },
        &TCamera::SupportsCSM,
        &TCamera::SupportsFileImport,
        &TCamera::SupportsDirectFilmDownload,
        &TCamera::CheckPathToFilmStorage,
        &TCamera::IsFilmDataFile,
        &TCamera::SupportsFilmDeletion,
        &TCamera::ShownInCameraSetup,
        [](TSerialPortBase *APort) -> std::unique_ptr<TCameraBase> { return std::make_unique<TCamera>(APort); },
    };
}

// One descriptor per driver class for the whole run.
template <class TCamera>
const TCameraClass &CameraClassOf()
{
    static const TCameraClass Class = MakeCameraClass<TCamera>();
    return Class;
}
