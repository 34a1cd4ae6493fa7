#pragma once

#include "app/geotag/gpx_reader.h"

#include <QList>
#include <optional>

// Why a frame got the position it got, or none.
enum class TGeotagOutcome {
    OnPoint,      // a track point at the frame's time
    Interpolated, // between two points no further apart than the gap limit
    Nearest,      // the nearest point, within kGeotagNearestSec
    NoDate,       // the frame has no date
    DownloadTime, // the frame's date is only the download time (a body without a clock)
    BeforeTrack,  // earlier than the first point, none near enough
    AfterTrack,   // later than the last point, none near enough
    InGap,        // between two points too far apart, none near enough
    NoTrack,      // the files hold no timed point
};

inline constexpr int kGeotagNearestSec = 60;
inline constexpr int kGeotagDefaultMaxGapSec = 1800;

struct TGeotagMatch {
    TGeotagOutcome Outcome = TGeotagOutcome::NoTrack;
    double Latitude = 0;
    double Longitude = 0;
    std::optional<double> Altitude; // metres, where the track has elevations
    bool HasPosition() const
    {
        return Outcome == TGeotagOutcome::OnPoint || Outcome == TGeotagOutcome::Interpolated
            || Outcome == TGeotagOutcome::Nearest;
    }
};

// Matches frame times to a track whose points arrive in any order (several
// files, interleaved): it keeps only the points next to each frame time, so
// its memory depends on the number of frames, not of points. The result is
// the same as matching against all points sorted by time.
class TGeotagMatcher {
public:
    // UTC milliseconds of each frame, in any order; duplicates allowed.
    explicit TGeotagMatcher(const QList<qint64> &FrameUtcMsec);

    void Add(const TGpxPoint &Point);
    qint64 PointCount() const { return FPointCount; }

    // For a frame time given to the constructor.
    TGeotagMatch Match(qint64 FrameUtcMsec, int MaxGapSec) const;

private:
    // Points exactly at FTimes[i]; the earliest and latest point strictly
    // between FTimes[i-1] and FTimes[i] (interval i; interval 0 lies before
    // the first time, interval n after the last).
    QList<qint64> FTimes;
    QList<std::optional<TGpxPoint>> FExact;
    QList<std::optional<TGpxPoint>> FEarliest;
    QList<std::optional<TGpxPoint>> FLatest;
    qint64 FPointCount = 0;

    std::optional<TGpxPoint> PointBefore(qsizetype Index) const;
    std::optional<TGpxPoint> PointAfter(qsizetype Index) const;
};
