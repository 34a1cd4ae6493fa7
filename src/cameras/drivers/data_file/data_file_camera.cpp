#include "cameras/drivers/data_file/data_file_camera.h"

#include "cameras/film_writer.h"

#include <QScopeGuard>

void TDataFileCamera::InsertFrame(const TSQLParams &Columns)
{
    if (!FWriter)
        throw ECameraBase(QStringLiteral("Frames can only be stored while a film is being stored."));
    FWriter->AddFrame(Columns);
}

bool TDataFileCamera::StoreFilm(const QString &CameraNumber, const QString &FilmNumber,
                                const TSQLParams &FilmColumns, const TSaveFrames &SaveFrames)
{
    TFilmWriter writer(*this);
    if (!writer.ShouldStore(CameraNumber, FilmNumber))
        return false;
    FWriter = &writer;
    const auto detach = qScopeGuard([this] { FWriter = nullptr; });
    try {
        const int filmID = writer.BeginFilm(FilmColumns);
        TSQLParams closing;
        if (!SaveFrames(filmID, closing)) {
            writer.AbandonFilm();
            return false;
        }
        writer.CommitFilm(closing);
    } catch (const EFilmDBError &) {
        // A database failure is the user's to see, never a rejected file.
        throw;
    } catch (const EImportCancelled &) {
        throw;
    } catch (const EHalvexError &e) {
        // The writer rolls the open film back when it goes away (an error
        // after the COMMIT never arrives here: the writer reports it).
        AppendLastErrorMessage(e.message());
        return false;
    }
    return true;
}
