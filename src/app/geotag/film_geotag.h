#pragma once

#include "app/geotag/geotag_matcher.h"
#include "common/halvex_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

// A film that cannot be geotagged (not in the library).
HALVEX_DECLARE_ERROR(EGeotagError);

struct TGeotagOptions {
    // The zone the camera's clock was set to; none: the roll's time zone
    // when set, else the computer's zone at each frame's date, so daylight
    // saving is honoured.
    std::optional<QTimeZone> Zone;
    // Seconds added to the camera's times (the camera ran slow by this much).
    qint64 ClockCorrectionSec = 0;
    int MaxGapSec = kGeotagDefaultMaxGapSec;
    // Frames that hold a position already (from the light meter) get the
    // track's position too.
    bool Replace = false;
};

struct TGeotagFrame {
    qint64 FrameID = 0;
    int FrameNumber = 0;
    bool Included = true;
    QString FrameDate;        // as stored: the camera's wall-clock time
    std::optional<qint64> UtcMsec; // the frame's time on the track's clock
    bool HadPosition = false;
    bool DownloadTimeOnly = false; // its date is the download's, not a capture time
    bool Kept = false;        // had a position and Replace was off
    TGeotagMatch Match;

    // The frame's latitude and longitude are written.
    bool Writes() const { return Included && !Kept && Match.HasPosition(); }
};

struct TGeotagPlan {
    qint64 FilmID = 0;
    QList<TGeotagFrame> Frames; // by frame number
    qint64 TrackPoints = 0;

    int Included() const;
    int Positioned() const; // frames that will get a position
    int Count(TGeotagOutcome Outcome) const; // included, not kept, without position
    int Kept() const;
};

namespace halvex {

// "Europe/Berlin", "UTC", "+02:00", "-0530", "+01": the zone; none when the
// text names no zone.
std::optional<QTimeZone> ParseGeotagZone(const QString &Text);

// Reads the film's frames and every GPX file, and matches the included
// frames to the track. Writes nothing. EGpxError names a file that cannot be
// read; EGeotagError when the film is missing; EFilmDBError for the database.
TGeotagPlan PlanFilmGeotag(QSqlDatabase Db, qint64 FilmID, const QStringList &GpxFiles,
                           const TGeotagOptions &Options);

// Writes the planned positions into frames.latitude/longitude (and altitude,
// none where the track has no elevation) in one
// transaction that also marks the film as needing embedding again. Writes
// nothing when no frame gets a position. Returns the frames written.
// EFilmDBError on failure, after the transaction was rolled back;
// EFilmLocked, writing nothing, while an embedding run works on the film.
int WriteFilmGeotag(QSqlDatabase Db, const TGeotagPlan &Plan);

// "interpolated", "no date", "after the track", ... for one frame.
QString GeotagFrameText(const TGeotagFrame &Frame);
// "12 of 36 included frames get a position; 3 without date, ..."
QString GeotagSummaryText(const TGeotagPlan &Plan);
// After WriteFilmGeotag wrote Written frames: how many got positions, what the
// others had against them, and that the scans change only by embedding.
QString GeotagWrittenText(const TGeotagPlan &Plan, int Written);

} // namespace halvex
