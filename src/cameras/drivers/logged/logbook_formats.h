#pragma once

#include "cameras/drivers/logged/logged_roll.h"
#include "common/halvex_error.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A logbook file or one of its rolls that cannot be read; the message names
// the roll and the line or key.
HALVEX_DECLARE_ERROR(ELogbookError);

// The phone logbooks' exports (FORMAT.md), each parsed into logged rolls.
namespace halvex::logbook {

enum class TLogbookFormat { None, ExifNotesJson, ExifNotesCsv, FilmRollsXml, LightmeJson };

// The format of a file from its first bytes (a byte-order mark allowed).
TLogbookFormat DetectFormat(const QByteArray &Head);

// One roll of a file: read, or the reason it cannot be (Error, naming the
// roll and the line or key), so that the file's other rolls still count.
struct TParsedRoll {
    TLoggedRoll Roll;
    QString Error;
};

// Each raises ELogbookError when the file as a whole cannot be read (not
// JSON, not XML, no rolls); a roll's own faults go into its Error. Every
// value is checked as it would be stored.
QList<TParsedRoll> ParseExifNotesJson(const QByteArray &Bytes);
QList<TParsedRoll> ParseExifNotesCsv(const QByteArray &Bytes);
QList<TParsedRoll> ParseFilmRollsXml(const QByteArray &Bytes);
QList<TParsedRoll> ParseLightmeJson(const QByteArray &Bytes);
QList<TParsedRoll> ParseLogbook(TLogbookFormat Format, const QByteArray &Bytes);

} // namespace halvex::logbook
