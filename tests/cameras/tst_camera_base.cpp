/*
 * Exercises TCameraBase through TCamera_Test, whose Films list scripts what a download yields and
 * whose hook members let tests step into the run. The first tests cover standalone helpers; the
 * rest run DownloadFilmData against a fresh TTestFilmDB per test. Those pin down the storage
 * rules: each film is written together with its frames in its own transaction, a failing or
 * abandoned film leaves no rows while earlier films stay, duplicates go through
 * OnFilmAlreadyExists, and hooks run before or after each commit.
 */
#include "cameras/test_cameras.h"

#include "common/sql_text.h"

#include <QtTest>

class TestCameraBase : public QObject {
    Q_OBJECT
private slots:
    void lastErrorMessageIsReportedOnce();
    void checkedPortWithoutPortRaises();
    void bcdConversions();
    void gpsToDms_data();
    void gpsToDms();
    void setPathToFilmStorage();
    void frameGridColumnsFrameDriverColumns();
    void readNonEmptyLine();
    void frameStatementBuilders();

    void findFilmByBodyNumber();
    void storesNewFilmsWithFrames();
    void duplicateIsSkippedButCounted();
    void overwriteReplacesOldFilmAndItsFrames();
    void overwriteWithoutCascadeLeavesNoOrphanFrames();
    void failingInsertLeavesNoTrace();
    void failedReplacementKeepsOldFilm();
    void abandonedFilmIsRolledBackAndLoopContinues();
    void zeroFilmIdRaises();
    void beforeCommitWritesInsideTheFilmsTransaction();
    void errorAfterCommitKeepsTheFilmCounted();
    void cancelStopsBeforeTheNextFilm();
    void deleteFilmFromDB();
};

void TestCameraBase::lastErrorMessageIsReportedOnce()
{
    TCamera_Test camera;
    QCOMPARE(camera.TakeLastErrorMessage(), QString());
    camera.SetLastError(QStringLiteral("No answer"));
    // Take returns the message and clears it, so the next call gets a null string.
    QCOMPARE(camera.TakeLastErrorMessage(), QStringLiteral("No answer"));
    QCOMPARE(camera.TakeLastErrorMessage(), QString());
}

void TestCameraBase::checkedPortWithoutPortRaises()
{
    TCamera_Test camera;
    try {
        // A camera built without a port has none to check, so CheckedPort throws ECameraBase
        // instead of returning.
        camera.CheckedPort();
        QFAIL("no exception");
    } catch (const ECameraBase &e) {
        QCOMPARE(e.message(), QStringLiteral("Port not initialized!"));
    }
}

void TestCameraBase::bcdConversions()
{
    QCOMPARE(TCamera_Test::ByteToBCD(0), uint8_t(0x00));
    // Packed BCD puts the tens digit in the high nibble: 23 becomes 0x23; both directions are
    // checked only within 0 to 99.
    QCOMPARE(TCamera_Test::ByteToBCD(23), uint8_t(0x23));
    QCOMPARE(TCamera_Test::ByteToBCD(99), uint8_t(0x99));
    QCOMPARE(TCamera_Test::BCDToByte(0x23), uint8_t(23));
    QCOMPARE(TCamera_Test::BCDToByte(0x99), uint8_t(99));
}

void TestCameraBase::gpsToDms_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("latText");
    QTest::addColumn<QString>("lonText");
    // Paris: 0.858222 degrees is 51.49 minutes, and 0.49332 minutes is 29.6 seconds, giving 48 51
    // 29.6N; degrees are padded to two digits, as 02 for the longitude. Zero counts as south and
    // west.
    QTest::newRow("paris") << 48.858222 << 2.2945 << true << "48 51 29.6N" << "02 17 40.2E";
    QTest::newRow("origin is south-west") << 0.0 << 0.0 << true << "00 00 0.0S" << "00 00 0.0W";
    QTest::newRow("southern, western") << -33.8568 << -151.2153 << true << "33 51 24.5S" << "151 12 55.1W";
    QTest::newRow("latitude 200") << 200.0 << 10.0 << false << "" << "";
    // Latitude is converted before longitude is checked, so an out-of-range longitude fails the
    // call yet leaves the latitude text filled; a bad latitude leaves both empty.
    QTest::newRow("longitude beyond 180") << 10.0 << -180.5 << false << "10 00 0.0N" << "";
}

void TestCameraBase::gpsToDms()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, ok);
    QString latText, lonText;
    QCOMPARE(TCameraBase::GPSLatLonToDMS(lat, lon, latText, lonText), ok);
    QTEST(latText, "latText");
    QTEST(lonText, "lonText");
}

void TestCameraBase::setPathToFilmStorage()
{
    TCamera_Test camera;
    // Which roots TCamera_Test accepts is its own rule; an accepted root gets DCIM appended, and a
    // rejected one leaves the previous path in place.
    QVERIFY(!camera.SetPathToFilmStorage(QStringLiteral("/media/usb")));
    QCOMPARE(camera.FilmDataPath(), QString());
    QVERIFY(camera.SetPathToFilmStorage(QStringLiteral("/media/card")));
    QCOMPARE(camera.FilmDataPath(), QStringLiteral("/media/card/DCIM"));
    QVERIFY(!camera.SetPathToFilmStorage(QStringLiteral("/other")));
    QCOMPARE(camera.FilmDataPath(), QStringLiteral("/media/card/DCIM"));
}

void TestCameraBase::frameGridColumnsFrameDriverColumns()
{
    TCamera_Test camera;
    QList<TFrameGridColumn> columns{{QStringLiteral("Shutter"), QStringLiteral("shutter_speed_text"), 60}};
    // The driver's own columns stay in the middle: a frame-number column is put first and the
    // Include flag column last, so one driver column yields three.
    camera.ProcessFrameGridColumns(columns);
    QCOMPARE(columns.size(), 3);
    QCOMPARE(columns.first(), (TFrameGridColumn{QStringLiteral("#"), QStringLiteral("frame_number"), 28}));
    QCOMPARE(columns.at(1).Field, QStringLiteral("shutter_speed_text"));
    QCOMPARE(columns.last(), (TFrameGridColumn{QStringLiteral("Include"), QStringLiteral("sync"), 55,
                                               TColumnFormat::IncludeFlag}));
}

void TestCameraBase::readNonEmptyLine()
{
    QString text = QStringLiteral("\n   \n  first line  \n\t\nsecond\n\n");
    QTextStream reader(&text);
    // Blank and whitespace-only lines are skipped and the found line is trimmed; at end of stream
    // the result is a null string.
    QCOMPARE(TCamera_Test::ReadNonEmptyLine(reader), QStringLiteral("first line"));
    QCOMPARE(TCamera_Test::ReadNonEmptyLine(reader), QStringLiteral("second"));
    QCOMPARE(TCamera_Test::ReadNonEmptyLine(reader), QString());
}

void TestCameraBase::frameStatementBuilders()
{
    // Each field becomes a placeholder of its upper-cased name, so lens binds :LENS; the update
    // text ends before any WHERE clause.
    QCOMPARE(halvex::BuildFrameInsertSQL({QStringLiteral("film_id"), QStringLiteral("lens")}),
             QStringLiteral("INSERT INTO frames (\nfilm_id,lens\n) values(\n:FILM_ID,:LENS\n) "));
    QCOMPARE(halvex::BuildFrameUpdateSQL({QStringLiteral("lens"), QStringLiteral("ev_diff")}),
             QStringLiteral("UPDATE frames SET \nlens=:LENS\n,\nev_diff=:EV_DIFF\n "));
}

void TestCameraBase::findFilmByBodyNumber()
{
    TTestFilmDB db;
    QVERIFY(db.isOpen());
    // Films 7 and 8 share tag and film number and differ only in body number; film 9 has the same
    // numbers under another tag.
    QVERIFY(db.exec(QStringLiteral(
        "INSERT INTO films (id,camera_type_tag,camera_name,camera_number,film_number,frame_count,download_date,sync_date)"
        " VALUES (7,'TST','Test Camera','111','12',36,'2024-01-02 03:04:05.006',NULL),"
        "        (8,'TST','Test Camera','222','12',24,'2024-02-03 04:05:06.000','2024-02-04 10:00:00.000'),"
        "        (9,'OTHER','Other','222','12',1,NULL,NULL)")));
    TCamera_Test camera;
    camera.SetFilmDB(db.db());

    TFilmInfo info;
    // With body number 222 the match is film 8, and its dates are parsed from the stored text,
    // milliseconds included.
    QVERIFY(camera.FindFilm(QStringLiteral("TST"), QStringLiteral("222"), QStringLiteral("12"), info));
    QCOMPARE(info.FilmID, 8);
    QCOMPARE(info.CameraName, QStringLiteral("Test Camera"));
    QCOMPARE(info.CameraNumber, QStringLiteral("222"));
    QCOMPARE(info.FrameCount, 24);
    QCOMPARE(info.DownloadDate, QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
    QCOMPARE(info.SyncDate, QDateTime(QDate(2024, 2, 4), QTime(10, 0)));

    // With no body number the lookup still matches on tag and film number and returns film 7; its
    // NULL sync_date becomes an invalid QDateTime.
    QVERIFY(camera.FindFilm(QStringLiteral("TST"), QString(), QStringLiteral("12"), info));
    QCOMPARE(info.FilmID, 7);
    QVERIFY(!info.SyncDate.isValid());

    // A failed lookup resets info, so FilmID is 0 and the name empty rather than left from the
    // previous match.
    QVERIFY(!camera.FindFilm(QStringLiteral("TST"), QStringLiteral("333"), QStringLiteral("12"), info));
    QCOMPARE(info.FilmID, 0);
    QVERIFY(info.CameraName.isEmpty());
    QVERIFY(!camera.FindFilm(QStringLiteral("TST"), QString(), QStringLiteral("13"), info));
}

void TestCameraBase::storesNewFilmsWithFrames()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    // Each entry gives film number, body number and frame count; an empty body number is stored as
    // NULL, and 42 as given.
    camera.Films = {{QStringLiteral("5"), QString(), 3}, {QStringLiteral("6"), QStringLiteral("42"), 1}};
    QList<int> added;
    camera.AfterAddFilm = [&](int id) { added << id; };

    // Counts start at -1 to show DownloadFilmData sets them rather than adding to them.
    int downloaded = -1, accepted = -1;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 2);
    QCOMPARE(accepted, 2);
    QCOMPARE(added.size(), 2);

    const int id = added.first();
    QSqlQuery film(db.db());
    QVERIFY(film.exec(QStringLiteral("SELECT camera_type_tag,camera_name,camera_short_name,camera_number,"
                                     "frame_count,iso,download_date,raw_data FROM films WHERE id=%1").arg(id)));
    QVERIFY(film.next());
    // The remaining film fields are the test camera's own values; frames are numbered from 1 in
    // insertion order.
    QCOMPARE(film.value(0).toString(), QStringLiteral("TST"));
    QCOMPARE(film.value(1).toString(), QStringLiteral("Test Camera"));
    QCOMPARE(film.value(2).toString(), QStringLiteral("Tst"));
    QVERIFY(film.value(3).isNull());
    QCOMPARE(film.value(4).toInt(), 3);
    QCOMPARE(film.value(5).toInt(), 400);
    QCOMPARE(film.value(6).toString(), QStringLiteral("2024-03-05 14:07:09.120"));
    QCOMPARE(film.value(7).toByteArray(), QByteArray("\x01\x00\xff", 3));
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(frame_number) FROM "
                                      "(SELECT frame_number FROM frames WHERE film_id=%1 ORDER BY id)").arg(id))
                 .toString(),
             QStringLiteral("1,2,3"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT camera_number FROM films WHERE id=%1").arg(added.last())).toString(),
             QStringLiteral("42"));
}

void TestCameraBase::duplicateIsSkippedButCounted()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    // Entries given only a film number get two frames each, as the 5/2 answers below show.
    camera.Films = {{QStringLiteral("5")}, {QStringLiteral("6")}};
    int downloaded = 0, accepted = 0;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));

    // No handler: duplicates are skipped, still counted as found.
    camera.Films.append({QStringLiteral("7")});
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    // The counts are per call: three films found, one new one stored, the other two matched by tag
    // and film number and skipped.
    QCOMPARE(downloaded, 3);
    QCOMPARE(accepted, 1);

    // A handler that declines: skipped as well; it sees the stored film.
    QStringList asked;
    // The handler receives allow already false and sees the stored film's frame count; leaving it
    // false skips the film.
    camera.OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &allow) {
        asked << info.FilmNumber + QLatin1Char('/') + QString::number(info.FrameCount);
        QVERIFY(!allow);
    };
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 3);
    QCOMPARE(accepted, 0);
    QCOMPARE(asked, (QStringList{"5/2", "6/2", "7/2"}));
    QCOMPARE(db.count(QStringLiteral("films")), 3);
    QCOMPARE(db.count(QStringLiteral("frames")), 6);
}

void TestCameraBase::overwriteReplacesOldFilmAndItsFrames()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    camera.Films = {{QStringLiteral("5"), QString(), 3}};
    int downloaded = 0, accepted = 0;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));

    camera.Films = {{QStringLiteral("5"), QString(), 2}};
    // Setting allow replaces the stored film: its three old frames go and the two new ones are
    // written.
    camera.OnFilmAlreadyExists = [](const TFilmInfo &, bool &allow) { allow = true; };
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 1);
    // SQLite may hand out the old id again: what matters is that none of
    // the old film's three frames shows under the new one.
    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT frame_count FROM films")).toInt(), 2);
    QCOMPARE(db.count(QStringLiteral("frames")), 2);
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("film_id NOT IN (SELECT id FROM films)")), 0);
}

void TestCameraBase::overwriteWithoutCascadeLeavesNoOrphanFrames()
{
    // A library from an older template: frames.film_id without ON DELETE CASCADE.
    TTestFilmDB db;
    // The frames table is rebuilt from its own CREATE text with the cascade clause cut out, so
    // deleting a film no longer removes its frames by itself.
    const QString frameTable = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='frames'")).toString();
    QVERIFY(frameTable.contains(QStringLiteral("ON DELETE CASCADE")));
    QVERIFY(db.exec(QStringLiteral("DROP TABLE frames")));
    QVERIFY(db.exec(QString(frameTable).remove(QStringLiteral("ON DELETE CASCADE"))));

    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    camera.Films = {{QStringLiteral("5"), QString(), 3}, {QStringLiteral("6"), QString(), 1}};
    int downloaded = 0, accepted = 0;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));

    camera.Films = {{QStringLiteral("5"), QString(), 2}};
    camera.OnFilmAlreadyExists = [](const TFilmInfo &, bool &allow) { allow = true; };
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 1);
    // Film 5's three frames are removed by the replacement even without the cascade, leaving film
    // 6's one frame plus the new two: 3.
    QCOMPARE(db.count(QStringLiteral("films")), 2);
    QCOMPARE(db.count(QStringLiteral("frames")), 3);
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("film_id NOT IN (SELECT id FROM films)")), 0);
}

void TestCameraBase::failingInsertLeavesNoTrace()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    // Film 2 is scripted to fail while being stored: film 1 is already committed, film 2 leaves
    // neither row nor frames, and the error ends the run, so film 3 is not stored.
    camera.Films = {{QStringLiteral("1")}, {QStringLiteral("2"), QString(), 3, false, true}, {QStringLiteral("3")}};
    int added = 0;
    camera.AfterAddFilm = [&](int) { ++added; };
    int downloaded = 0, accepted = 0;
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(added, 1);
    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.count(QStringLiteral("films"), QStringLiteral("film_number='2'")), 0);
    QCOMPARE(db.count(QStringLiteral("frames")), 2);

    // The connection is usable afterwards: no transaction was left open.
    camera.Films = {{QStringLiteral("3")}};
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    // Film 3 was not stored by the failed run, so it is new here and accepted.
    QCOMPARE(accepted, 1);
}

void TestCameraBase::failedReplacementKeepsOldFilm()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    camera.Films = {{QStringLiteral("5"), QString(), 3}};
    int downloaded = 0, accepted = 0;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));

    camera.OnFilmAlreadyExists = [](const TFilmInfo &, bool &allow) { allow = true; };
    // A replacement that fails leaves the old film, because its removal is undone with the failed
    // insert; the abandoned replacement next does the same without an error.
    camera.Films = {{QStringLiteral("5"), QString(), 3, false, true}};
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, camera.DownloadFilmData(downloaded, accepted));
    camera.Films = {{QStringLiteral("5"), QString(), 2, true}};
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 0);

    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT frame_count FROM films")).toInt(), 3);
    QCOMPARE(db.count(QStringLiteral("frames")), 3);
}

void TestCameraBase::abandonedFilmIsRolledBackAndLoopContinues()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    // Film 1 is abandoned mid-download: it counts as found but not accepted, its rows are rolled
    // back, and the loop moves on to film 2, whose two frames are the only ones left.
    camera.Films = {{QStringLiteral("1"), QString(), 2, true}, {QStringLiteral("2")}};
    int downloaded = 0, accepted = 0;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 2);
    QCOMPARE(accepted, 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(film_number) FROM films")).toString(), QStringLiteral("2"));
    QCOMPARE(db.count(QStringLiteral("frames")), 2);
}

void TestCameraBase::zeroFilmIdRaises()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    // A film whose insert yields id 0 raises the error below and stores nothing, not even partial
    // frames.
    camera.Films = {{QStringLiteral("1"), QString(), 2, false, false, true}};
    int downloaded = 0, accepted = 0;
    try {
        camera.DownloadFilmData(downloaded, accepted);
        QFAIL("no exception");
    } catch (const EFilmDBError &e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot create film record in the camera database"));
    }
    QCOMPARE(db.count(QStringLiteral("films")), 0);
    QCOMPARE(db.count(QStringLiteral("frames")), 0);
}

void TestCameraBase::beforeCommitWritesInsideTheFilmsTransaction()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    camera.Films = {{QStringLiteral("1"), QStringLiteral("42")}, {QStringLiteral("2")}};
    // What the hook writes is committed with the film; when it fails, the
    // film is not stored at all.
    camera.BeforeCommitFilm = [&db](const QSqlDatabase &DB, int FilmID) {
        // The hook gets the download's own connection, which is why its update joins the film's
        // transaction.
        QVERIFY(DB.connectionName() == db.db().connectionName());
        QSqlQuery query(DB);
        query.exec(QStringLiteral("SELECT camera_number FROM films WHERE id=%1").arg(FilmID));
        // Film 2 has no body number, so the hook throws for it; that film is rolled back while
        // film 1 and its updated frames stay.
        if (!query.next() || query.value(0).isNull())
            throw EFilmDBError(QStringLiteral("no body number"));
        query.exec(QStringLiteral("UPDATE frames SET exif_keywords='body' WHERE film_id=%1").arg(FilmID));
    };
    int downloaded = 0, accepted = 0;
    QVERIFY_THROWS_EXCEPTION(EFilmDBError, camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("exif_keywords='body'")), 2);
    QCOMPARE(db.count(QStringLiteral("films"), QStringLiteral("film_number='2'")), 0);
    QCOMPARE(camera.FilmsCommitted(), 1);
}

void TestCameraBase::errorAfterCommitKeepsTheFilmCounted()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    camera.Films = {{QStringLiteral("1")}, {QStringLiteral("2")}};
    // AfterAddFilm runs after the commit: its error neither undoes the film nor stops the run, and
    // each such message is kept.
    camera.AfterAddFilm = [](int) { throw EFilmDBError(QStringLiteral("database or disk is full")); };
    int downloaded = 0, accepted = 0;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 2);
    QCOMPARE(db.count(QStringLiteral("films")), 2);
    // The kept messages are joined with a blank line, CR LF twice, into one text.
    QCOMPARE(camera.TakeLastErrorMessage(),
             QStringLiteral("Film 1 was stored, but an error followed: database or disk is full\r\n\r\n"
                            "Film 2 was stored, but an error followed: database or disk is full"));
}

void TestCameraBase::cancelStopsBeforeTheNextFilm()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    camera.Films = {{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("3")}};
    bool cancel = false;
    // The cancel check runs before each film; film 1's AfterAddFilm sets it, so the run throws
    // EImportCancelled before film 2.
    camera.CancelRequested = [&cancel] { return cancel; };
    camera.AfterAddFilm = [&cancel](int) { cancel = true; };
    int downloaded = 0, accepted = 0;
    QVERIFY_THROWS_EXCEPTION(EImportCancelled, camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(camera.FilmsCommitted(), 1);
    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.count(QStringLiteral("frames")), 2);
    // No transaction was left open.
    cancel = false;
    camera.AfterAddFilm = nullptr;
    // Film 1 is now a duplicate with no handler and is skipped, so only films 2 and 3 are
    // accepted.
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 2);
}

void TestCameraBase::deleteFilmFromDB()
{
    TTestFilmDB db;
    TCamera_Test camera;
    camera.SetFilmDB(db.db());
    camera.Films = {{QStringLiteral("1")}};
    int downloaded = 0, accepted = 0;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    const int id = db.scalar(QStringLiteral("SELECT id FROM films")).toInt();
    // Deleting an id that is not stored reports false; deleting a stored film also removes its
    // frames.
    QVERIFY(!camera.DeleteFilmFromDB(id + 1));
    QVERIFY(camera.DeleteFilmFromDB(id));
    QCOMPARE(db.count(QStringLiteral("frames")), 0);
}

QTEST_GUILESS_MAIN(TestCameraBase)
#include "tst_camera_base.moc"
