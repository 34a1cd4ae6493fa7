/*
 * Writes films into the camera database through the driver, one transaction per film. ShouldStore
 * settles duplicates and cancellation before a film is begun. BeginFilm opens the transaction and
 * inserts the films row, AddFrame inserts the frames, and CommitFilm finishes the row, commits and
 * then runs AfterAddFilm. FOpen is true only between BeginFilm and CommitFilm or AbandonFilm, and
 * it decides what the destructor rolls back. FReplacedFilmID carries a replacement decision from
 * ShouldStore to the next BeginFilm.
 */
#include "cameras/film_writer.h"

#include "common/capture_time.h"
#include "common/sql_text.h"

#include <exception>

namespace {

bool hasColumn(const TSQLParams &Columns, const QString &Name)
{
    // Names match case-insensitively, so a driver's "Film_ID" suppresses the default film_id.
    for (const auto &column : Columns)
        if (column.first.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList columnNames(const TSQLParams &Columns)
{
    QStringList names;
    for (const auto &column : Columns)
        names << column.first;
    return names;
}

// Column values bound under their upper-cased names, as the builders expect.
TSQLParams asParams(const TSQLParams &Columns)
{
    TSQLParams params;
    for (const auto &column : Columns)
        params.append({column.first.toUpper(), column.second});
    return params;
}

} // namespace

TFilmWriter::TFilmWriter(TCameraBase &Camera)
    : FCamera(Camera)
{
}

TFilmWriter::~TFilmWriter()
{
    // Only a film still open, one begun and neither committed nor abandoned, is rolled back.
    if (!FOpen)
        return;
    // A destructor that throws during stack unwinding terminates the program, so every error is
    // swallowed here.
    try {
        FCamera.RollbackTransaction();
    } catch (...) {
        // Unwinding already; the first error is the one that matters.
    }
}

bool TFilmWriter::ShouldStore(const QString &CameraNumber, const QString &FilmNumber, bool CompleteCopy)
{
    // Reset first, so a replacement decided for an earlier film cannot delete anything for this
    // one.
    FReplacedFilmID = 0;
    // Every film passes here before it is begun: the one place where an
    // import can stop with nothing half written.
    if (FCamera.CancelRequested && FCamera.CancelRequested())
        throw EImportCancelled(QStringLiteral("The import was cancelled."));
    TFilmInfo existing;
    if (!FCamera.FindFilm(FCamera.CameraClass().GetCameraTypeTag(), CameraNumber, FilmNumber, existing))
        return true;
    bool allowOverwrite = false;
    // A stored incomplete film is replaced by a complete download without consulting the handler.
    if (existing.Incomplete && CompleteCopy) {
        // Nothing of the stored part is lost: the camera's copy holds it all.
        allowOverwrite = true;
        FCamera.AppendLastErrorMessage(
            QStringLiteral("Film %1 was incomplete in the library; the complete film replaces it.").arg(FilmNumber));
    } else if (FCamera.OnFilmAlreadyExists) {
        // The handler sets allowOverwrite. Without a handler it stays false, and the duplicate is
        // skipped.
        FCamera.OnFilmAlreadyExists(existing, allowOverwrite);
    }
    if (!allowOverwrite) {
        if (existing.Incomplete)
            ++FCamera.FFilmsLeftIncomplete;
        return false;
    }
    FReplacedFilmID = existing.FilmID;
    return true;
}

int TFilmWriter::BeginFilm(const TSQLParams &FilmColumns)
{
    if (FOpen)
        AbandonFilm();
    const TCameraClass &cls = FCamera.CameraClass();
    TSQLParams columns;
    // Defaults go first and only when absent, so driver-given values win.
    if (!hasColumn(FilmColumns, QStringLiteral("camera_type_tag")))
        columns.append({QStringLiteral("camera_type_tag"), cls.GetCameraTypeTag()});
    if (!hasColumn(FilmColumns, QStringLiteral("camera_name")))
        columns.append({QStringLiteral("camera_name"), cls.GetCameraFullName()});
    if (!hasColumn(FilmColumns, QStringLiteral("camera_short_name")))
        columns.append({QStringLiteral("camera_short_name"), cls.GetCameraShortName()});
    columns.append(FilmColumns);

    FCamera.BeginTransaction();
    FOpen = true;
    FIncomplete = false;
    FFrameCount = 0;
    FFilmID = 0;
    FFilmNumber.clear();
    for (const auto &column : FilmColumns)
        if (column.first.compare(QStringLiteral("film_number"), Qt::CaseInsensitive) == 0)
            FFilmNumber = column.second.toString();
    if (FReplacedFilmID != 0) {
        // The old film is deleted inside the new transaction, so a rollback restores it.
        FCamera.DeleteFilmFromDB(FReplacedFilmID);
        FReplacedFilmID = 0;
    }
    FCamera.ExecFilmSQL(halvex::BuildInsertSQL(QStringLiteral("films"), columnNames(columns)), asParams(columns));
    FFilmID = int(FCamera.LastInsertID());
    if (FFilmID == 0)
        throw EFilmDBError(QStringLiteral("Cannot create film record in the camera database"));
    return FFilmID;
}

qint64 TFilmWriter::AddFrame(const TSQLParams &FrameColumns)
{
    if (!FOpen)
        throw EFilmDBError(QStringLiteral("Cannot create film record in the camera database"));
    TSQLParams columns;
    if (!hasColumn(FrameColumns, QStringLiteral("film_id")))
        columns.append({QStringLiteral("film_id"), FFilmID});
    // Frames are numbered 1, 2, 3, ... by count; FFrameCount grows even when the driver gives its
    // own number.
    if (!hasColumn(FrameColumns, QStringLiteral("frame_number")))
        columns.append({QStringLiteral("frame_number"), FFrameCount + 1});
    columns.append(FrameColumns);
    // A date a driver stores is the camera's unless it says otherwise.
    if (!hasColumn(FrameColumns, QStringLiteral("date_origin"))) {
        // date_origin is added only for a non-null column named exactly frame_date.
        for (const auto &[column, value] : FrameColumns)
            if (column == QLatin1String("frame_date") && !value.isNull())
                columns.append({QStringLiteral("date_origin"), QString::fromLatin1(halvex::kDateOriginCamera)});
    }
    FCamera.ExecFilmSQL(halvex::BuildFrameInsertSQL(columnNames(columns)), asParams(columns));
    ++FFrameCount;
    return FCamera.LastInsertID();
}

void TFilmWriter::CommitFilm(const TSQLParams &ExtraFilmColumns)
{
    if (!FOpen)
        return;
    QString sql = QStringLiteral("UPDATE films SET frame_count=:CNT");
    TSQLParams params{{QStringLiteral("CNT"), FFrameCount}};
    for (const auto &column : ExtraFilmColumns) {
        // Each extra column is written as given and bound upper-cased: {"iso", 100} becomes
        // ",iso=:ISO".
        sql += QLatin1Char(',') + column.first + QStringLiteral("=:") + column.first.toUpper();
        params.append({column.first.toUpper(), column.second});
    }
    if (FIncomplete)
        sql += QStringLiteral(",incomplete=1");
    sql += QStringLiteral(" WHERE id=:ID");
    params.append({QStringLiteral("ID"), FFilmID});
    FCamera.ExecFilmSQL(sql, params);
    if (FCamera.BeforeCommitFilm)
        FCamera.BeforeCommitFilm(FCamera.FilmDB(), FFilmID);
    FCamera.CommitTransaction();
    // Cleared right after COMMIT, so nothing later can roll back the stored film.
    FOpen = false;
    ++FFilmsStored;
    ++FCamera.FFilmsCommitted;
    if (FIncomplete)
        ++FCamera.FFilmsLeftIncomplete;
    if (!FCamera.AfterAddFilm)
        return;
    // The film is in the library now, whatever follows: every importer
    // counts it as stored and tells the user what went wrong afterwards.
    try {
        FCamera.AfterAddFilm(FFilmID);
    } catch (const std::exception &e) {
        FCamera.AppendLastErrorMessage(
            QStringLiteral("Film %1 was stored, but an error followed: %2").arg(FFilmNumber, UserErrorText(e)));
    }
}

void TFilmWriter::AbandonFilm()
{
    if (!FOpen)
        return;
    // Cleared before the rollback, so a failing rollback is not retried by the destructor.
    FOpen = false;
    ++FCamera.FFilmsAbandoned;
    FCamera.RollbackTransaction();
}
