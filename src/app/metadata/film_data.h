#pragma once

#include "common/halvex_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A film-data value the user gave that cannot be stored; the message says why.
HALVEX_DECLARE_ERROR(EFilmDataError);

// The roll's own data beyond what a camera records: film stock, exposure
// index, process, developer, lab, scanner, time zone. Kept in films columns
// and embedded into every frame's scan.
namespace halvex {

struct TFilmDataField {
    const char *Column;  // films column
    const char *Key;     // name for scripts (halvex-cli film --set KEY=VALUE)
    const char *Caption; // label on the "Film" page
    bool Integer;        // a positive whole number (speeds)
};

// Every field, in the order the "Film" page shows them.
const QList<TFilmDataField> &FilmDataFields();
// The field of a script key or column name (letter case aside); nullptr when none.
const TFilmDataField *FindFilmDataField(const QString &KeyOrColumn);

// The value to store for the text the user gave: NULL for empty text, a
// number for the speeds, the text trimmed otherwise. EFilmDataError when a
// speed is no whole number from 1 to 65535 or a time zone names no zone.
QVariant FilmDataValue(const TFilmDataField &Field, const QString &Text);

// Reads the film's film-data columns; EFilmDBError when the film is missing
// or the database fails.
QVariantMap ReadFilmData(const QSqlDatabase &DB, qint64 FilmID);

// Writes the values (column or script key -> value) and marks the film as
// needing embedding again, in one statement, when anything changed. Returns true
// when something changed. EFilmDBError when the film is missing or the
// database fails.
bool SaveFilmData(const QSqlDatabase &DB, qint64 FilmID, const QVariantMap &Values);

} // namespace halvex
