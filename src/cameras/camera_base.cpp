/*
 * Holds the shared part of every camera driver: connection setup, statement execution on one
 * reusable query per database, the duplicate film lookup and film deletion, transaction wrappers,
 * and small text helpers. Every film statement goes through ExecFilmSQL on FFilmQuery, so a
 * returned query stays valid only until the next statement runs on it. Capability and
 * custom-setting methods default to "not supported" for drivers to override.
 */
#include "cameras/camera_base.h"

#include "common/sql_text.h"

#include <QSqlError>
#include <QTextStream>
#include <cmath>

TCameraBase::TCameraBase(TSerialPortBase *APort)
    : FPort(APort)
{
}

TCameraBase::~TCameraBase() = default;

QString TCameraBase::TakeLastErrorMessage()
{
    // Swapping hands out the message and leaves the member empty, so a second call returns empty.
    QString message;
    message.swap(FLastErrorMessage);
    return message;
}

void TCameraBase::ProcessFrameGridColumns(QList<TFrameGridColumn> &Columns)
{
    // "#" goes first and "Include" last, whatever columns the driver added.
    Columns.prepend({QStringLiteral("#"), QStringLiteral("frame_number"), 28, TColumnFormat::Plain, true});
    Columns.append({QStringLiteral("Include"), QStringLiteral("sync"), 55, TColumnFormat::IncludeFlag, true});
}

bool TCameraBase::SetPathToFilmStorage(const QString &Path)
{
    QString checked = Path;
    // The driver's static check may correct the path in place; only an accepted path is stored.
    if (!CameraClass().CheckPathToFilmStorage(checked))
        return false;
    FFilmDataPath = checked;
    return true;
}

// Defaults for drivers without custom settings: each reports failure.
bool TCameraBase::ResetCSMBlock() { return false; }
bool TCameraBase::LoadCSMFromCamera() { return false; }
bool TCameraBase::SaveCSMToCamera() { return false; }
bool TCameraBase::ReadCSMFunction(TCSMFunction &) { return false; }
bool TCameraBase::WriteCSMFunction(TCSMFunction &) { return false; }
bool TCameraBase::GetCSMBlock(TBinData &) { return false; }
bool TCameraBase::SetCSMBlock(const TBinData &) { return false; }
bool TCameraBase::IsFilmDataSetting(const TCSMFunction &) { return false; }

TFilmDataWriteCheckResult TCameraBase::VerifyCanWriteFilmDataSetting()
{
    return TFilmDataWriteCheckResult::CannotWriteWithFilmData;
}

bool TCameraBase::IsBankSetting(const TCSMFunction &) { return false; }
QString TCameraBase::GetExtraAfterImportPrompt() { return QString(); }
bool TCameraBase::SupportsFrameReparse() { return false; }
bool TCameraBase::ReparseFrameData(int, const QByteArray &) { return false; }
bool TCameraBase::ImportDataFromFile(const QString &) { return false; }

namespace {

void openIfNeeded(QSqlDatabase &db)
{
    // An invalid connection is left alone, and an open one is not reopened.
    if (db.isValid() && !db.isOpen() && !db.open())
        throw EFilmDBError(db.lastError().text());
}

QVariant toBindValue(const QVariant &value)
{
    // QDateTime values become the database's date-time form; every other value is bound unchanged.
    if (value.metaType().id() == QMetaType::QDateTime)
        return halvex::dateTimeToDbValue(value.toDateTime());
    return value;
}

QSqlQuery &execOn(std::unique_ptr<QSqlQuery> &query, const QString &SQL, const TSQLParams &Params)
{
    if (!query)
        throw EFilmDBError(QStringLiteral("Database not connected"));
    // Releases the previous result set before the query is prepared again, so a reference returned
    // earlier no longer reads its old rows.
    query->finish();
    if (!query->prepare(SQL))
        throw EFilmDBError(query->lastError().text());
    for (const auto &param : Params) {
        const QString name = param.first.startsWith(QLatin1Char(':')) ? param.first : QLatin1Char(':') + param.first;
        query->bindValue(name, toBindValue(param.second));
    }
    if (!query->exec())
        throw EFilmDBError(query->lastError().text());
    return *query;
}

} // namespace

void TCameraBase::SetFilmDB(const QSqlDatabase &ADB)
{
    // The old query goes before its connection is replaced. If opening throws, FFilmQuery stays
    // null and later statements raise "Database not connected".
    FFilmQuery.reset();
    FFilmDB = ADB;
    openIfNeeded(FFilmDB);
    FFilmQuery = std::make_unique<QSqlQuery>(FFilmDB);
}

void TCameraBase::SetCSMDB(const QSqlDatabase &ADB)
{
    FCSMQuery.reset();
    FCSMDB = ADB;
    openIfNeeded(FCSMDB);
    FCSMQuery = std::make_unique<QSqlQuery>(FCSMDB);
    // A new catalogue invalidates any custom-settings block already held.
    ResetCSMBlock();
}

QSqlQuery &TCameraBase::ExecFilmSQL(const QString &SQL, const TSQLParams &Params)
{
    return execOn(FFilmQuery, SQL, Params);
}

QSqlQuery &TCameraBase::ExecCSMSQL(const QString &SQL, const TSQLParams &Params)
{
    return execOn(FCSMQuery, SQL, Params);
}

qint64 TCameraBase::LastInsertID()
{
    // Returns 0 when no query exists or the driver gives no numeric id.
    if (!FFilmQuery)
        return 0;
    bool ok = false;
    const qint64 id = FFilmQuery->lastInsertId().toLongLong(&ok);
    return ok ? id : 0;
}

bool TCameraBase::FindFilm(const QString &CameraTypeTag, const QString &CameraNumber, const QString &FilmNumber,
                           TFilmInfo &FilmInfo)
{
    FilmInfo = TFilmInfo();
    QString sql = QStringLiteral("SELECT * FROM films WHERE camera_type_tag=:CAM_TYPE_TAG AND film_number=:FILM_NUM ");
    TSQLParams params{{QStringLiteral("CAM_TYPE_TAG"), CameraTypeTag}, {QStringLiteral("FILM_NUM"), FilmNumber}};
    // An empty camera number adds no filter, so a film from any body with that type and film
    // number matches.
    if (!CameraNumber.isEmpty()) {
        sql += QStringLiteral(" AND camera_number=:CAM_NUMBER ");
        params.append({QStringLiteral("CAM_NUMBER"), CameraNumber});
    }
    // Finishes the query on every exit, including a throw and the no-row return, so the SELECT's
    // result set is not left open on the connection.
    struct Closer {
        std::unique_ptr<QSqlQuery> &q;
        ~Closer() { if (q) q->finish(); }
    } closer{FFilmQuery};
    QSqlQuery &query = ExecFilmSQL(sql, params);
    // Only the first matching row is used.
    if (!query.next())
        return false;
    const QSqlRecord row = query.record();
    FilmInfo.FilmID = row.value(QStringLiteral("id")).toInt();
    FilmInfo.CameraTypeTag = row.value(QStringLiteral("camera_type_tag")).toString();
    FilmInfo.CameraName = row.value(QStringLiteral("camera_name")).toString();
    FilmInfo.CameraNumber = row.value(QStringLiteral("camera_number")).toString();
    FilmInfo.FilmNumber = row.value(QStringLiteral("film_number")).toString();
    FilmInfo.FrameCount = row.value(QStringLiteral("frame_count")).toInt();
    FilmInfo.DownloadDate = halvex::dbTextToDateTime(row.value(QStringLiteral("download_date")).toString());
    FilmInfo.SyncDate = halvex::dbTextToDateTime(row.value(QStringLiteral("sync_date")).toString());
    FilmInfo.SyncFolder = row.value(QStringLiteral("sync_folder")).toString();
    // A library not yet upgraded has no such column: its films are whole.
    FilmInfo.Incomplete = row.value(QStringLiteral("incomplete")).toInt() != 0;
    return true;
}

bool TCameraBase::DeleteFilmFromDB(int FilmID)
{
    // Libraries made from older templates lack ON DELETE CASCADE: the frames
    // go by name, in the caller's transaction, so none is left orphaned.
    ExecFilmSQL(QStringLiteral("DELETE FROM frames WHERE film_id=:ID"), {{QStringLiteral("ID"), FilmID}});
    // Counts only the films row; frames removed by the first statement do not make this true.
    QSqlQuery &query = ExecFilmSQL(QStringLiteral("DELETE FROM films WHERE id=:ID"), {{QStringLiteral("ID"), FilmID}});
    return query.numRowsAffected() > 0;
}

namespace {

bool degreesToDMS(double v, QString &text)
{
    const double a = std::fabs(v);
    // The negated test also rejects NaN. For 48.858222: d=48, minutes=51.49332, m=51, s=29.6 gives
    // "48 51 29.6".
    if (!(a <= 180.0))
        return false;
    const int d = int(std::trunc(a));
    const double minutes = (a - d) * 60.0;
    const int m = int(std::trunc(minutes));
    const double s = (minutes - m) * 60.0;
    text = QStringLiteral("%1 %2 %3")
               .arg(d, 2, 10, QLatin1Char('0'))
               .arg(m, 2, 10, QLatin1Char('0'))
               .arg(QString::number(s, 'f', 1));
    return true;
}

} // namespace

bool TCameraBase::GPSLatLonToDMS(double Lat, double Lon, QString &LatString, QString &LonString)
{
    QString lat;
    QString lon;
    if (!degreesToDMS(Lat, lat))
        return false;
    // Zero counts as south (and west below). LatString is already written when Lon then fails.
    LatString = lat + (Lat <= 0 ? QStringLiteral("S") : QStringLiteral("N"));
    if (!degreesToDMS(Lon, lon))
        return false;
    LonString = lon + (Lon <= 0 ? QStringLiteral("W") : QStringLiteral("E"));
    return true;
}

void TCameraBase::AppendLastErrorMessage(const QString &Text)
{
    if (Text.isEmpty())
        return;
    // Paragraphs are separated by a blank line.
    if (!FLastErrorMessage.isEmpty())
        FLastErrorMessage += QStringLiteral("\r\n\r\n");
    FLastErrorMessage += Text;
}

TSerialPortBase &TCameraBase::CheckedPort()
{
    if (!FPort)
        throw ECameraBase(QStringLiteral("Port not initialized!"));
    return *FPort;
}

void TCameraBase::BeginTransaction()
{
    // Transactions are plain statements on the film query, so they share its connection with every
    // film statement.
    ExecFilmSQL(QStringLiteral("BEGIN TRANSACTION"));
}

void TCameraBase::CommitTransaction()
{
    ExecFilmSQL(QStringLiteral("COMMIT"));
}

void TCameraBase::RollbackTransaction()
{
    ExecFilmSQL(QStringLiteral("ROLLBACK"));
}

QString TCameraBase::BuildFrameInsertSQL(const QStringList &Columns)
{
    return halvex::BuildFrameInsertSQL(Columns);
}

QString TCameraBase::BuildFrameUpdateSQL(const QStringList &Columns)
{
    return halvex::BuildFrameUpdateSQL(Columns);
}

QString TCameraBase::ReadNonEmptyLine(QTextStream &Reader)
{
    // Blank and whitespace-only lines are skipped; an empty result means the stream ended.
    while (!Reader.atEnd()) {
        const QString line = Reader.readLine().trimmed();
        if (!line.isEmpty())
            return line;
    }
    return QString();
}

void TCameraBase::SetDetail(QStringList &Values, const QString &Name, const QString &Value)
{
    // The '=' in the prefix keeps "6" from matching "6_meter=1".
    const QString prefix = Name + QLatin1Char('=');
    for (QString &entry : Values) {
        if (entry.startsWith(prefix)) {
            entry = prefix + Value;
            return;
        }
    }
    // Only the first matching entry is replaced; a name not present is appended.
    Values.append(prefix + Value);
}

void TCameraBase::RemoveDetail(QStringList &Values, const QString &Name)
{
    const QString prefix = Name + QLatin1Char('=');
    // Removes every entry with that name, not just the first.
    Values.removeIf([&](const QString &entry) { return entry.startsWith(prefix); });
}
