#pragma once

#include "images/negatives/positive_file.h"
#include "images/negatives/roll_analysis.h"

#include <QMap>
#include <QRect>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace halvex {

// An area the user picked, on the scan named Image (file name, no folder),
// in that scan's pixels.
struct TNegativeArea {
    QString Image;
    QRect Rect;
};

// What the user chose for a roll's conversion, kept with the film.
struct TNegativeRollSettings {
    std::optional<negatives::TFilmKind> Kind; // none: from the film's type
    std::optional<TNegativeArea> Base;
    QList<TNegativeArea> Neutrals;
    bool AutoExposure = true;
    QMap<QString, double> ExposureEV; // per scan file name, on top of the automatic exposure
    negatives::TOutputFormat Format = negatives::TOutputFormat::Tiff;
    negatives::TOutputSpace Space = negatives::TOutputSpace::Srgb;
    QString FolderName = QStringLiteral("Positives");
};

// Raise EFilmDBError with SQLite's text.
TNegativeRollSettings LoadNegativeSettings(const QSqlDatabase &DB, qint64 FilmID);
void SaveNegativeSettings(const QSqlDatabase &DB, qint64 FilmID, const TNegativeRollSettings &Settings);
// The roll's base and balance found by the last conversion, and its time.
void SaveRollAnalysis(const QSqlDatabase &DB, qint64 FilmID, const negatives::TRollAnalysis &Analysis);
std::optional<negatives::TRollAnalysis> LoadRollAnalysis(const QSqlDatabase &DB, qint64 FilmID);

// The words used for kinds, formats and spaces (settings and command line).
std::optional<negatives::TOutputSpace> OutputSpaceNamed(const QString &Name);
std::optional<negatives::TOutputFormat> OutputFormatNamed(const QString &Name);
QString OutputSpaceName(negatives::TOutputSpace Space);
QString OutputFormatName(negatives::TOutputFormat Format);
QString FilmKindName(negatives::TFilmKind Kind);
std::optional<negatives::TFilmKind> FilmKindNamed(const QString &Name);

} // namespace halvex
