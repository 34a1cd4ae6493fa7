#pragma once

#include "common/halvex_error.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

// A frame value the user typed that cannot be stored, or a frame that may
// not be edited; the message names the field and the value.
HALVEX_DECLARE_ERROR(EFrameEditError);

// Editing the frames of a hand-logged roll (the "Frame" page and
// halvex-cli frame --set). Frames a camera recorded are never changed here.
namespace halvex {

struct TFrameEditField {
    const char *Key;     // name for scripts (halvex-cli frame --set KEY=VALUE)
    const char *Caption; // label on the "Frame" page
    const char *Example; // what a value looks like
};

// Every field, in the order the "Frame" page shows them.
const QList<TFrameEditField> &FrameEditFields();
// The field of a script key (letter case aside); nullptr when none.
const TFrameEditField *FindFrameEditField(const QString &Key);

// Whether the film's frames may be edited: a roll of the logged type.
// EFilmDBError when the film is missing or the database fails.
bool IsLoggedFilm(const QSqlDatabase &DB, qint64 FilmID);

// The frame's values as the user types them (key -> text), for the page
// and for halvex-cli frame. EFilmDBError when the frame is missing.
QMap<QString, QString> ReadFrameEditValues(const QSqlDatabase &DB, qint64 FrameID);

// The id of frame number FrameNumber of the film; EFrameEditError when the
// film has no such frame.
qint64 FrameIDOf(const QSqlDatabase &DB, qint64 FilmID, int FrameNumber);

// Converts every value (key -> text; empty text clears the value) and writes
// them into the frame in one transaction, clearing the film's embedded
// state when anything changed. Nothing is written when a key is unknown, a
// value cannot be read (EFrameEditError naming it) or the frame belongs to
// a film of a camera that recorded it. Returns true when something changed.
bool SaveFrameEditValues(const QSqlDatabase &DB, qint64 FrameID, const QMap<QString, QString> &Values);

} // namespace halvex
