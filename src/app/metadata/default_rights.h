#pragma once

#include <QSqlDatabase>
#include <QString>

class TAppSettings;

// The rights saved as default (settings exif_author, exif_copyright,
// exif_credit_line, exif_contact), read once where the settings live so an
// import task can write them on its own connection. Unset ones are empty;
// memo values keep their lines (CR LF).
struct TDefaultRights {
    QString Author;
    QString Copyright;
    QString CreditLine;
    QString Contact;

    static TDefaultRights FromSettings(const TAppSettings &Settings);
};

// The settings file holds one name=value per line: a line break inside a
// value is kept as "\n" and a backslash as "\\", so that a multi-line
// copyright or contact neither loses its later lines nor becomes a setting
// of its own. Unset keys read as empty.
TDefaultRights ReadDefaultRights(const TAppSettings &Settings);
// Writes the four keys; the caller saves the file.
void WriteDefaultRights(TAppSettings &Settings, const TDefaultRights &Rights);

// The defaults every newly imported film starts with: the default rights in
// every frame, and for a body that reports its number the keyword
// "camera body #<number>". Imports call it inside the film's own transaction
// (TCameraBase::BeforeCommitFilm). EFilmDBError when a statement fails.
void ApplyDefaultRightsToFilm(const QSqlDatabase &DB, const TDefaultRights &Rights, qint64 FilmID);
// The same with the rights read from Settings.
void ApplyDefaultRightsToFilm(const QSqlDatabase &DB, const TAppSettings &Settings, qint64 FilmID);
