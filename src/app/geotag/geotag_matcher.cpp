/*
 * Matches frame times against a track whose points come in any order. The constructor sorts the
 * frame times and drops duplicates. Add then binary-searches each point into one of three slot
 * lists: FExact for a point on a frame time, and FEarliest and FLatest for the interval between
 * two frame times. Match looks up its frame and takes an exact point when there is one. Otherwise
 * PointBefore and PointAfter find the neighbours, which are interpolated within MaxGapSec or fall
 * back to the nearest within kGeotagNearestSec. Match sees only the points added so far.
 */
#include "app/geotag/geotag_matcher.h"

#include <algorithm>
#include <cmath>

TGeotagMatcher::TGeotagMatcher(const QList<qint64> &FrameUtcMsec) : FTimes(FrameUtcMsec)
{
    std::sort(FTimes.begin(), FTimes.end());
    FTimes.erase(std::unique(FTimes.begin(), FTimes.end()), FTimes.end());
    FExact.resize(FTimes.size());
    // One interval more than frame times: with times {10, 20}, a point at 5 lands in interval 0,
    // at 15 in interval 1 and at 25 in interval 2.
    FEarliest.resize(FTimes.size() + 1);
    FLatest.resize(FTimes.size() + 1);
}

void TGeotagMatcher::Add(const TGpxPoint &Point)
{
    ++FPointCount;
    // The index of the first time not below the point is also its interval number when no time
    // equals it; with times {10, 20}, a point at 15 gives index 1.
    const auto at = std::lower_bound(FTimes.cbegin(), FTimes.cend(), Point.UtcMsec);
    const qsizetype index = at - FTimes.cbegin();
    if (at != FTimes.cend() && *at == Point.UtcMsec) {
        // Of several points on the same frame time, the first one added is kept.
        if (!FExact[index])
            FExact[index] = Point;
        return;
    }
    std::optional<TGpxPoint> &earliest = FEarliest[index];
    if (!earliest || Point.UtcMsec < earliest->UtcMsec)
        earliest = Point;
    std::optional<TGpxPoint> &latest = FLatest[index];
    if (!latest || Point.UtcMsec > latest->UtcMsec)
        latest = Point;
}

std::optional<TGpxPoint> TGeotagMatcher::PointBefore(qsizetype Index) const
{
    // Walking back from FTimes[Index]: interval Index, then the point at the
    // previous frame time, then the interval before it, ...
    for (qsizetype i = Index; i >= 0; --i) {
        if (FLatest[i])
            return FLatest[i];
        if (i > 0 && FExact[i - 1])
            return FExact[i - 1];
    }
    return std::nullopt;
}

std::optional<TGpxPoint> TGeotagMatcher::PointAfter(qsizetype Index) const
{
    // Interval Index+1 lies between this frame time and the next, so its earliest point is nearer
    // than the exact point at FTimes[Index+1].
    for (qsizetype i = Index + 1; i <= FTimes.size(); ++i) {
        if (FEarliest[i])
            return FEarliest[i];
        if (i < FTimes.size() && FExact[i])
            return FExact[i];
    }
    return std::nullopt;
}

TGeotagMatch TGeotagMatcher::Match(qint64 FrameUtcMsec, int MaxGapSec) const
{
    TGeotagMatch match;
    const auto at = std::lower_bound(FTimes.cbegin(), FTimes.cend(), FrameUtcMsec);
    // A time not given to the constructor, or an empty track, leaves the default NoTrack.
    if (at == FTimes.cend() || *at != FrameUtcMsec || FPointCount == 0)
        return match; // NoTrack
    const qsizetype index = at - FTimes.cbegin();
    if (FExact[index]) {
        match.Outcome = TGeotagOutcome::OnPoint;
        match.Latitude = FExact[index]->Latitude;
        match.Longitude = FExact[index]->Longitude;
        match.Altitude = FExact[index]->Elevation;
        return match;
    }
    const std::optional<TGpxPoint> before = PointBefore(index);
    const std::optional<TGpxPoint> after = PointAfter(index);
    if (before && after && after->UtcMsec - before->UtcMsec <= qint64(MaxGapSec) * 1000) {
        // Fraction of the way from before to after; before at 0 ms, after at 10000 ms and the
        // frame at 2500 ms give f = 0.25.
        const double f = double(FrameUtcMsec - before->UtcMsec) / double(after->UtcMsec - before->UtcMsec);
        // Across the antimeridian the shorter way round is the track.
        double dLon = after->Longitude - before->Longitude;
        // Before at 179 and after at -179 give dLon = -358, turned to +2.
        if (dLon > 180)
            dLon -= 360;
        else if (dLon < -180)
            dLon += 360;
        double lon = before->Longitude + f * dLon;
        // Continuing 179 + 0.75 * 2 = 180.5, which wraps to -179.5.
        if (lon > 180)
            lon -= 360;
        else if (lon < -180)
            lon += 360;
        match.Outcome = TGeotagOutcome::Interpolated;
        match.Latitude = before->Latitude + f * (after->Latitude - before->Latitude);
        match.Longitude = lon;
        if (before->Elevation && after->Elevation)
            match.Altitude = *before->Elevation + f * (*after->Elevation - *before->Elevation);
        return match;
    }
    // -1 marks a missing side. A present side is never negative, because PointBefore and
    // PointAfter only return points strictly on their side of the frame.
    const qint64 toBefore = before ? FrameUtcMsec - before->UtcMsec : -1;
    const qint64 toAfter = after ? after->UtcMsec - FrameUtcMsec : -1;
    // A tie goes to the earlier point.
    const bool useBefore = before && (!after || toBefore <= toAfter);
    const qint64 distance = useBefore ? toBefore : toAfter;
    if (distance >= 0 && distance <= qint64(kGeotagNearestSec) * 1000) {
        const TGpxPoint &nearest = useBefore ? *before : *after;
        match.Outcome = TGeotagOutcome::Nearest;
        match.Latitude = nearest.Latitude;
        match.Longitude = nearest.Longitude;
        match.Altitude = nearest.Elevation;
        return match;
    }
    // Reached when neither interpolation nor a near point applied; with both sides present, the
    // gap was too wide.
    match.Outcome = !before ? TGeotagOutcome::BeforeTrack
                  : !after  ? TGeotagOutcome::AfterTrack
                            : TGeotagOutcome::InGap;
    return match;
}
