// halvex-cli new-roll and frame --set: a hand-logged roll typed by a script,
// embedded into scans and read back with ExifTool; the errors of both
// commands change nothing.
#include "app/library/film_database.h"
#include "images/scan_writer_client.h"
#include "images/exif_embedder.h"
#include "images/image_fixtures.h"
#include "support/cli_runner.h"
#include "support/exiftool_reader.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

// Expected exit codes: kOk on success, kError when a well-formed request cannot be carried out (a
// frame the roll lacks, a frame recorded by its camera), and kUsage for a malformed call such as a
// bad option value or a stray argument.
enum { kOk = 0, kError = 1, kUsage = 2 };

// Turns each KEY=VALUE into its own --set option, e.g. {"aperture=8", "flash=yes"} becomes
// {"--set", "aperture=8", "--set", "flash=yes"}; an empty list adds no options at all.
QStringList SetArgs(const QStringList &Assignments)
{
    QStringList args;
    for (const QString &assignment : Assignments)
        args << QStringLiteral("--set") << assignment;
    return args;
}

} // namespace

// Each test runs the halvex-cli binary through runCli against a fresh library, then checks the
// films and frames rows directly through a connection the test holds open.
class TestCliNewRoll : public QObject {
    Q_OBJECT
private:
    // Made again in init for every test; cleanup drops it only after the connection, so the
    // library is closed before its directory goes.
    std::unique_ptr<TestDataDir> FData;
    // Valid only between init and cleanup; Db() dereferences it without a check.
    std::unique_ptr<TScopedDbConnection> FConnection;

    QSqlDatabase Db() { return FConnection->db(); }
    // First row of a query, or an empty record when the query fails or returns no row, so a caller
    // reading value(0) gets an invalid value rather than a failure.
    QSqlRecord Row(const QString &SQL)
    {
        QSqlQuery query(Db());
        if (!query.exec(SQL) || !query.next())
            return {};
        return query.record();
    }
    // A roll made by the command line; 0 on failure.
    qint64 NewRoll(const QStringList &Options)
    {
        // Prefixes the new-roll command; the new film's id is read from stdout, e.g. "17\n" is
        // trimmed to "17" and gives 17.
        const TCliRun run = runCli(QStringList{QStringLiteral("new-roll")} + Options);
        // Prints stderr so a failed roll shows why; callers only see 0 and check for a result
        // above it.
        if (run.Code != kOk)
            qWarning() << run.Err;
        return run.Code == kOk ? run.Out.trimmed().toLongLong() : 0;
    }
    // Every frames row of a film as text, to see that nothing changed.
    QString FramesDump(qint64 Film)
    {
        // Compares equal across two calls only if every column of every frame row is unchanged;
        // NULL and empty text both dump as an empty field.
        QSqlQuery query(Db());
        // The exec result is not checked; a failing query leaves the dump empty.
        query.exec(QStringLiteral("SELECT * FROM frames WHERE film_id=%1 ORDER BY frame_number").arg(Film));
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }

private slots:
    // Each test starts with an empty films table, which newRollErrorsStoreNothing relies on when
    // it counts rows.
    void init()
    {
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("cli_new_roll"))));
    }

    // Connection first, then the data directory, the reverse of init.
    void cleanup()
    {
        FConnection.reset();
        FData.reset();
    }

    // One roll goes the whole way: typed by new-roll, one frame edited, the edit listing fed back,
    // scans embedded, then the EXIF read back.
    void typedRollIsEmbeddedIntoScans()
    {
        // The embed step needs the scan writer, so without it the test cannot run.
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QSKIP("the scan writer is not built");
        // The stock is typed in lower case and no box speed is given, to see what the command
        // derives.
        const qint64 film = NewRoll({QStringLiteral("--camera"), QStringLiteral("Olympus OM-2n"),
                                     QStringLiteral("--stock"), QStringLiteral("kodak tri-x 400"),
                                     QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--lens"),
                                     QStringLiteral("Zuiko 50mm f/1.8"), QStringLiteral("--ei"), QStringLiteral("800"),
                                     QStringLiteral("--date"), QStringLiteral("2024-05-01 09:15")});
        // NewRoll gives 0 when the command fails.
        QVERIFY(film > 0);
        const QSqlRecord row = Row(QStringLiteral("SELECT * FROM films WHERE id=%1").arg(film));
        QCOMPARE(row.value(QStringLiteral("camera_type_tag")).toString(), QStringLiteral("LOGGED"));
        QCOMPARE(row.value(QStringLiteral("camera_name")).toString(), QStringLiteral("Olympus OM-2n"));
        // The stock comes back as "Kodak Tri-X 400" although "kodak tri-x 400" was typed, and the
        // process and box speed below were filled in although no option gave them.
        QCOMPARE(row.value(QStringLiteral("film_stock")).toString(), QStringLiteral("Kodak Tri-X 400"));
        QCOMPARE(row.value(QStringLiteral("film_process")).toString(), QStringLiteral("B&W"));
        QCOMPARE(row.value(QStringLiteral("box_speed")).toInt(), 400);
        // The --ei value is stored apart from the box speed; later it is also what the ISO tag
        // carries.
        QCOMPARE(row.value(QStringLiteral("exposure_index")).toInt(), 800);
        QCOMPARE(row.value(QStringLiteral("frame_count")).toInt(), 3);

        const QString id = QString::number(film);
        // Eight fields of frame 2 are set in one call; the compensation value and the note contain
        // spaces and a comma.
        TCliRun run = runCli(QStringList{QStringLiteral("frame"), id, QStringLiteral("2")}
                             + SetArgs({QStringLiteral("shutter=1/125"), QStringLiteral("aperture=8"),
                                        QStringLiteral("focal_length=50"), QStringLiteral("compensation=+1 1/3"),
                                        QStringLiteral("flash=yes"), QStringLiteral("date=2024-05-01 09:20"),
                                        QStringLiteral("note=Harbour, tripod"), QStringLiteral("lens=Zuiko 28mm f/2.8")}));
        QVERIFY2(run.Code == kOk, qPrintable(run.Err));
        // The command echoes fields as key=value lines; these lines must come back exactly as
        // typed.
        for (const char *line : {"shutter=1/125\n", "flash=yes\n", "date=2024-05-01 09:20\n", "note=Harbour, tripod\n",
                                 "lens=Zuiko 28mm f/2.8\n"})
            QVERIFY2(run.Out.contains(QLatin1String(line)), qPrintable(run.Out));
        // What a script reads back it can give again unchanged.
        QStringList shown;
        // The echoed lines become --set assignments for the round trip below.
        for (const QString &line : run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            shown << line;
        const QString before = FramesDump(film);
        // Giving the listing back must succeed and leave every frames row byte for byte as it was.
        QCOMPARE(runCli(QStringList{QStringLiteral("frame"), id, QStringLiteral("2")} + SetArgs(shown)).Code, int(kOk));
        QCOMPARE(FramesDump(film), before);

        // Three scans for the three frames; the temporary directory removes them when the test
        // ends.
        QTemporaryDir scans;
        for (int n = 1; n <= 3; ++n)
            QVERIFY(imagefixtures::WriteImage(scans.filePath(QStringLiteral("scan%1.jpg").arg(n)), QSize(24, 16)));
        // --no-backup is passed to the embed run.
        run = runCli({QStringLiteral("embed"), id, QStringLiteral("--folder"), scans.path(), QStringLiteral("--no-backup")});
        QVERIFY2(run.Code == kOk, qPrintable(run.Err));
        // Giving a stored value again leaves the film embedded; a new one asks for embedding again.
        const QString syncDate = QStringLiteral("SELECT sync_date FROM films WHERE id=%1").arg(film);
        // After embedding, the film has a sync date.
        QVERIFY(!Row(syncDate).isNull(0));
        // Frame 3 gets the lens that new-roll already gave the roll, so nothing changes and the
        // sync date stays.
        QCOMPARE(runCli({QStringLiteral("frame"), id, QStringLiteral("3"), QStringLiteral("--set"),
                         QStringLiteral("lens=Zuiko 50mm f/1.8")}).Code, int(kOk));
        QVERIFY(!Row(syncDate).isNull(0));
        // A new aperture is a real change, so the film's sync date is cleared.
        QCOMPARE(runCli({QStringLiteral("frame"), id, QStringLiteral("3"), QStringLiteral("--set"),
                         QStringLiteral("aperture=11")}).Code, int(kOk));
        QVERIFY(Row(syncDate).isNull(0));
        // The skip comes after the database checks, so those checks still run when exiftool is
        // missing.
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QSKIP("exiftool is not installed");

        // scan2.jpg is the second scan and carries frame 2's logged values.
        TExifToolTags tags = ReadTagsWithExifTool(scans.filePath(QStringLiteral("scan2.jpg")));
        QVERIFY2(tags.Error.isEmpty(), qPrintable(tags.Error));
        // The camera name "Olympus OM-2n" is split into Make "Olympus" and Model "OM-2n".
        QCOMPARE(tags.Num(QStringLiteral("IFD0:Make")), QStringLiteral("Olympus"));
        QCOMPARE(tags.Num(QStringLiteral("IFD0:Model")), QStringLiteral("OM-2n"));
        QCOMPARE(tags.Print(QStringLiteral("ExifIFD:ExposureTime")), QStringLiteral("1/125"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:FNumber")), QStringLiteral("8"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:FocalLength")), QStringLiteral("50"));
        // "+1 1/3" is one and a third stops: 1 + 1/3 = 4/3, printed as "+4/3".
        QCOMPARE(tags.Print(QStringLiteral("ExifIFD:ExposureCompensation")), QStringLiteral("+4/3"));
        // Bit 0 of the EXIF Flash value means the flash fired.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:Flash")).toInt() & 1, 1);
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:DateTimeOriginal")), QStringLiteral("2024:05:01 09:20:00"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:LensModel")), QStringLiteral("Zuiko 28mm f/2.8"));
        QCOMPARE(tags.Num(QStringLiteral("IFD0:ImageDescription")), QStringLiteral("Harbour, tripod"));
        // ISO follows the exposure index, 800, not the box speed, 400.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:ISO")), QStringLiteral("800"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-AnalogExif:Film")), QStringLiteral("Kodak Tri-X 400"));

        // Frame 1: the roll's lens and first date, nothing else logged.
        tags = ReadTagsWithExifTool(scans.filePath(QStringLiteral("scan1.jpg")));
        // Frame 1 was never edited, so it takes the roll's --date 09:15 and its 50mm lens, while
        // the frame 2 edit used the 28mm lens.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:DateTimeOriginal")), QStringLiteral("2024:05:01 09:15:00"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:LensModel")), QStringLiteral("Zuiko 50mm f/1.8"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:ExposureTime")), QStringLiteral("<none>"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:FNumber")), QStringLiteral("<none>"));
    }

    // Each row gives new-roll options and a fragment that stderr must contain, matched without
    // regard to case.
    void newRollErrorsStoreNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("no camera") << QStringList{QStringLiteral("--frames"), QStringLiteral("12")}
                                   << QStringLiteral("--camera");
        // The frame count must lie from 1 to 100; the message names the rejected 0.
        QTest::newRow("frames 0") << QStringList{QStringLiteral("--camera"), QStringLiteral("Leica M6"),
                                                 QStringLiteral("--frames"), QStringLiteral("0")}
                                  << QStringLiteral("from 1 to 100, not 0");
        QTest::newRow("frames word") << QStringList{QStringLiteral("--camera"), QStringLiteral("Leica M6"),
                                                    QStringLiteral("--frames"), QStringLiteral("many")}
                                     << QStringLiteral("number of frames");
        QTest::newRow("speed") << QStringList{QStringLiteral("--camera"), QStringLiteral("Leica M6"),
                                              QStringLiteral("--speed"), QStringLiteral("fast")}
                               << QStringLiteral("Box Speed must be a whole number");
        QTest::newRow("ei") << QStringList{QStringLiteral("--camera"), QStringLiteral("Leica M6"),
                                           QStringLiteral("--ei"), QStringLiteral("70000")}
                            << QStringLiteral("Exposure Index must be a whole number");
        QTest::newRow("date") << QStringList{QStringLiteral("--camera"), QStringLiteral("Leica M6"),
                                             QStringLiteral("--date"), QStringLiteral("yesterday")}
                              << QStringLiteral("--date");
        // A bare "36" is an argument, which new-roll refuses.
        QTest::newRow("stray argument") << QStringList{QStringLiteral("--camera"), QStringLiteral("Leica M6"),
                                                       QStringLiteral("36")}
                                        << QStringLiteral("takes no arguments");
    }

    // Every bad call must exit kUsage, print nothing on stdout and insert no film.
    void newRollErrorsStoreNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        const TCliRun run = runCli(QStringList{QStringLiteral("new-roll")} + options);
        QCOMPARE(run.Code, int(kUsage));
        QVERIFY2(run.Err.contains(message, Qt::CaseInsensitive), qPrintable(run.Err));
        QVERIFY(run.Out.isEmpty());
        // A count of 0 shows that no row was inserted, not even in part.
        QCOMPARE(Row(QStringLiteral("SELECT count(*) FROM films")).value(0).toInt(), 0);
    }

    // Each row gives the frame argument as text, the assignments, the exit code and a stderr
    // fragment.
    void frameSetErrorsChangeNothing_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("assignments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // A good value before the bad one is not written either.
        QTest::newRow("unknown key") << QStringLiteral("2") << QStringList{QStringLiteral("aperture=8"), QStringLiteral("iso=400")}
                                     << int(kUsage) << QStringLiteral("focal_length");
        // An assignment with no '=' is a usage error.
        QTest::newRow("no value") << QStringLiteral("2") << QStringList{QStringLiteral("shutter")} << int(kUsage)
                                  << QStringLiteral("KEY=VALUE");
        // The good aperture comes first; the unchanged dump shows it was not stored either.
        QTest::newRow("bad shutter") << QStringLiteral("2") << QStringList{QStringLiteral("aperture=8"), QStringLiteral("shutter=fast")}
                                     << int(kUsage) << QStringLiteral("Shutter: ");
        QTest::newRow("bad aperture") << QStringLiteral("2") << QStringList{QStringLiteral("aperture=f/zero")} << int(kUsage)
                                      << QStringLiteral("Aperture: ");
        QTest::newRow("bad compensation") << QStringLiteral("2") << QStringList{QStringLiteral("compensation=+1 1/0")}
                                          << int(kUsage) << QStringLiteral("Compensation: ");
        QTest::newRow("bad date") << QStringLiteral("2") << QStringList{QStringLiteral("date=2024-13-40 25:00")} << int(kUsage)
                                  << QStringLiteral("Date and Time: ");
        QTest::newRow("bad flash") << QStringLiteral("2") << QStringList{QStringLiteral("flash=maybe")} << int(kUsage)
                                   << QStringLiteral("Flash: ");
        // 91 lies beyond the pole and is rejected.
        QTest::newRow("latitude beyond the pole") << QStringLiteral("2") << QStringList{QStringLiteral("latitude=91")}
                                                  << int(kUsage) << QStringLiteral("Latitude: ");
        // The roll has three frames, so frame 4 fails at run time with kError rather than kUsage.
        QTest::newRow("no such frame") << QStringLiteral("4") << QStringList{QStringLiteral("aperture=8")} << int(kError)
                                       << QStringLiteral("has no frame 4");
        // A frame number that is not a number is a usage error.
        QTest::newRow("frame number word") << QStringLiteral("two") << QStringList{QStringLiteral("aperture=8")}
                                           << int(kUsage) << QStringLiteral("frame number");
    }

    // Each case runs against a three-frame logged roll whose frame 2 already holds a shutter
    // value.
    void frameSetErrorsChangeNothing()
    {
        QFETCH(QString, frame);
        QFETCH(QStringList, assignments);
        QFETCH(int, code);
        QFETCH(QString, message);
        const qint64 film = NewRoll({QStringLiteral("--camera"), QStringLiteral("Leica M6"), QStringLiteral("--frames"),
                                     QStringLiteral("3")});
        QVERIFY(film > 0);
        // Frame 2 gets a value first, so the dump holds something that a partial write could
        // change.
        QVERIFY(runCli({QStringLiteral("frame"), QString::number(film), QStringLiteral("2"), QStringLiteral("--set"),
                        QStringLiteral("shutter=1/60")})
                    .Code == kOk);
        const QString before = FramesDump(film);
        const TCliRun run =
            runCli(QStringList{QStringLiteral("frame"), QString::number(film), frame} + SetArgs(assignments));
        QCOMPARE(run.Code, code);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        QCOMPARE(FramesDump(film), before);
    }

    // Frames a camera recorded are shown, never changed.
    void cameraFramesStayAsTheyAre()
    {
        // A film and frame inserted directly with camera-recorded shutter columns, as a roll that
        // a camera logged would have them.
        const qint64 film = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("7"), 100,
                                       QStringLiteral("2023-04-01 10:00:00"));
        InsertFrame(Db(), film, 1,
                    {{QStringLiteral("shutter_speed_text"), QStringLiteral("1/250")},
                     {QStringLiteral("shutter_speed_exif"), QStringLiteral("1/250")}});
        const QString before = FramesDump(film);
        // Logged values can be set, but these frames refuse it with kError.
        TCliRun run = runCli({QStringLiteral("frame"), QString::number(film), QStringLiteral("1"), QStringLiteral("--set"),
                              QStringLiteral("shutter=1/30")});
        QCOMPARE(run.Code, int(kError));
        QVERIFY2(run.Err.contains(QStringLiteral("recorded by its camera")), qPrintable(run.Err));
        QCOMPARE(FramesDump(film), before);
        // Without --set the frame is listed, and its first line shows the camera's stored shutter
        // speed.
        run = runCli({QStringLiteral("frame"), QString::number(film), QStringLiteral("1")});
        QCOMPARE(run.Code, int(kOk));
        QVERIFY2(run.Out.startsWith(QStringLiteral("shutter=1/250\n")), qPrintable(run.Out));
    }
};

QTEST_GUILESS_MAIN(TestCliNewRoll)
#include "tst_cli_new_roll.moc"
