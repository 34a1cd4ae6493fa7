/*
 * Runs the embedding of frame data into a film's stored image roll with no progress shown, and
 * records a digitising camera on the film. The film's folder and its stored pairing come from
 * TImageRollStore and are handed to TEmbedRun as frame ids and image names in pairing order; the
 * run's result is returned as is.
 */
#include "app/negatives/positive_embedding.h"

#include "app/scans/image_roll_store.h"
#include "common/film_db_query.h"


namespace halvex {

namespace {

// Discards backup progress, progress and per-image reports; questions still go through Prompts.
class TQuietEmbedView : public TEmbedRunView {
public:
    void BackupProgress(int, int) override {}
    void Progress(int) override {}
    void ImageDone(int, const QString &, const QString &) override {}
};

} // namespace

TEmbedRunResult EmbedFrameDataIntoPositives(const QSqlDatabase &DB, const TCameraClassList &Classes,
                                            TUserPrompts &Prompts, qint64 FilmID)
{
    const TImageRollStore store(DB);
    TEmbedRunInput input;
    input.FilmID = FilmID;
    input.ImageFolder = store.Read(FilmID).Folder;
    // Both lists are filled in step, so entry i of each belongs to the same pair.
    for (const TImageFramePair &pair : store.StoredPairing(FilmID).Pairs()) {
        input.FrameIDs << pair.FrameID;
        input.ImageFilenames << pair.ImageFilename;
    }
    input.Backup = false;
    TQuietEmbedView view;
    TEmbedRun run(DB.databaseName(), Classes, Prompts, view);
    run.Run(input);
    return run.Result();
}

// Does nothing when both are empty, and writes only when the film names no scanner maker and no
// model (NULL or empty), so a scanner already entered is never replaced.
void NoteDigitisingCamera(const QSqlDatabase &DB, qint64 FilmID, const QString &Make, const QString &Model)
{
    if (Make.isEmpty() && Model.isEmpty())
        return;
    QSqlQuery query = PrepareFilmQuery(
        DB, QStringLiteral("UPDATE films SET scanner_maker = :MAKER, scanner_model = :MODEL WHERE id = :FILM_ID AND "
                           "COALESCE(scanner_maker, '') = '' AND COALESCE(scanner_model, '') = ''"));
    query.bindValue(QStringLiteral(":MAKER"), Make);
    query.bindValue(QStringLiteral(":MODEL"), Model);
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    ExecFilmQuery(query);
}

} // namespace halvex
