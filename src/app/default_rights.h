#pragma once

#include <QSqlDatabase>

class TAppSettings;

// The defaults every newly imported film starts with: the rights saved as
// default (settings exif_author, exif_copyright, exif_credit_line,
// exif_contact) in every frame, and for a body that reports its number the
// keyword "camera body #<number>". EFilmDBError when a statement fails.
void ApplyDefaultRightsToFilm(const QSqlDatabase &DB, const TAppSettings &Settings, qint64 FilmID);
