#pragma once

#include <QSqlRecord>

class TCameraBase;

// The frame grid as the film list drives it: each selection is handed over,
// and the driver decoding the shown film is read back (archiving "and
// earlier", re-analysis). The frame grid implements it, so the film list can
// be built without it.
class TFrameGridSide {
public:
    virtual ~TFrameGridSide() = default;

    // Shows the frames of Film (empty: none).
    virtual void ShowFilm(const QSqlRecord &Film) = 0;
    // Closes the frame query.
    virtual void Close() = 0;
    // The driver that decodes the shown film's frames; none for an unknown type.
    virtual TCameraBase *DisplayCamera() const = 0;
};
