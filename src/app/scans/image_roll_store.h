#pragma once

#include "common/film_db_errors.h"
#include "images/frame_matching.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// What the film library keeps of a film's image roll and frame inclusion.
// Every call writes at once; SQL failures raise EFilmDBError. Writers leave
// the embedded state alone: the caller decides with RequireReEmbed (a new
// order or inclusion needs it, a sort does not).
class TImageRollStore {
public:
    // The roll as stored with the film.
    struct TFilmImageRoll {
        bool Found = false;  // the film exists
        QString Folder;      // sync_folder; empty when NULL
        QString FileOrder;   // image_file_order; empty for '' or NULL
        bool Embedded = false; // sync_date is set
        std::optional<int> StartFrame; // start_frame: the frame the first image belongs to
    };

    explicit TImageRollStore(QSqlDatabase Db) : FDb(std::move(Db)) {}

    TFilmImageRoll Read(qint64 FilmID) const;
    // "Load Images" chose the folder.
    void SetFolder(qint64 FilmID, const QString &Folder);
    // The roll's order: file names joined with "|".
    void StoreImageOrder(qint64 FilmID, const QString &FileOrder);
    // Every image was excluded: no folder, no order.
    void ClearImageRoll(qint64 FilmID);
    // "Start at Frame...": the frame number the first image belongs to
    // (none: the first included frame).
    void SetStartFrame(qint64 FilmID, std::optional<int> StartFrame);
    // Clears the embedded state; true when it was set (false: nothing written).
    bool RequireReEmbed(qint64 FilmID);
    // Frame inclusion.
    void SetFrameSync(qint64 FrameID, bool Include);
    void SetAllFramesSync(qint64 FilmID, bool Include);
    // Ids of the film's included frames in frame-number order: the frames
    // image 0, 1, ... belong to.
    QList<qint32> IncludedFrameIDs(qint64 FilmID) const;
    // Every frame of the film in frame-number order, as the pairing needs it.
    QList<halvex::TPairingFrame> PairingFrames(qint64 FilmID) const;
    // The stored roll's images (vanished files left out) paired by the
    // film's stored start frame.
    halvex::TRollPairing StoredPairing(qint64 FilmID) const;

private:
    void Exec(const QString &Sql, const QList<QPair<QString, QVariant>> &Params) const;

    QSqlDatabase FDb;
};
