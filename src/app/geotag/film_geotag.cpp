/*
 * Plans and then writes a film's geotag. PlanFilmGeotag reads the film's frames, turns each usable
 * frame date into a UTC time in the chosen zone plus the clock correction, feeds every GPX point
 * to a TGeotagMatcher, and stores one match per frame without writing to the database.
 * WriteFilmGeotag then takes the film lock and stores the matched positions in one transaction
 * that also clears the film's sync_date. The plan's counters and text functions report on it.
 */
#include "app/geotag/film_geotag.h"

#include "app/embedding/film_lock.h"
#include "common/capture_time.h"
#include "common/film_db_query.h"
#include "common/sql_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSqlQuery>
#include <QVariant>

int TGeotagPlan::Included() const
{
    return int(std::count_if(Frames.cbegin(), Frames.cend(), [](const TGeotagFrame &f) { return f.Included; }));
}

int TGeotagPlan::Positioned() const
{
    return int(std::count_if(Frames.cbegin(), Frames.cend(), [](const TGeotagFrame &f) { return f.Writes(); }));
}

// Kept frames are left out, so Count and Kept never count the same frame. For OnPoint,
// Interpolated or Nearest this also counts frames that do get a position.
int TGeotagPlan::Count(TGeotagOutcome Outcome) const
{
    return int(std::count_if(Frames.cbegin(), Frames.cend(), [Outcome](const TGeotagFrame &f) {
        return f.Included && !f.Kept && f.Match.Outcome == Outcome;
    }));
}

int TGeotagPlan::Kept() const
{
    return int(std::count_if(Frames.cbegin(), Frames.cend(),
                             [](const TGeotagFrame &f) { return f.Included && f.Kept; }));
}

namespace halvex {

std::optional<QTimeZone> ParseGeotagZone(const QString &Text)
{
    const QString text = Text.trimmed();
    // Accepts an optional UTC or GMT prefix, a sign, two hour digits and optional minutes with or
    // without a colon: "+0530", "GMT-05:30", "+01". A bare "UTC" does not match and is handled as
    // a zone id below.
    static const QRegularExpression offset(QStringLiteral(R"(^(?:UTC|GMT)?([+-])(\d{2})(?::?(\d{2}))?$)"));
    const QRegularExpressionMatch m = offset.match(text);
    if (m.hasMatch()) {
        const int hours = m.captured(2).toInt();
        const int minutes = m.captured(3).toInt();
        // Out-of-range offsets are rejected here and never fall through to the zone-id lookup.
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        // Example: "-05:30" gives (5*60+30)*60 = 19800 seconds, negated to -19800.
        const int seconds = (hours * 60 + minutes) * 60 * (m.captured(1) == QLatin1String("-") ? -1 : 1);
        return QTimeZone(seconds);
    }
    // Any other text is tried as an IANA zone id; empty text is rejected first.
    if (text.isEmpty())
        return std::nullopt;
    const QTimeZone zone(text.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

TGeotagPlan PlanFilmGeotag(QSqlDatabase Db, qint64 FilmID, const QStringList &GpxFiles,
                           const TGeotagOptions &Options)
{
    TGeotagPlan plan;
    plan.FilmID = FilmID;
    QSqlQuery film = halvex::PrepareFilmQuery(Db, QStringLiteral("SELECT id,time_zone FROM films WHERE id=:ID"));
    film.bindValue(QStringLiteral(":ID"), FilmID);
    halvex::ExecFilmQuery(film);
    if (!film.next())
        throw EGeotagError(QStringLiteral("Film %1 is not in the library.").arg(FilmID));
    // No zone given: the roll's own, else the computer's.
    std::optional<QTimeZone> givenZone = Options.Zone;
    // The film's stored zone is used only when no zone was given. A stored zone that cannot be
    // parsed leaves givenZone empty, so the system zone is used.
    if (!givenZone && !film.isNull(1))
        givenZone = ParseGeotagZone(film.value(1).toString());

    // Only a time the camera recorded or the user typed places a frame on
    // the track; a body without a clock left the download time.
    QSqlQuery frames = halvex::PrepareFilmQuery(
        Db, QStringLiteral("SELECT id,frame_number,frame_date,sync,latitude,longitude,date_origin "
                           "FROM frames WHERE film_id=:FILM_ID ORDER BY frame_number"));
    frames.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    halvex::ExecFilmQuery(frames);
    const QTimeZone zone = givenZone.value_or(QTimeZone::systemTimeZone());
    QList<qint64> times;
    while (frames.next()) {
        TGeotagFrame frame;
        frame.FrameID = frames.value(0).toLongLong();
        frame.FrameNumber = frames.value(1).toInt();
        frame.FrameDate = frames.value(2).toString();
        // A NULL sync counts as included; only an explicit 0 excludes the frame.
        frame.Included = frames.isNull(3) || frames.value(3).toInt() != 0;
        frame.HadPosition = !frames.isNull(4) && !frames.isNull(5);
        frame.Kept = frame.HadPosition && !Options.Replace;
        // A frame with a date whose date_origin is not a capture time is marked as dated by the
        // download only. A frame without any date is not marked this way.
        frame.DownloadTimeOnly = !frames.isNull(2) && !halvex::IsCaptureTime(frames.value(6).toString());
        QDate date;
        QTime time;
        if (!frame.DownloadTimeOnly && halvex::dbTextToWallClock(frame.FrameDate, date, time)) {
            // Example: 12:00:00 in UTC+2 with a 30 s correction gives 10:00:30 UTC, as msec since
            // the epoch.
            frame.UtcMsec = QDateTime(date, time, zone).toMSecsSinceEpoch() + Options.ClockCorrectionSec * 1000;
            // The matcher is built only from the times of frames that will be matched.
            if (frame.Included && !frame.Kept)
                times.append(*frame.UtcMsec);
        }
        // This is a preset outcome. Match below replaces it for each included, unkept frame that
        // has a time; every other frame keeps NoDate or DownloadTime.
        frame.Match.Outcome = frame.DownloadTimeOnly ? TGeotagOutcome::DownloadTime : TGeotagOutcome::NoDate;
        plan.Frames.append(frame);
    }

    TGeotagMatcher matcher(times);
    // Every point of every file goes to the matcher. A file that cannot be read throws (EGpxError,
    // per the header), so no plan is returned.
    for (const QString &file : GpxFiles)
        ReadGpxTrackPoints(file, [&matcher](const TGpxPoint &point) { matcher.Add(point); });
    plan.TrackPoints = matcher.PointCount();
    for (TGeotagFrame &frame : plan.Frames) {
        if (frame.UtcMsec && frame.Included && !frame.Kept)
            frame.Match = matcher.Match(*frame.UtcMsec, Options.MaxGapSec);
    }
    return plan;
}

int WriteFilmGeotag(QSqlDatabase Db, const TGeotagPlan &Plan)
{
    // This returns before the lock is taken, so a plan with nothing to write never fails with
    // EFilmLocked.
    if (Plan.Positioned() == 0)
        return 0;
    // Not while an embedding run writes this film's frames into its scans.
    TFilmLock lock(Db.databaseName(), Plan.FilmID);
    // The lock is released when the function returns or throws, so it covers the whole
    // transaction.
    lock.Acquire(QStringLiteral("Geotag"));
    QSqlQuery update = halvex::PrepareFilmQuery(
        Db, QStringLiteral("UPDATE frames SET latitude=:LATITUDE,longitude=:LONGITUDE,"
                           "altitude=:ALTITUDE WHERE id=:ID AND film_id=:FILM_ID"));
    // Clearing sync_date marks the film as needing embedding again, in the same transaction as the
    // positions.
    QSqlQuery reEmbed = halvex::PrepareFilmQuery(Db, QStringLiteral("UPDATE films SET sync_date=NULL WHERE id=:ID"));
    halvex::ExecFilmSql(Db, QStringLiteral("BEGIN TRANSACTION"));
    int written = 0;
    try {
        for (const TGeotagFrame &frame : Plan.Frames) {
            if (!frame.Writes())
                continue;
            update.bindValue(QStringLiteral(":LATITUDE"), frame.Match.Latitude);
            update.bindValue(QStringLiteral(":LONGITUDE"), frame.Match.Longitude);
            // Without a track altitude, a typed NULL double is bound, which clears any older
            // altitude on the frame.
            update.bindValue(QStringLiteral(":ALTITUDE"), frame.Match.Altitude ? QVariant(*frame.Match.Altitude)
                                                                               : QVariant(QMetaType(QMetaType::Double)));
            update.bindValue(QStringLiteral(":ID"), frame.FrameID);
            // The film_id condition makes a frame of another film update nothing, so
            // numRowsAffected counts only real writes.
            update.bindValue(QStringLiteral(":FILM_ID"), Plan.FilmID);
            halvex::ExecFilmQuery(update);
            written += update.numRowsAffected();
        }
        reEmbed.bindValue(QStringLiteral(":ID"), Plan.FilmID);
        halvex::ExecFilmQuery(reEmbed);
        halvex::ExecFilmSql(Db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The rollback's own result is ignored; the original exception is rethrown.
        QSqlQuery(Db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    return written;
}

QString GeotagFrameText(const TGeotagFrame &Frame)
{
    // Exclusion is reported before a kept position, and both are reported before the match
    // outcome.
    if (!Frame.Included)
        return QStringLiteral("excluded");
    if (Frame.Kept)
        return QStringLiteral("keeps its position");
    switch (Frame.Match.Outcome) {
    case TGeotagOutcome::OnPoint:
        return QStringLiteral("on a track point");
    case TGeotagOutcome::Interpolated:
        return QStringLiteral("interpolated");
    case TGeotagOutcome::Nearest:
        return QStringLiteral("nearest track point");
    case TGeotagOutcome::NoDate:
        return QStringLiteral("no date");
    case TGeotagOutcome::DownloadTime:
        return QStringLiteral("download time only");
    case TGeotagOutcome::BeforeTrack:
        return QStringLiteral("before the track");
    case TGeotagOutcome::AfterTrack:
        return QStringLiteral("after the track");
    case TGeotagOutcome::InGap:
        return QStringLiteral("in a gap too long");
    case TGeotagOutcome::NoTrack:
        return QStringLiteral("no timed track points");
    }
    // Reached only for a value outside the enumerators listed above.
    return {};
}

QString GeotagSummaryText(const TGeotagPlan &Plan)
{
    // Example: "12 of 36 included frames get a position", then the other groups that are not
    // empty.
    QString text = QStringLiteral("%1 of %2 included frames get a position").arg(Plan.Positioned()).arg(Plan.Included());
    QStringList others;
    const auto add = [&others](int Count, const QString &What) {
        if (Count > 0)
            others << QStringLiteral("%1 %2").arg(Count).arg(What);
    };
    // Kept() chooses the verb form: "1 keeps its position", "3 keep their position".
    add(Plan.Kept(), Plan.Kept() == 1 ? QStringLiteral("keeps its position") : QStringLiteral("keep their position"));
    add(Plan.Count(TGeotagOutcome::NoDate), QStringLiteral("without date"));
    add(Plan.Count(TGeotagOutcome::DownloadTime),
        QStringLiteral("dated only by the download (the camera has no clock; set the time with \"Timestamp All\")"));
    add(Plan.Count(TGeotagOutcome::BeforeTrack), QStringLiteral("before the track"));
    add(Plan.Count(TGeotagOutcome::AfterTrack), QStringLiteral("after the track"));
    add(Plan.Count(TGeotagOutcome::InGap), QStringLiteral("in a gap too long"));
    add(Plan.Count(TGeotagOutcome::NoTrack), QStringLiteral("without timed track points"));
    if (!others.isEmpty())
        text += QStringLiteral("; ") + others.join(QStringLiteral(", "));
    return text + QLatin1Char('.');
}

QString GeotagWrittenText(const TGeotagPlan &Plan, int Written)
{
    QString text = QStringLiteral("Positions were written to %1 of %2 included frames").arg(Written).arg(Plan.Included());
    if (Plan.Kept() > 0)
        text += QStringLiteral("; %1 kept their own").arg(Plan.Kept());
    // These are the included frames neither written nor kept. Example: 36 included, 20 written and
    // 4 kept give "; 12 got none".
    const int without = Plan.Included() - Written - Plan.Kept();
    if (without > 0)
        text += QStringLiteral("; %1 got none").arg(without);
    // The geotag writes the library only; the scans follow at the next embedding.
    return text + QStringLiteral(".\r\n\r\nNo scan was changed: \"Embed Data\" writes the positions into the scans.");
}

} // namespace halvex
