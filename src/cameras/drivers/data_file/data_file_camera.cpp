#include "cameras/drivers/data_file/data_file_camera.h"

#include "common/sql_text.h"

namespace {

QStringList columnNames(const TSQLParams &Columns)
{
    QStringList names;
    for (const auto &column : Columns)
        names << column.first;
    return names;
}

TSQLParams upperCasedParams(const TSQLParams &Columns)
{
    TSQLParams params;
    for (const auto &column : Columns)
        params.append({column.first.toUpper(), column.second});
    return params;
}

} // namespace

void TDataFileCamera::InsertFrame(const TSQLParams &Columns)
{
    ExecFilmSQL(halvex::BuildFrameInsertSQL(columnNames(Columns)), upperCasedParams(Columns));
}

bool TDataFileCamera::StoreFilm(const QString &CameraNumber, const QString &FilmNumber,
                                const TSQLParams &FilmColumns, const TSaveFrames &SaveFrames)
{
    int replacedFilmID = 0;
    TFilmInfo existing;
    if (FindFilm(CameraClass().GetCameraTypeTag(), CameraNumber, FilmNumber, existing)) {
        bool allowOverwrite = false;
        if (OnFilmAlreadyExists)
            OnFilmAlreadyExists(existing, allowOverwrite);
        if (!allowOverwrite)
            return false;
        replacedFilmID = existing.FilmID;
    }

    bool open = false;
    int filmID = 0;
    try {
        BeginTransaction();
        open = true;
        if (replacedFilmID != 0)
            DeleteFilmFromDB(replacedFilmID);
        ExecFilmSQL(halvex::BuildInsertSQL(QStringLiteral("films"), columnNames(FilmColumns)),
                    upperCasedParams(FilmColumns));
        filmID = int(LastInsertID());
        if (filmID == 0)
            throw ECameraBase(QStringLiteral("Cannot create film record in the camera database"));
        TSQLParams closing;
        if (!SaveFrames(filmID, closing)) {
            open = false;
            RollbackTransaction();
            return false;
        }
        QString sql = QStringLiteral("UPDATE films SET ");
        TSQLParams params;
        for (const auto &column : closing) {
            if (!params.isEmpty())
                sql += QStringLiteral(", ");
            sql += column.first + QStringLiteral("=:") + column.first.toUpper();
            params.append({column.first.toUpper(), column.second});
        }
        sql += QStringLiteral(" WHERE id=:ID");
        params.append({QStringLiteral("ID"), filmID});
        if (!closing.isEmpty())
            ExecFilmSQL(sql, params);
        CommitTransaction();
        open = false;
    } catch (const EHalvexError &e) {
        if (open) {
            try {
                RollbackTransaction();
            } catch (const EHalvexError &) {
                // The first error is the one to report.
            }
        }
        FLastErrorMessage = e.message();
        return false;
    } catch (...) {
        if (open) {
            try {
                RollbackTransaction();
            } catch (...) {
            }
        }
        throw;
    }
    if (AfterAddFilm)
        AfterAddFilm(filmID);
    return true;
}
