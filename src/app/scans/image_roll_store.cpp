/*
 * Reads and writes a film's image roll in the films and frames tables: its folder, stored file
 * order, start frame, embedding date and which frames are included. A roll counts as embedded
 * while sync_date is not NULL; RequireReEmbed clears it. StoredPairing joins Read, the folder's
 * file listing and PairingFrames into halvex::PairRoll. PairingFrames raises EFilmDBError itself;
 * the other queries go through the shared film-query helpers.
 */
#include "app/scans/image_roll_store.h"

#include "common/film_db_query.h"
#include "images/image_roll_files.h"

#include <QSqlQuery>
#include <QVariant>

// Binds each named parameter in turn and runs the statement; used for the updates, which return no
// rows.
void TImageRollStore::Exec(const QString &Sql, const QList<QPair<QString, QVariant>> &Params) const
{
    QSqlQuery query = halvex::PrepareFilmQuery(FDb, Sql);
    for (const auto &[name, value] : Params)
        query.bindValue(name, value);
    halvex::ExecFilmQuery(query);
}

// A film id with no row gives Found false and the other members at their defaults; StartFrame is
// set only when the column is not NULL.
TImageRollStore::TFilmImageRoll TImageRollStore::Read(qint64 FilmID) const
{
    QSqlQuery query = halvex::PrepareFilmQuery(
        FDb, QStringLiteral("SELECT sync_folder, image_file_order, sync_date, start_frame FROM films WHERE id=:ID"));
    query.bindValue(QStringLiteral(":ID"), FilmID);
    halvex::ExecFilmQuery(query);
    TFilmImageRoll roll;
    if (query.next()) {
        roll.Found = true;
        roll.Folder = query.value(0).toString();
        roll.FileOrder = query.value(1).toString();
        roll.Embedded = !query.value(2).isNull();
        if (!query.value(3).isNull())
            roll.StartFrame = query.value(3).toInt();
    }
    return roll;
}

void TImageRollStore::SetFolder(qint64 FilmID, const QString &Folder)
{
    Exec(QStringLiteral("UPDATE films SET sync_folder=:FOLDER WHERE id=:ID"),
         {{QStringLiteral(":FOLDER"), Folder}, {QStringLiteral(":ID"), FilmID}});
}

void TImageRollStore::StoreImageOrder(qint64 FilmID, const QString &FileOrder)
{
    Exec(QStringLiteral("UPDATE films SET image_file_order=:FILE_ORDER WHERE id=:ID"),
         {{QStringLiteral(":FILE_ORDER"), FileOrder}, {QStringLiteral(":ID"), FilmID}});
}

void TImageRollStore::SetStartFrame(qint64 FilmID, std::optional<int> StartFrame)
{
    // Without a start frame an Int-typed null is bound, so the column becomes NULL rather than 0.
    Exec(QStringLiteral("UPDATE films SET start_frame=:START_FRAME WHERE id=:ID"),
         {{QStringLiteral(":START_FRAME"), StartFrame ? QVariant(*StartFrame) : QVariant(QMetaType(QMetaType::Int))},
          {QStringLiteral(":ID"), FilmID}});
}

void TImageRollStore::ClearImageRoll(qint64 FilmID)
{
    // The folder becomes NULL and the order empty, so StoredPairing then pairs no images.
    Exec(QStringLiteral("UPDATE films SET sync_folder=NULL,image_file_order='' WHERE id=:ID"),
         {{QStringLiteral(":ID"), FilmID}});
}

// Returns whether it cleared anything: a film that is not embedded, or not found, is left
// untouched and gives false.
bool TImageRollStore::RequireReEmbed(qint64 FilmID)
{
    if (!Read(FilmID).Embedded)
        return false;
    Exec(QStringLiteral("UPDATE films SET sync_date=NULL WHERE id=:ID"), {{QStringLiteral(":ID"), FilmID}});
    return true;
}

void TImageRollStore::SetFrameSync(qint64 FrameID, bool Include)
{
    // Stores 1 or 0; readers treat any nonzero sync as included.
    Exec(QStringLiteral("UPDATE frames SET  sync=:SYNC  WHERE id=:ID "),
         {{QStringLiteral(":SYNC"), Include ? 1 : 0}, {QStringLiteral(":ID"), FrameID}});
}

void TImageRollStore::SetAllFramesSync(qint64 FilmID, bool Include)
{
    Exec(QStringLiteral("UPDATE frames SET  sync=:SYNC  WHERE film_id=:FILM_ID "),
         {{QStringLiteral(":SYNC"), Include ? 1 : 0}, {QStringLiteral(":FILM_ID"), FilmID}});
}

QList<qint32> TImageRollStore::IncludedFrameIDs(qint64 FilmID) const
{
    QSqlQuery query = halvex::PrepareFilmQuery(
        FDb, QStringLiteral("SELECT id FROM frames WHERE film_id=:FILM_ID AND sync<>0 ORDER BY frame_number ASC"));
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    halvex::ExecFilmQuery(query);
    QList<qint32> ids;
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids;
}

QList<halvex::TPairingFrame> TImageRollStore::PairingFrames(qint64 FilmID) const
{
    QSqlQuery query(FDb);
    // Ordered by number and then id, so frames sharing a number keep a stable order.
    if (!query.prepare(QStringLiteral("SELECT id, frame_number, sync, shutter_speed_text, aperture_text, frame_date "
                                      "FROM frames WHERE film_id=:FILM_ID ORDER BY frame_number ASC, id ASC")))
        throw EFilmDBError(query.lastError().text());
    query.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    if (!query.exec())
        throw EFilmDBError(query.lastError().text());
    QList<halvex::TPairingFrame> frames;
    while (query.next()) {
        halvex::TPairingFrame frame;
        frame.ID = query.value(0).toInt();
        frame.Number = query.value(1).toInt();
        frame.Included = query.value(2).toInt() != 0;
        frame.Shutter = query.value(3).toString();
        frame.Aperture = query.value(4).toString();
        frame.Date = query.value(5).toString();
        frames.append(frame);
    }
    // Checked after the loop, so a failure while stepping through rows raises instead of returning
    // a short list.
    if (query.lastError().isValid())
        throw EFilmDBError(query.lastError().text());
    return frames;
}

halvex::TRollPairing TImageRollStore::StoredPairing(qint64 FilmID) const
{
    const TFilmImageRoll roll = Read(FilmID);
    QStringList images;
    // No folder gives no images; an empty stored order lists the folder's image files, otherwise
    // the files are taken in the stored order.
    if (!roll.Folder.isEmpty())
        images = roll.FileOrder.isEmpty() ? halvex::ListImageFiles(roll.Folder)
                                          : halvex::ImageFilesInOrder(roll.Folder, roll.FileOrder);
    return halvex::PairRoll(images, PairingFrames(FilmID), roll.StartFrame);
}
