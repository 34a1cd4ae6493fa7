#pragma once

// The selection as the film list and the frame grid would publish it, read
// from a test library: a stored film and one of its frames. For controllers
// built without the main window (ui tests only).

#include "app/scans/image_roll_store.h"
#include "ui/shell/film_selection.h"

#include <QSqlQuery>

class TStoredFilmSelection : public TFilmSelection {
public:
    explicit TStoredFilmSelection(QSqlDatabase Db) : FDb(std::move(Db)) {}

    // Publishes the film as the film list does; FrameID 0: no frame selected.
    void Select(qint64 FilmID, qint64 FrameID = 0)
    {
        FFilmID = FilmID;
        FFrameID = FrameID;
        emit FilmSelected(SelectedFilm());
    }
    QSqlRecord SelectedFilm() const override { return Row(QStringLiteral("films"), FFilmID); }
    int SelectedFrameRow() const override { return FFrameID > 0 ? 0 : -1; }
    QSqlRecord SelectedFrame() const override { return Row(QStringLiteral("frames"), FFrameID); }
    QList<qint32> IncludedFrameIDs() const override
    {
        return FFilmID > 0 ? TImageRollStore(FDb).IncludedFrameIDs(FFilmID) : QList<qint32>();
    }
    void RefreshSelectedFilm() override { ++FilmRefreshes; }
    void ReloadFrames(int) override { ++FrameReloads; }
    void RefreshFrameValues() override { ++FrameRefreshes; }

    int FilmRefreshes = 0;
    int FrameReloads = 0;
    int FrameRefreshes = 0;

private:
    QSqlRecord Row(const QString &Table, qint64 ID) const
    {
        if (ID <= 0)
            return {};
        QSqlQuery query(FDb);
        query.prepare(QStringLiteral("SELECT * FROM %1 WHERE id=:ID").arg(Table));
        query.bindValue(QStringLiteral(":ID"), ID);
        return query.exec() && query.next() ? query.record() : QSqlRecord();
    }

    QSqlDatabase FDb;
    qint64 FFilmID = 0;
    qint64 FFrameID = 0;
};
