// `halvex-cli geotag`: a line per frame and a summary; positions written only
// without --dry-run, and nothing at all when an input is wrong.
#include "app/library/film_database.h"
#include "support/cli_runner.h"
#include "support/film_rows.h"
#include "support/gpx_fixtures.h"
#include "support/library_query.h"
#include "support/test_env.h"

#include <QtTest>

// Each test gets a library with one film of three frames and a two-point GPX track, runs geotag
// through runCli, and reads positions and the film's sync date back from the library file.
class TestGeotagCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dryRunThenWrite();
    void wrongInputWritesNothing_data();
    void wrongInputWritesNothing();
    void noMatchFailsAndWritesNothing_data();
    void noMatchFailsAndWritesNothing();

private:
    QStringList Positions() const;
    // Reads go through this path rather than a held connection; no connection stays open after
    // init.
    QString Db() const { return FData->path() + QStringLiteral("/filmdata.db"); }

    std::unique_ptr<TestDataDir> FData;
    qint64 FFilm = 0;
    QString FTrack;
};

void TestGeotagCli::init()
{
    FData = std::make_unique<TestDataDir>();
    // The connection lives only while the film and frames are inserted.
    TScopedDbConnection connection(halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("cli"))));
    // The film starts with a sync date, so the tests can see that a write clears it and a failed
    // run keeps it.
    FFilm = InsertFilm(connection.db(), QStringLiteral("F6"), QStringLiteral("F6"), QVariant(), QStringLiteral("4"), 200,
                       QStringLiteral("2024-06-02 10:00:00.000"),
                       {{QStringLiteral("sync_date"), QStringLiteral("2024-06-03 10:00:00.000")}});
    // Berlin summer time: 12:05 on the camera is 10:05 UTC.
    InsertFrame(connection.db(), FFilm, 1, {{QStringLiteral("frame_date"), QStringLiteral("2024-06-01 12:05:00.000")}});
    // Frame 2 has no date and is listed as getting no position.
    InsertFrame(connection.db(), FFilm, 2);
    // Frame 3 already has a position of 1.5, 2.5, which it keeps unless --replace is given.
    InsertFrame(connection.db(), FFilm, 3,
                {{QStringLiteral("frame_date"), QStringLiteral("2024-06-01 12:10:00.000")},
                 {QStringLiteral("latitude"), 1.5},
                 {QStringLiteral("longitude"), 2.5}});
    FTrack = FData->root() + QStringLiteral("/day.gpx");
    // Two track points: 50.0, 8.0 at 10:00 UTC and 50.1, 8.2 at 10:10 UTC.
    QVERIFY(WriteTestFile(FTrack, GpxDocument({{{QStringLiteral("2024-06-01T10:00:00Z"), 50.0, 8.0},
                                                {QStringLiteral("2024-06-01T10:10:00Z"), 50.1, 8.2}}})));
}

void TestGeotagCli::cleanup()
{
    FData.reset();
}

QStringList TestGeotagCli::Positions() const
{
    // One entry per frame, rounded to six places; concatenation with a NULL coordinate gives NULL,
    // which ifnull turns into "none".
    return libraryColumn(Db(), QStringLiteral("SELECT ifnull(round(latitude,6) || ' ' || round(longitude,6), 'none') "
                                              "FROM frames ORDER BY frame_number"));
}

void TestGeotagCli::dryRunThenWrite()
{
    const QString id = QString::number(FFilm);
    // 12:05 in Berlin summer time is 10:05 UTC, halfway along the track: (50.0+50.1)/2 = 50.05 and
    // (8.0+8.2)/2 = 8.1.
    const TCliRun dry = runCli({QStringLiteral("geotag"), id, FTrack, QStringLiteral("--tz"),
                                QStringLiteral("Europe/Berlin"), QStringLiteral("--dry-run")});
    QVERIFY2(dry.Code == 0, qPrintable(dry.Out + dry.Err));
    // Frame 3 at 12:10 lands on the last point but keeps its position, because --replace is not
    // given.
    QCOMPARE(dry.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("Frame 1: 50.050000, 8.100000 (interpolated)"),
                          QStringLiteral("Frame 2: no position: no date"),
                          QStringLiteral("Frame 3: keeps its position"),
                          QStringLiteral("1 of 3 included frames get a position; 1 keeps its position, 1 without date."),
                          QStringLiteral("Dry run: nothing written.")}));
    // The dry run stores nothing, and the film's sync date stays.
    QCOMPARE(Positions(), (QStringList{"none", "none", "1.5 2.5"}));
    QVERIFY(!libraryScalar(Db(), QStringLiteral("SELECT sync_date FROM films")).isNull());

    // The same instant given as UTC and a clock correction; the meter's
    // position replaced.
    const TCliRun write = runCli({QStringLiteral("geotag"), id, FTrack, QStringLiteral("--tz"), QStringLiteral("UTC"),
                                  QStringLiteral("--offset"), QStringLiteral("-7200"), QStringLiteral("--replace")});
    // 12:05 read as UTC with -7200 seconds is 10:05 UTC, the same as above; frame 3 at 10:10 now
    // takes 50.1, 8.2, so two positions are written.
    QVERIFY2(write.Code == 0, qPrintable(write.Out + write.Err));
    QVERIFY2(write.Out.endsWith(QStringLiteral("Positions written: 2\n")), qPrintable(write.Out));
    QCOMPARE(Positions(), (QStringList{"50.05 8.1", "none", "50.1 8.2"}));
    // Writing positions clears the film's sync date.
    QVERIFY(libraryScalar(Db(), QStringLiteral("SELECT sync_date FROM films")).isNull());
}

void TestGeotagCli::wrongInputWritesNothing_data()
{
    // FILM, TRACK, NOTGPX and BROKEN are replaced with the real id and paths in the test function.
    QTest::addColumn<QStringList>("args"); // TRACK and FILM stand for the test's
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("a second file not GPX") << QStringList{"geotag", "FILM", "TRACK", "NOTGPX"} << 1
                                           << "notes.xml is not a GPX file.";
    QTest::newRow("a second file broken") << QStringList{"geotag", "FILM", "TRACK", "BROKEN"} << 1
                                          << "broken.gpx is not a readable GPX file";
    QTest::newRow("no such film") << QStringList{"geotag", "9999", "TRACK"} << 1 << "Film 9999 is not in the library.";
    // Bad options exit 2; bad files or a missing film exit 1.
    QTest::newRow("unknown zone") << QStringList{"geotag", "FILM", "TRACK", "--tz", "Mars/Olympus"} << 2
                                  << "unknown time zone 'Mars/Olympus'";
    QTest::newRow("offset not a number") << QStringList{"geotag", "FILM", "TRACK", "--offset", "1h"} << 2
                                         << "--offset needs a number of seconds";
    QTest::newRow("no file") << QStringList{"geotag", "FILM"} << 2 << "needs a film id and at least one GPX file";
}

void TestGeotagCli::wrongInputWritesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString notGpx = FData->root() + QStringLiteral("/notes.xml");
    QVERIFY(WriteTestFile(notGpx, "<?xml version=\"1.0\"?><notes><time>2024-06-01T10:00:00Z</time></notes>"));
    const QString broken = FData->root() + QStringLiteral("/broken.gpx");
    // chopped(20) cuts off the end of a valid document, so it no longer parses as GPX.
    QVERIFY(WriteTestFile(broken, GpxDocument({{{QStringLiteral("2024-06-01T10:05:00Z"), 1, 1}}}).chopped(20)));
    args.replaceInStrings(QStringLiteral("FILM"), QString::number(FFilm));
    args.replaceInStrings(QStringLiteral("TRACK"), FTrack);
    args.replaceInStrings(QStringLiteral("NOTGPX"), notGpx);
    args.replaceInStrings(QStringLiteral("BROKEN"), broken);
    // With --replace on every row, frame 3 would lose 1.5, 2.5 if anything were written, so its
    // keeping them shows nothing was.
    args << QStringLiteral("--replace");
    const TCliRun r = runCli(args);
    QCOMPARE(r.Code, code);
    QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
    QCOMPARE(Positions(), (QStringList{"none", "none", "1.5 2.5"}));
    QVERIFY(!libraryScalar(Db(), QStringLiteral("SELECT sync_date FROM films")).isNull());
}

// The track covers 10:00 to 10:10 UTC; the frames' clocks say 12:05 and
// 12:10 (frame 3 holds the meter's position), frame 2 has no date.
void TestGeotagCli::noMatchFailsAndWritesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    // Read as UTC, the frames' 12:05 and 12:10 fall after the track ends at 10:10.
    QTest::newRow("all after the track") << QStringList{"--tz", "UTC", "--replace"}
                                         << "halvex-cli: no frame matched the track logs; nothing written\n";
    // A dry run fails in the same way and with the same exit code.
    QTest::newRow("dry run alike") << QStringList{"--tz", "UTC", "--replace", "--dry-run"}
                                   << "halvex-cli: no frame matched the track logs; nothing written\n";
    // -7800 seconds is 2h10m: frame 1 moves to 09:55, before the track, and frame 3 to 10:00, on
    // its first point, but without --replace it keeps its position.
    QTest::newRow("the one match keeps its position")
        << QStringList{"--tz", "UTC", "--offset", "-7800"}
        << "halvex-cli: no frame gets a new position; nothing written (frames that have one keep it: --replace "
           "gives them the track's)\n";
}

void TestGeotagCli::noMatchFailsAndWritesNothing()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    const TCliRun r = runCli(QStringList{QStringLiteral("geotag"), QString::number(FFilm), FTrack} + options);
    // Exit code 6, distinct from the input errors; stdout still carries the summary but no count
    // of written positions.
    QCOMPARE(r.Code, 6);
    QCOMPARE(r.Err, message);
    QVERIFY2(r.Out.contains(QStringLiteral("0 of 3 included frames get a position")), qPrintable(r.Out));
    QVERIFY(!r.Out.contains(QStringLiteral("Positions written")));
    QCOMPARE(Positions(), (QStringList{"none", "none", "1.5 2.5"}));
    QVERIFY(!libraryScalar(Db(), QStringLiteral("SELECT sync_date FROM films")).isNull());
}

QTEST_GUILESS_MAIN(TestGeotagCli)
#include "tst_geotag_cli.moc"
