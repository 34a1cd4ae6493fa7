// Frame positions from GPX track logs: reading the logs, matching frame times
// to the track, and writing the positions of a film.
#include "app/library/film_database.h"
#include "app/metadata/frame_metadata.h"
#include "app/geotag/film_geotag.h"
#include "support/film_rows.h"
#include "support/gpx_fixtures.h"
#include "support/test_env.h"

#include <QtTest>

// Tests for reading GPX track logs and geotagging one film's frames. Each test builds a fresh film
// with dated frames in the database, writes GPX documents to a temporary directory, asks
// halvex::PlanFilmGeotag for a plan against the film held in FFilm, and then checks the per-frame
// outcomes and positions, the summary text, or what halvex::WriteFilmGeotag stored. Film creation
// must come before planning, because Plan reads whichever film FilmWithFrames created last.
// Positions read back from the frames table are rounded so that they compare exactly.
Q_DECLARE_METATYPE(TGeotagOutcome)

namespace {

// A track along which latitude and longitude grow with time, with a gap of
// almost two hours after its second point.
const QList<TTrackPoint> kTrack = {
    {QStringLiteral("2024-06-01T10:00:00Z"), 50.0, 8.0},
    {QStringLiteral("2024-06-01T10:10:00Z"), 50.1, 8.2},
    {QStringLiteral("2024-06-01T12:00:00Z"), 51.0, 9.0},
    {QStringLiteral("2024-06-01T12:05:00Z"), 51.1, 9.1},
};

// Returns latitude and longitude for each frame of the film in frame order, two values per frame.
// A NULL column becomes NaN, and every value is rounded to six decimals so that QCOMPARE against
// literals such as 50.05 holds: 50.0499999 rounds to 50.05.
QList<double> Positions(QSqlDatabase db, qint64 filmID)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT latitude,longitude FROM frames WHERE film_id=%1 ORDER BY frame_number").arg(filmID));
    QList<double> values;
    while (query.next())
        for (int column = 0; column < 2; ++column)
            values << (query.isNull(column) ? qQNaN() : qRound64(query.value(column).toDouble() * 1e6) / 1e6);
    return values;
}

// True only when the film row exists and its sync_date is NULL. A missing film gives false.
bool SyncDateIsNull(QSqlDatabase db, qint64 filmID)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(filmID));
    return query.next() && query.isNull(0);
}

} // namespace

class TestGeotag : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void parseGpxTime_data();
    void parseGpxTime();
    void readsPointsOfEveryTrackAndSegment_data();
    void readsPointsOfEveryTrackAndSegment();
    void unreadableFilesNameTheFile_data();
    void unreadableFilesNameTheFile();

    void matchesFrameTimes_data();
    void matchesFrameTimes();
    void daylightSavingFollowsTheFrameDate();
    void clockCorrectionShiftsTheFrames();
    void interleavedFilesMergeByTime();
    void framesWithoutDateOrExcludedGetNothing();
    void downloadTimeIsNoCaptureTime();
    void altitudeFromTheTrack();
    void rollTimeZoneUnlessOneIsGiven();

    void writesOneFilmAndRequiresEmbedding();
    void existingPositionKeptOrReplaced();
    void unreadableInputRaises();

private:
    // Valid only between init and cleanup, when FConnection is set.
    QSqlDatabase Db() { return FConnection->db(); }
    QString Gpx(const QString &name, const QByteArray &bytes);
    // Each call inserts a new film and makes it FFilm, so later Plan calls target it. Frames are
    // numbered from 1, and an empty date string stores a NULL frame_date.
    qint64 FilmWithFrames(const QStringList &frameDates, const TRowValues &filmExtra = {});
    TGeotagPlan Plan(const QStringList &files, TGeotagOptions options = utcOptions());
    static TGeotagOptions utcOptions()
    {
        TGeotagOptions options;
        options.Zone = QTimeZone::utc();
        return options;
    }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    // The film that Plan geotags. It is overwritten by every FilmWithFrames call.
    qint64 FFilm = 0;
};

// Runs before every test function, so each test gets its own data directory and its own uniquely
// named database connection.
void TestGeotag::init()
{
    FData = std::make_unique<TestDataDir>();
    FConnection = std::make_unique<TScopedDbConnection>(
        halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("geotag"))));
}

// Releases the connection before the data directory, which is the reverse of the order in init.
void TestGeotag::cleanup()
{
    FConnection.reset();
    FData.reset();
}

// A failed write only logs a warning. The path is still returned, so the later read fails on a
// missing file instead of the test stopping here.
QString TestGeotag::Gpx(const QString &name, const QByteArray &bytes)
{
    const QString path = FData->root() + QLatin1Char('/') + name;
    if (!WriteTestFile(path, bytes))
        qWarning() << "cannot write" << path;
    return path;
}

qint64 TestGeotag::FilmWithFrames(const QStringList &frameDates, const TRowValues &filmExtra)
{
    FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("3"), 400,
                       QStringLiteral("2024-06-02 09:00:00.000"), filmExtra);
    int number = 0;
    for (const QString &date : frameDates)
        InsertFrame(Db(), FFilm, ++number,
                    {{QStringLiteral("frame_date"), date.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(date)}});
    return FFilm;
}

TGeotagPlan TestGeotag::Plan(const QStringList &files, TGeotagOptions options)
{
    return halvex::PlanFilmGeotag(Db(), FFilm, files, options);
}

// An empty expected value marks text that must be refused. The offset rows are worked examples:
// 12:30 at +02:30 is 10:00Z, and 23:00 on 31 May at -11:00 is 10:00Z on 1 June. Text without a
// zone is read as UTC.
void TestGeotag::parseGpxTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // empty: unreadable
    QTest::newRow("Z") << "2024-06-01T10:00:00Z" << "2024-06-01T10:00:00.000Z";
    QTest::newRow("fraction") << "2024-06-01T10:00:00.25Z" << "2024-06-01T10:00:00.250Z";
    QTest::newRow("offset") << "2024-06-01T12:30:00+02:30" << "2024-06-01T10:00:00.000Z";
    QTest::newRow("negative offset, day before") << "2024-05-31T23:00:00-1100" << "2024-06-01T10:00:00.000Z";
    QTest::newRow("no zone is UTC") << "2024-06-01T10:00:00" << "2024-06-01T10:00:00.000Z";
    QTest::newRow("date only") << "2024-06-01" << "";
    QTest::newRow("no such day") << "2024-02-30T10:00:00Z" << "";
    QTest::newRow("trailing text") << "2024-06-01T10:00:00Zx" << "";
    QTest::newRow("empty fraction") << "2024-06-01T10:00:00.Z" << "";
}

// Compares through an ISO string with milliseconds, so sub-second parts such as .25 are checked as
// .250.
void TestGeotag::parseGpxTime()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const std::optional<qint64> msec = halvex::ParseGpxTime(text);
    if (utc.isEmpty()) {
        QVERIFY(!msec);
        return;
    }
    QVERIFY(msec);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(*msec, Qt::UTC).toString(Qt::ISODateWithMs), utc);
}

// Each expected entry is "time lat lon". The rows show that points come out in file order and are
// not sorted by time. Points without a time are skipped, GPX 1.0 waypoints are ignored, and a time
// element in a foreign namespace is not taken as the point's time.
void TestGeotag::readsPointsOfEveryTrackAndSegment_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("points"); // "time lat lon"
    QTest::newRow("two segments, a point without time")
        << GpxDocument({{{QStringLiteral("2024-06-01T10:00:00Z"), 50, 8}, {QString(), 1, 1}},
                        {{QStringLiteral("2024-06-01T09:00:00Z"), -33.5, -70.25}}})
        << QStringList{"2024-06-01T10:00:00.000Z 50 8", "2024-06-01T09:00:00.000Z -33.5 -70.25"};
    QTest::newRow("GPX 1.0, two tracks")
        << QByteArray("<?xml version=\"1.0\"?><gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">"
                      "<wpt lat=\"1\" lon=\"1\"><time>2024-06-01T08:00:00Z</time></wpt>"
                      "<trk><trkseg><trkpt lat=\"10\" lon=\"20\"><time>2024-06-01T10:00:00Z</time></trkpt></trkseg></trk>"
                      "<trk><trkseg><trkpt lat=\"11\" lon=\"21\"><time>2024-06-01T11:00:00Z</time></trkpt></trkseg></trk>"
                      "</gpx>")
        << QStringList{"2024-06-01T10:00:00.000Z 10 20", "2024-06-01T11:00:00.000Z 11 21"};
    // A prefixed GPX namespace and extensions of other namespaces, one of
    // them with an element named "time" that is not the point's time.
    QTest::newRow("namespaces and extensions")
        << QByteArray("<?xml version=\"1.0\"?>\n"
                      "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" xmlns:tpx=\"urn:ext\" version=\"1.1\">\n"
                      "<g:metadata><g:time>2020-01-01T00:00:00Z</g:time></g:metadata>\n"
                      "<g:trk><g:trkseg>\n"
                      "<g:trkpt lat=\"48.1\" lon=\"11.5\"><g:extensions><tpx:Ext><tpx:time>1999-01-01T00:00:00Z"
                      "</tpx:time><tpx:hr>120</tpx:hr></tpx:Ext></g:extensions>"
                      "<g:time>2024-06-01T10:00:00Z</g:time></g:trkpt>\n"
                      "<g:trkpt lat=\"48.2\" lon=\"11.6\"><g:extensions><tpx:time>1999-01-01T00:00:00Z</tpx:time>"
                      "</g:extensions></g:trkpt>\n"
                      "</g:trkseg></g:trk></g:gpx>\n")
        << QStringList{"2024-06-01T10:00:00.000Z 48.1 11.5"};
}

// The returned count must equal the number of points passed to the callback.
void TestGeotag::readsPointsOfEveryTrackAndSegment()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, points);
    QStringList read;
    const qint64 count = halvex::ReadGpxTrackPoints(Gpx(QStringLiteral("log.gpx"), document), [&](const TGpxPoint &p) {
        read << QStringLiteral("%1 %2 %3")
                    .arg(QDateTime::fromMSecsSinceEpoch(p.UtcMsec, Qt::UTC).toString(Qt::ISODateWithMs))
                    .arg(p.Latitude)
                    .arg(p.Longitude);
    });
    QCOMPARE(read, points);
    QCOMPARE(count, qint64(points.size()));
}

// A null byte array means no file is written at all. The empty array of the "empty" row is not
// null, so an empty file is written. The broken XML row cuts a valid document to its first 200
// bytes, and latitude 95 is outside the valid range.
void TestGeotag::unreadableFilesNameTheFile_data()
{
    QTest::addColumn<QByteArray>("document"); // null: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << "Cannot read the GPX file";
    QTest::newRow("empty") << QByteArray("") << "is not a readable GPX file";
    QTest::newRow("broken XML") << GpxDocument({{{QStringLiteral("2024-06-01T10:00:00Z"), 50, 8}}}).left(200)
                                << "is not a readable GPX file";
    QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"/>")
                               << "is not a GPX file.";
    QTest::newRow("gpx of another namespace") << QByteArray("<gpx xmlns=\"urn:other\"/>") << "is not a GPX file.";
    QTest::newRow("bad time") << GpxDocument({{{QStringLiteral("yesterday"), 50, 8}}}) << "unreadable time \"yesterday\"";
    QTest::newRow("bad latitude") << GpxDocument({{{QStringLiteral("2024-06-01T10:00:00Z"), 95, 8}}})
                                  << "no valid lat and lon";
}

// Every error message must contain both the expected text and the file's native path.
void TestGeotag::unreadableFilesNameTheFile()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    const QString path = document.isNull() ? FData->root() + QStringLiteral("/none.gpx")
                                           : Gpx(QStringLiteral("walk.gpx"), document);
    try {
        halvex::ReadGpxTrackPoints(path, [](const TGpxPoint &) {});
        QFAIL("no error");
    } catch (const EGpxError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

// The rows trace the track kTrack. With a limit of 7200 s, 11:05 lies halfway through the 6600 s
// gap and gives 50.55, 8.6. Rows at 50 s before a point and 30 s past either end give Nearest,
// while 90 s past either end gives no position. The zeros in rows without a position are never
// compared.
void TestGeotag::matchesFrameTimes_data()
{
    QTest::addColumn<QString>("frameDate");
    QTest::addColumn<int>("maxGap");
    QTest::addColumn<TGeotagOutcome>("outcome");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    const int gap = kGeotagDefaultMaxGapSec;
    QTest::newRow("on a point") << "2024-06-01 10:10:00.000" << gap << TGeotagOutcome::OnPoint << 50.1 << 8.2;
    QTest::newRow("between two points") << "2024-06-01 10:02:30.000" << gap << TGeotagOutcome::Interpolated
                                        << 50.025 << 8.05;
    QTest::newRow("in a long gap") << "2024-06-01 11:00:00.000" << gap << TGeotagOutcome::InGap << 0.0 << 0.0;
    QTest::newRow("same gap, larger limit") << "2024-06-01 11:05:00.000" << 7200 << TGeotagOutcome::Interpolated
                                            << 50.55 << 8.6;
    QTest::newRow("in the gap, near its end") << "2024-06-01 11:59:10.000" << gap << TGeotagOutcome::Nearest << 51.0
                                              << 9.0;
    QTest::newRow("30 s after the end") << "2024-06-01 12:05:30.000" << gap << TGeotagOutcome::Nearest << 51.1 << 9.1;
    QTest::newRow("90 s after the end") << "2024-06-01 12:06:30.000" << gap << TGeotagOutcome::AfterTrack << 0.0
                                        << 0.0;
    QTest::newRow("30 s before the start") << "2024-06-01 09:59:30.000" << gap << TGeotagOutcome::Nearest << 50.0
                                           << 8.0;
    QTest::newRow("90 s before the start") << "2024-06-01 09:58:30.000" << gap << TGeotagOutcome::BeforeTrack << 0.0
                                           << 0.0;
}

// With only fresh frames and no exclusions, writing must coincide exactly with having a position.
// Coordinates are checked only when the frame writes.
void TestGeotag::matchesFrameTimes()
{
    QFETCH(QString, frameDate);
    QFETCH(int, maxGap);
    QFETCH(TGeotagOutcome, outcome);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    FilmWithFrames({frameDate});
    TGeotagOptions options = utcOptions();
    options.MaxGapSec = maxGap;
    const TGeotagPlan plan = Plan({Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}))}, options);
    QCOMPARE(plan.TrackPoints, qint64(4));
    QCOMPARE(plan.Frames.size(), 1);
    const TGeotagFrame &frame = plan.Frames.first();
    QCOMPARE(frame.Match.Outcome, outcome);
    QCOMPARE(frame.Writes(), frame.Match.HasPosition());
    if (frame.Writes()) {
        QVERIFY2(qAbs(frame.Match.Latitude - latitude) < 1e-9, qPrintable(QString::number(frame.Match.Latitude, 'f', 9)));
        QVERIFY2(qAbs(frame.Match.Longitude - longitude) < 1e-9, qPrintable(QString::number(frame.Match.Longitude, 'f', 9)));
    }
}

void TestGeotag::daylightSavingFollowsTheFrameDate()
{
    // Berlin moved from +01:00 to +02:00 at 2024-03-31 02:00 wall-clock
    // time: 01:30 is 00:30 UTC, 03:30 is 01:30 UTC.
    FilmWithFrames({QStringLiteral("2024-03-31 01:30:00.000"), QStringLiteral("2024-03-31 03:30:00.000")});
    const QByteArray track = GpxDocument({{{QStringLiteral("2024-03-31T00:30:00Z"), 52.0, 13.0},
                                           {QStringLiteral("2024-03-31T01:30:00Z"), 53.0, 14.0},
                                           {QStringLiteral("2024-03-31T02:30:00Z"), 54.0, 15.0}}});
    // Default options with Zone set explicitly, so the film's own zone plays no part.
    TGeotagOptions options;
    options.Zone = QTimeZone("Europe/Berlin");
    TGeotagPlan plan = Plan({Gpx(QStringLiteral("dst.gpx"), track)}, options);
    QCOMPARE(plan.Frames[0].Match.Outcome, TGeotagOutcome::OnPoint);
    QCOMPARE(plan.Frames[0].Match.Latitude, 52.0);
    QCOMPARE(plan.Frames[1].Match.Outcome, TGeotagOutcome::OnPoint);
    QCOMPARE(plan.Frames[1].Match.Latitude, 53.0);

    // A fixed offset ignores daylight saving: the second frame is an hour on.
    options.Zone = halvex::ParseGeotagZone(QStringLiteral("+01:00"));
    plan = Plan({Gpx(QStringLiteral("dst.gpx"), track)}, options);
    QCOMPARE(plan.Frames[1].Match.Latitude, 54.0);
}

// The correction is added to the frame time. 10:08:45 plus 75 s is 10:10:00, and 10:10:45 minus 45
// s is also 10:10:00, so both frames land on the second point of kTrack.
void TestGeotag::clockCorrectionShiftsTheFrames()
{
    // The camera ran 75 s slow and 45 s fast for the two frames' points.
    FilmWithFrames({QStringLiteral("2024-06-01 10:08:45.000"), QStringLiteral("2024-06-01 10:10:45.000")});
    TGeotagOptions options = utcOptions();
    options.ClockCorrectionSec = 75;
    TGeotagPlan plan = Plan({Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}))}, options);
    QCOMPARE(plan.Frames[0].Match.Outcome, TGeotagOutcome::OnPoint);
    QCOMPARE(plan.Frames[0].Match.Latitude, 50.1);
    options.ClockCorrectionSec = -45;
    plan = Plan({Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}))}, options);
    QCOMPARE(plan.Frames[1].Match.Outcome, TGeotagOutcome::OnPoint);
    QCOMPARE(plan.Frames[1].Match.Latitude, 50.1);
}

// Worked example after the points are merged and sorted: 10:05 lies a quarter of the way from
// 10:04 (20) to 10:08 (30), giving 22.5. 10:14 lies halfway from 10:08 (30) to 10:20 (40), giving
// 35. The file b's 09:00 point still counts towards the five track points.
void TestGeotag::interleavedFilesMergeByTime()
{
    // Two loggers' files, each out of order; the frame lies between a point
    // of each file, which are closer to it than any point of one file alone.
    const QString a = Gpx(QStringLiteral("a.gpx"), GpxDocument({{{QStringLiteral("2024-06-01T10:20:00Z"), 40, 40},
                                                                  {QStringLiteral("2024-06-01T10:00:00Z"), 10, 10}}}));
    const QString b = Gpx(QStringLiteral("b.gpx"), GpxDocument({{{QStringLiteral("2024-06-01T10:04:00Z"), 20, 20}},
                                                                 {{QStringLiteral("2024-06-01T10:08:00Z"), 30, 30}},
                                                                 {{QStringLiteral("2024-06-01T09:00:00Z"), 0, 0}}}));
    FilmWithFrames({QStringLiteral("2024-06-01 10:05:00.000"), QStringLiteral("2024-06-01 10:14:00.000")});
    const TGeotagPlan plan = Plan({a, b});
    QCOMPARE(plan.TrackPoints, qint64(5));
    QCOMPARE(plan.Frames[0].Match.Outcome, TGeotagOutcome::Interpolated);
    QCOMPARE(plan.Frames[0].Match.Latitude, 22.5);
    QCOMPARE(plan.Frames[1].Match.Latitude, 35.0);
}

// Frame 1 has no date. Frames 2 and 3 share a time, but frame 3 is excluded with sync=0, so the
// summary counts only two included frames.
void TestGeotag::framesWithoutDateOrExcludedGetNothing()
{
    FilmWithFrames({QString(), QStringLiteral("2024-06-01 10:05:00.000"), QStringLiteral("2024-06-01 10:05:00.000")});
    QSqlQuery(Db()).exec(QStringLiteral("UPDATE frames SET sync=0 WHERE frame_number=3"));
    const TGeotagPlan plan = Plan({Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}))});
    QCOMPARE(plan.Frames[0].Match.Outcome, TGeotagOutcome::NoDate);
    QVERIFY(!plan.Frames[0].Writes());
    QVERIFY(plan.Frames[1].Writes());
    QVERIFY(!plan.Frames[2].Writes());
    QCOMPARE(halvex::GeotagSummaryText(plan), QStringLiteral("1 of 2 included frames get a position; 1 without date."));

}

// A body without a clock (an N90s, an F100, an F5 at the lower recording
// levels) dates its frames by the download: no position, and the summary
// says why, until the user types the time.
void TestGeotag::downloadTimeIsNoCaptureTime()
{
    // Frames dated by the download get DownloadTime. The plan positions none of them and writing
    // changes nothing.
    FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("4"), 100,
                       QStringLiteral("2024-06-01 10:05:00.000"));
    for (int number = 1; number <= 2; ++number)
        InsertFrame(Db(), FFilm, number,
                    {{QStringLiteral("frame_date"), QStringLiteral("2024-06-01 10:05:00.000")},
                     {QStringLiteral("date_origin"), QStringLiteral("download")}});
    const QString track = Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}));
    TGeotagPlan plan = Plan({track});
    QCOMPARE(plan.Frames[0].Match.Outcome, TGeotagOutcome::DownloadTime);
    QCOMPARE(plan.Positioned(), 0);
    QCOMPARE(halvex::GeotagFrameText(plan.Frames[0]), QStringLiteral("download time only"));
    QVERIFY2(halvex::GeotagSummaryText(plan).contains(QLatin1String("2 dated only by the download")),
             qPrintable(halvex::GeotagSummaryText(plan)));
    QCOMPARE(halvex::WriteFilmGeotag(Db(), plan), 0);

    // "Timestamp All" types the time into every frame of the roll.
    halvex::SaveFrameMetadata(Db(), {{QStringLiteral("frame_date"), QStringLiteral("2024-06-01 10:05:00.000")}}, 0,
                              FFilm);
    plan = Plan({track});
    QCOMPARE(plan.Positioned(), 2);
    QCOMPARE(halvex::WriteFilmGeotag(Db(), plan), 2);
    QCOMPARE(Positions(Db(), FFilm), (QList<double>{50.05, 8.1, 50.05, 8.1}));
}

// The track's elevation is stored with the position, interpolated like it;
// a track without elevations leaves the altitude empty.
void TestGeotag::altitudeFromTheTrack()
{
    // Worked example: 10:05 is 5/8 of the way from 10:00 (elevation 400) to 10:08 (elevation -80),
    // so 400 - 480 * 5/8 = 100.
    FilmWithFrames({QStringLiteral("2024-06-01 10:05:00.000")});
    const QString withEle = Gpx(QStringLiteral("ele.gpx"), QByteArray(
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
        "<trkpt lat=\"50\" lon=\"8\"><ele>400.0</ele><time>2024-06-01T10:00:00Z</time></trkpt>"
        "<trkpt lat=\"51\" lon=\"8\"><time>2024-06-01T10:08:00Z</time><ele>-80</ele></trkpt>"
        "<trkpt lat=\"52\" lon=\"8\"><time>2024-06-01T10:10:00Z</time></trkpt>"
        "</trkseg></trk></gpx>"));
    TGeotagPlan plan = Plan({withEle});
    QCOMPARE(plan.Frames[0].Match.Outcome, TGeotagOutcome::Interpolated);
    QVERIFY(plan.Frames[0].Match.Altitude);
    QCOMPARE(*plan.Frames[0].Match.Altitude, 400.0 - 480.0 * 5 / 8);
    QCOMPARE(halvex::WriteFilmGeotag(Db(), plan), 1);
    QSqlQuery q(Db());
    QVERIFY(q.exec(QStringLiteral("SELECT altitude FROM frames WHERE film_id=%1").arg(FFilm)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 100.0);

    // Between a point with and one without elevation: none.
    FilmWithFrames({QStringLiteral("2024-06-01 10:09:00.000")});
    plan = Plan({withEle});
    QCOMPARE(plan.Frames[0].Match.Outcome, TGeotagOutcome::Interpolated);
    QVERIFY(!plan.Frames[0].Match.Altitude);
}

void TestGeotag::writesOneFilmAndRequiresEmbedding()
{
    // Two films with the same name, both marked as embedded by sync_date. The second call leaves
    // FFilm on the second film, and only that film is planned and written.
    const qint64 other = FilmWithFrames({QStringLiteral("2024-06-01 10:05:00.000")},
                                        {{QStringLiteral("sync_date"), QStringLiteral("2024-06-03 10:00:00.000")}});
    FilmWithFrames({QStringLiteral("2024-06-01 10:05:00.000"), QStringLiteral("2024-06-01 11:00:00.000")},
                   {{QStringLiteral("sync_date"), QStringLiteral("2024-06-03 10:00:00.000")}});
    const TGeotagPlan plan = Plan({Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}))});
    // Only the 10:05 frame is written. The 11:00 frame falls in the track's long gap and stays
    // NULL, which Positions reports as NaN.
    QCOMPARE(halvex::WriteFilmGeotag(Db(), plan), 1);
    const QList<double> written = Positions(Db(), FFilm);
    QCOMPARE(written.mid(0, 2), (QList<double>{50.05, 8.1}));
    QVERIFY(qIsNaN(written[2]) && qIsNaN(written[3]));
    // Writing a position clears the film's sync_date.
    QVERIFY(SyncDateIsNull(Db(), FFilm));
    // Another film keeps its frames and its embedded state.
    QVERIFY(qIsNaN(Positions(Db(), other)[0]));
    QVERIFY(!SyncDateIsNull(Db(), other));

    // Nothing matched: nothing written, the film stays embedded.
    const qint64 unmatched = FilmWithFrames({QStringLiteral("2023-01-01 10:00:00.000")},
                                            {{QStringLiteral("sync_date"), QStringLiteral("2024-06-03 10:00:00.000")}});
    QCOMPARE(halvex::WriteFilmGeotag(Db(), Plan({Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}))})), 0);
    QVERIFY(!SyncDateIsNull(Db(), unmatched));
}

void TestGeotag::existingPositionKeptOrReplaced()
{
    // Both frames at 10:05. Frame 1 is given a position beforehand, so without Replace the plan
    // keeps it and writes only frame 2.
    FilmWithFrames({QStringLiteral("2024-06-01 10:05:00.000"), QStringLiteral("2024-06-01 10:05:00.000")});
    // The light meter's position of frame 1.
    QSqlQuery(Db()).exec(QStringLiteral("UPDATE frames SET latitude=1.5,longitude=2.5 WHERE frame_number=1"));
    const QString track = Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}));
    TGeotagPlan plan = Plan({track});
    QVERIFY(plan.Frames[0].Kept);
    QCOMPARE(halvex::WriteFilmGeotag(Db(), plan), 1);
    QCOMPARE(Positions(Db(), FFilm), (QList<double>{1.5, 2.5, 50.05, 8.1}));
    QCOMPARE(halvex::GeotagSummaryText(plan),
             QStringLiteral("1 of 2 included frames get a position; 1 keeps its position."));

    // With Replace, the existing position of frame 1 is overwritten too.
    TGeotagOptions replace = utcOptions();
    replace.Replace = true;
    plan = Plan({track}, replace);
    QCOMPARE(halvex::WriteFilmGeotag(Db(), plan), 2);
    QCOMPARE(Positions(Db(), FFilm), (QList<double>{50.05, 8.1, 50.05, 8.1}));
}

void TestGeotag::unreadableInputRaises()
{
    FilmWithFrames({QStringLiteral("2024-06-01 10:05:00.000")});
    const QString good = Gpx(QStringLiteral("good.gpx"), GpxDocument({kTrack}));
    const QString other = Gpx(QStringLiteral("route.xml"), QByteArray("<?xml version=\"1.0\"?><route/>"));
    // One unreadable file among good ones is enough to make the whole plan throw, while an unknown
    // film id throws the geotag error.
    QVERIFY_THROWS_EXCEPTION(EGpxError, Plan({good, other}));
    QVERIFY_THROWS_EXCEPTION(EGeotagError, halvex::PlanFilmGeotag(Db(), FFilm + 100, {good}, utcOptions()));
}

void TestGeotag::rollTimeZoneUnlessOneIsGiven()
{
    // The film's time zone is +02:00. Default options carry no zone, so 12:05 local time is read
    // as 10:05 UTC, which gives 50.05. Passing UTC makes 12:05 the last track point, at 51.1.
    FilmWithFrames({QStringLiteral("2024-06-01 12:05:00.000")}, {{QStringLiteral("time_zone"), QStringLiteral("+02:00")}});
    const QString track = Gpx(QStringLiteral("t.gpx"), GpxDocument({kTrack}));
    TGeotagPlan plan = Plan({track}, TGeotagOptions());
    QCOMPARE(plan.Frames[0].Match.Latitude, 50.05); // 10:05 on the track's clock
    plan = Plan({track}); // UTC given
    QCOMPARE(plan.Frames[0].Match.Latitude, 51.1);
}

QTEST_GUILESS_MAIN(TestGeotag)
#include "tst_geotag.moc"
