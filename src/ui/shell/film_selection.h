#pragma once

#include <QList>
#include <QObject>
#include <QSqlRecord>
#include <QVariant>

// The selected film and frame as the flows read them. The film list and the
// frame grid publish them (the window implements this over those two); the
// other controllers read them here instead of reaching into either, so each
// can be built without the window.
class TFilmSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The selected film's whole row; empty when none is selected.
    virtual QSqlRecord SelectedFilm() const = 0;
    qint64 SelectedFilmID() const { return SelectedFilm().value(QStringLiteral("id")).toLongLong(); }
    // The selected frame's row in the frame grid; -1 when none.
    virtual int SelectedFrameRow() const = 0;
    // The selected frame's row as the frame grid shows it; empty when none.
    virtual QSqlRecord SelectedFrame() const = 0;
    // Ids of the selected film's included frames, in frame order.
    virtual QList<qint32> IncludedFrameIDs() const = 0;

    // After a flow changed the selected film's row, or its frames.
    virtual void RefreshSelectedFilm() = 0;
    virtual void ReloadFrames(int KeepRow) = 0;
    // After a flow changed frames' values: the rows are read again, the
    // selection stays and no selection handler runs.
    virtual void RefreshFrameValues() = 0;

signals:
    void FilmSelected(const QSqlRecord &Film);
};
