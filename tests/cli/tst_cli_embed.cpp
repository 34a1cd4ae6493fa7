// halvex-cli films and halvex-cli embed, run as a script would run them, on
// a library and scans made by the test.
#include "app/embedding/embed_summary.h"
#include "app/library/film_database.h"
#include "images/scan_writer_client.h"
#include "images/exif_embedder.h"
#include "images/exif_metadata.h"
#include "images/image_fixtures.h"
#include "support/cli_runner.h"
#include "support/exiftool_reader.h"
#include "support/film_rows.h"
#include "support/gpx_fixtures.h"
#include "support/standin_scan_writer.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QtTest>

#include <csignal>

namespace {

enum { kOk = 0, kError = 1, kUsage = 2, kInterrupted = 5 };

// SHA-1 of the file's bytes, or an empty array when it cannot be opened; the tests compare a
// digest taken before a run with one taken after to show that the run did not rewrite a scan.
QByteArray Digest(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

} // namespace

// Each test starts from init(): a fresh data folder and database, two films, and three scans.
// Every test runs halvex-cli as a separate process against that data and then checks its exit
// code, its output, the film row and the scan files.
class TestCliEmbed : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    // The roll under test has four frames. Frame 4 is excluded, so it has three included frames,
    // matching the three scans that init() writes.
    qint64 FFilm = 0;
    // A film that already has a sync_date, so the films listing shows a filled sync column next to
    // an empty one.
    qint64 FEmbeddedFilm = 0;
    QString FScans;

    QSqlDatabase Db() { return FConnection->db(); }
    // Returns an empty record when no film has that id, so isNull checks on a missing film read as
    // null.
    QSqlRecord Film(qint64 ID)
    {
        QSqlQuery query(Db());
        query.exec(QStringLiteral("SELECT * FROM films WHERE id=%1").arg(ID));
        return query.next() ? query.record() : QSqlRecord();
    }
    // Path of scanN.jpg inside FScans; tests use N from 1 to 5.
    QString Image(int N) const { return FScans + QStringLiteral("/scan%1.jpg").arg(N); }
    // An embedding run writes the IPTC keyword "halvex", so its presence marks a scan as embedded.
    bool Embedded(int N) const
    {
        return halvex::ReadImageKeywords(Image(N)).IptcKeywords.contains(QStringLiteral("halvex"));
    }
    // Hidden files matching ".*.halvex-*" left in the scan folder; after an interrupted run the
    // test expects none.
    QStringList WorkCopies() const
    {
        return QDir(FScans).entryList({QStringLiteral(".*.halvex-*")}, QDir::Files | QDir::Hidden);
    }
    // Waits until the stand-in scan writer works on its write N.
    static bool WaitForWrite(const TStandInScanWriter &Writer, int N)
    {
        // Polls every 20 ms for up to 60 s. It returns the final Started state, so a timeout
        // yields false and the caller's QVERIFY fails instead of hanging.
        QDeadlineTimer deadline(60000);
        while (!Writer.Started(N) && !deadline.hasExpired())
            QThread::msleep(20);
        return Writer.Started(N);
    }

private slots:
    void initTestCase()
    {
        // Every test runs halvex-cli embed through the scan writer, so the whole suite is skipped
        // when it cannot be found.
        if (halvex::TScanWriterClient::Locate().isEmpty())
            QSKIP("the scan writer is not built");
    }

    void init()
    {
        FData = std::make_unique<TestDataDir>();
        // A unique connection name keeps this test's connection apart from any other connection to
        // the same database.
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("cli_embed"))));
        // As the films listing shows, this film has roll "12", frame count 4 and the date
        // 2023-04-01 10:00:00, with no sync date or stock yet.
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("12"), 400,
                           QStringLiteral("2023-04-01 10:00:00"), {{QStringLiteral("frame_count"), 4}});
        FEmbeddedFilm = InsertFilm(Db(), QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(),
                                   QStringLiteral("3"), 100, QStringLiteral("2022-01-02 03:04:05.000"),
                                   {{QStringLiteral("sync_date"), QStringLiteral("2022-02-03 04:05:06.000")},
                                    {QStringLiteral("frame_count"), 36}});
        // Frames 1 to 3 have sync=1 and frame 4 has sync=0, so exactly three frames pair with the
        // three scans written below; a fourth scan breaks the count.
        for (int n = 1; n <= 4; ++n)
            InsertFrame(Db(), FFilm, n,
                        {{QStringLiteral("exif_title"), QStringLiteral("Frame %1").arg(n)},
                         {QStringLiteral("sync"), n == 4 ? 0 : 1}}); // frame 4 excluded
        FScans = FData->root() + QStringLiteral("/scans");
        for (int n = 1; n <= 3; ++n)
            QVERIFY(imagefixtures::WriteImage(Image(n), QSize(24, 16)));
    }

    void cleanup()
    {
        // The connection is dropped before the data folder is deleted, so the database is closed
        // before its files go.
        FConnection.reset();
        FData.reset();
    }

    void filmsListsTheLibrary()
    {
        // Each film prints as tab-separated fields: id, camera, roll, frame count, date, sync
        // date, stock. Milliseconds are dropped, so 03:04:05.000 prints as 03:04:05, and an unset
        // field stays empty.
        const TCliRun result = runCli({QStringLiteral("films")});
        QCOMPARE(result.Code, int(kOk));
        QCOMPARE(result.Out, QStringLiteral("%1\tF100\t12\t4\t2023-04-01 10:00:00\t\t\n"
                                            "%2\tN90s\t3\t36\t2022-01-02 03:04:05\t2022-02-03 04:05:06\t\n")
                                 .arg(FFilm)
                                 .arg(FEmbeddedFilm));
    }

    void embedIntoANewFolderThenTheStoredOne()
    {
        // This is the first run with --folder. A backup is made by default, so the summary counts
        // three backups, and each scan gets its own "embedded" line before the summary.
        TCliRun result = runCli({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--folder"), FScans});
        QVERIFY2(result.Code == kOk, qPrintable(result.Err));
        QCOMPARE(result.Out, QStringLiteral("%1: embedded\n%2: embedded\n%3: embedded\n"
                                            "Images embedded: 3, failed: 0, backed up: 3\n")
                                 .arg(Image(1), Image(2), Image(3)));
        // A successful run stores the folder, the file order it used and a sync_date; a later run
        // without --folder relies on these.
        QSqlRecord film = Film(FFilm);
        QCOMPARE(film.value(QStringLiteral("sync_folder")).toString(), FScans);
        QCOMPARE(film.value(QStringLiteral("image_file_order")).toString(),
                 QStringLiteral("scan1.jpg|scan2.jpg|scan3.jpg"));
        QVERIFY(!film.isNull(QStringLiteral("sync_date")));
        QVERIFY(QFileInfo::exists(FScans + QStringLiteral("/Halvex Backup/scan3.jpg")));
        // The tag checks need exiftool, so they run only when it is on PATH.
        if (!QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) {
            const TExifToolTags tags = ReadTagsWithExifTool(Image(2));
            QCOMPARE(tags.Num(QStringLiteral("XMP-dc:Title")), QStringLiteral("Frame 2"));
            QCOMPARE(tags.Num(QStringLiteral("IPTC:Keywords")), QStringLiteral("halvex"));
            QCOMPARE(tags.Num(QStringLiteral("IFD0:Make")), QStringLiteral("Nikon"));
            QCOMPARE(tags.Num(QStringLiteral("IFD0:Model")), QStringLiteral("F100"));
        }

        // Without --folder: the stored folder in the stored order.
        QSqlQuery update(Db());
        // Reversing the stored order makes scan3 pair with frame 1. Clearing sync_date lets the
        // test see the second run set it again.
        QVERIFY(update.exec(QStringLiteral("UPDATE films SET image_file_order='scan3.jpg|scan2.jpg|scan1.jpg', "
                                           "sync_date=NULL WHERE id=%1")
                                .arg(FFilm)));
        // The backup folder is removed first, so its absence afterwards proves that --no-backup
        // made none.
        QVERIFY(QDir(FScans + QStringLiteral("/Halvex Backup")).removeRecursively());
        result = runCli({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--no-backup")});
        QVERIFY2(result.Code == kOk, qPrintable(result.Err));
        QVERIFY(result.Out.startsWith(Image(3) + QStringLiteral(": embedded\n")));
        QVERIFY(!QFileInfo::exists(FScans + QStringLiteral("/Halvex Backup")));
        QVERIFY(!Film(FFilm).isNull(QStringLiteral("sync_date")));
        if (!QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            QCOMPARE(ReadTagsWithExifTool(Image(3)).Num(QStringLiteral("XMP-dc:Title")), QStringLiteral("Frame 1"));
    }

    // A script gives the roll its film data; the scans carry it, and a
    // clockless body's download time is never embedded as the capture time.
    void filmDataFromTheCommandLine()
    {
        const QString id = QString::number(FFilm);
        // The --set options go to the film command in one run. The value of lab is given with
        // surrounding spaces, and the output shows it trimmed to "Studio Nord".
        TCliRun result = runCli({QStringLiteral("film"), id, QStringLiteral("--set"),
                                 QStringLiteral("stock=Kodak Portra 400"), QStringLiteral("--set"),
                                 QStringLiteral("ei=800"), QStringLiteral("--set"), QStringLiteral("lab= Studio Nord "),
                                 QStringLiteral("--set"), QStringLiteral("zone=+01:00")});
        QVERIFY2(result.Code == kOk, qPrintable(result.Err));
        // A stock from the list brings its maker, box speed, type and process.
        for (const char *line : {"stock=Kodak Portra 400\n", "maker=Kodak\n", "box=400\n", "ei=800\n",
                                 "type=Colour negative\n", "process=C-41\n", "lab=Studio Nord\n", "zone=+01:00\n"})
            QVERIFY2(result.Out.contains(QLatin1String(line)), qPrintable(result.Out));
        // The stock becomes the last column of the films listing.
        QVERIFY(runCli({QStringLiteral("films")}).Out.contains(QStringLiteral("\tKodak Portra 400\n")));

        // Wrong values change nothing.
        for (const QString &set : {QStringLiteral("ei=fast"), QStringLiteral("zone=Mars/Olympus"),
                                   QStringLiteral("colour=red"), QStringLiteral("ei")}) {
            result = runCli({QStringLiteral("film"), id, QStringLiteral("--set"), set});
            QVERIFY2(result.Code == kUsage, qPrintable(set));
        }
        // An unknown film id is an error, not a usage fault.
        QCOMPARE(runCli({QStringLiteral("film"), QStringLiteral("999"), QStringLiteral("--set"),
                         QStringLiteral("ei=100")}).Code,
                 int(kError));
        // The refused --set runs left the ei of 800 from the first run in place.
        QCOMPARE(Film(FFilm).value(QStringLiteral("exposure_index")).toInt(), 800);

        // Frame 1 dated by the download, frame 2 typed by the user.
        QSqlQuery update(Db());
        // A date whose origin is "download" is not a capture time; the tags at 186 and 187 show it
        // is left out of both EXIF and XMP.
        QVERIFY(update.exec(QStringLiteral("UPDATE frames SET frame_date='2023-04-01 10:00:00.000', "
                                           "date_origin='download' WHERE film_id=%1 AND frame_number=1").arg(FFilm)));
        QVERIFY(update.exec(QStringLiteral("UPDATE frames SET frame_date='2023-03-30 17:45:00.000', "
                                           "date_origin='user' WHERE film_id=%1 AND frame_number=2").arg(FFilm)));
        // The scans are embedded with the film data set above, and no backup is made.
        result = runCli({QStringLiteral("embed"), id, QStringLiteral("--folder"), FScans, QStringLiteral("--no-backup")});
        QVERIFY2(result.Code == kOk, qPrintable(result.Err));
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            return;
        TExifToolTags tags = ReadTagsWithExifTool(Image(1));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:DateTimeOriginal")), QStringLiteral("<none>"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-exif:DateTimeOriginal")), QStringLiteral("<none>"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-AnalogExif:Film")), QStringLiteral("Kodak Portra 400"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-AnalogExif:Lab")), QStringLiteral("Studio Nord"));
        // RollId carries the roll "12" given when the film was made; ExposureNumber is the paired
        // frame number.
        QCOMPARE(tags.Num(QStringLiteral("XMP-AnalogExif:RollId")), QStringLiteral("12"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-AnalogExif:ExposureNumber")), QStringLiteral("1"));
        // ISO follows the ei of 800, not the stock's box speed of 400.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:ISO")), QStringLiteral("800"));
        QCOMPARE(tags.Num(QStringLiteral("IPTC:Keywords")), QStringLiteral("halvex|Kodak Portra 400"));
        tags = ReadTagsWithExifTool(Image(2));
        // A date the user typed is embedded, with the offset taken from the film's zone of +01:00.
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:DateTimeOriginal")), QStringLiteral("2023:03:30 17:45:00"));
        QCOMPARE(tags.Num(QStringLiteral("ExifIFD:OffsetTimeOriginal")), QStringLiteral("+01:00"));
        QCOMPARE(tags.Num(QStringLiteral("XMP-AnalogExif:ExposureNumber")), QStringLiteral("2"));
    }

    void mismatchWritesNothing()
    {
        // A fourth scan against three included frames. The run must refuse before it writes
        // anything.
        QVERIFY(imagefixtures::WriteImage(Image(4), QSize(24, 16)));
        const QByteArray before = Digest(Image(1));
        const TCliRun result =
            runCli({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--folder"), FScans});
        QCOMPARE(result.Code, int(kError));
        // The count check happens before any scan is touched: scan1 keeps its digest, no folder is
        // stored and no backup is made.
        QVERIFY2(result.Err.contains(QLatin1String("The film has 3 included frames but the image folder holds 4 "
                                                   "images")),
                 qPrintable(result.Err));
        QCOMPARE(Digest(Image(1)), before);
        QVERIFY(Film(FFilm).isNull(QStringLiteral("sync_folder")));
        QVERIFY(!QFileInfo::exists(FScans + QStringLiteral("/Halvex Backup")));
    }

    // Five scans numbered backwards, two of them blank frames before frame 1:
    // reversed and started at frame -1 they pair scan3, scan2, scan1 with
    // frames 1 to 3 (frame 4 is excluded).
    void pairBackwardsScansWithBlankFramesFirst()
    {
        QSqlQuery query(Db());
        // Frame n gets shutter 1/(n*125), aperture f/(n+4) and the date 2023-04-0n; for example,
        // frame 3 gets 1/375, f/7 and 2023-04-03. The string concatenation only holds for
        // single-digit frame numbers.
        QVERIFY(query.exec(QStringLiteral("UPDATE frames SET shutter_speed_text='1/' || (frame_number * 125), "
                                          "aperture_text='f/' || (frame_number + 4), frame_date='2023-04-0' || "
                                          "frame_number || ' 10:00:00' WHERE film_id=%1")
                               .arg(FFilm)));
        for (int n = 4; n <= 5; ++n)
            QVERIFY(imagefixtures::WriteImage(Image(n), QSize(24, 16)));
        // The five-file order is stored with the folder, so the run takes both from the film row.
        QVERIFY(query.exec(QStringLiteral("UPDATE films SET sync_folder='%1', image_file_order="
                                          "'scan1.jpg|scan2.jpg|scan3.jpg|scan4.jpg|scan5.jpg' WHERE id=%2")
                               .arg(FScans)
                               .arg(FFilm)));
        QList<QByteArray> before;
        for (int n = 1; n <= 5; ++n)
            before << Digest(Image(n));
        const QSqlRecord filmBefore = Film(FFilm);

        const QStringList args{QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--reverse"),
                               QStringLiteral("--start-frame"), QStringLiteral("-1")};
        // The dry run lists the pairing as file, frame, shutter, aperture and date. Reversed, the
        // order starts with scan5, which takes frame -1, and scan4 takes frame 0; neither frame
        // exists, so both are excluded. Scan3 then takes frame 1, and frame 4 gets no scan.
        TCliRun result = runCli(args + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(result.Code == kOk, qPrintable(result.Err));
        QCOMPARE(result.Out, QStringLiteral("scan5.jpg\texcluded\n"
                                            "scan4.jpg\texcluded\n"
                                            "scan3.jpg\t1\t1/125\tf/5\t2023-04-01 10:00:00\n"
                                            "scan2.jpg\t2\t1/250\tf/6\t2023-04-02 10:00:00\n"
                                            "scan1.jpg\t3\t1/375\tf/7\t2023-04-03 10:00:00\n"));
        // Nothing written: not the scans, not the film, no backup.
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(Digest(Image(n)), before.at(n - 1));
        // Comparing whole records shows that a dry run stores no order, start frame or sync date.
        QCOMPARE(Film(FFilm), filmBefore);
        QVERIFY(!QFileInfo::exists(FScans + QStringLiteral("/Halvex Backup")));

        // The run itself writes the paired scans only and keeps the pairing.
        result = runCli(args + QStringList{QStringLiteral("--no-backup")});
        QVERIFY2(result.Code == kOk, qPrintable(result.Err));
        QCOMPARE(Digest(Image(5)), before.at(4));
        QCOMPARE(Digest(Image(4)), before.at(3));
        QCOMPARE(ReadTagsWithExifTool(Image(3)).Print(QStringLiteral("XMP-dc:Title")), QStringLiteral("Frame 1"));
        QCOMPARE(ReadTagsWithExifTool(Image(1)).Print(QStringLiteral("XMP-dc:Title")), QStringLiteral("Frame 3"));
        // The run stores the reversed order and the start frame of -1, which is why the dry run at
        // 265 gives the same pairing without the options.
        const QSqlRecord film = Film(FFilm);
        QCOMPARE(film.value(QStringLiteral("image_file_order")).toString(),
                 QStringLiteral("scan5.jpg|scan4.jpg|scan3.jpg|scan2.jpg|scan1.jpg"));
        QCOMPARE(film.value(QStringLiteral("start_frame")).toInt(), -1);
        QVERIFY(!film.isNull(QStringLiteral("sync_date")));

        // Stored, the same pairing comes back without the options.
        result = runCli({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--dry-run")});
        QVERIFY(result.Out.startsWith(QStringLiteral("scan5.jpg\texcluded\nscan4.jpg\texcluded\nscan3.jpg\t1\t")));
    }

    void aFailedImageFailsTheRun()
    {
        {
            QFile spoilt(Image(2));
            QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spoilt.write("no JPEG");
        }
        const TCliRun result = runCli(
            {QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--folder"), FScans, QStringLiteral("--no-backup")});
        // One failed image makes the exit code an error, but the run goes on, so scan3 after it is
        // still embedded and counted.
        QCOMPARE(result.Code, int(kError));
        QVERIFY(result.Out.contains(Image(2) + QStringLiteral(": failed: ")));
        QVERIFY(result.Out.contains(Image(3) + QStringLiteral(": embedded\n")));
        QVERIFY(result.Out.endsWith(QStringLiteral("Images embedded: 2, failed: 1, backed up: 0\n")));
        QVERIFY(halvex::ReadImageKeywords(Image(3)).IptcKeywords.contains(QStringLiteral("halvex")));
    }

    // Ctrl+C in the terminal reaches halvex-cli's process group, not the
    // scan writer: the run ends at once, the image in progress stays as it
    // was, and the film stays not embedded until a second run has written
    // them all.
    void interruptStopsTheRun()
    {
        const QByteArray untouched2 = Digest(Image(2));
        const QByteArray untouched3 = Digest(Image(3));
        TStandInScanWriter writer;
        TCliProcess embed({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--folder"), FScans,
                           QStringLiteral("--no-backup")},
                          writer.Environment(TStandInScanWriter::TFault::None, QString(), 60), true);
        QVERIFY(WaitForWrite(writer, 1));
        // A negative pid sends SIGINT to the whole process group, as Ctrl+C in a terminal would.
        QCOMPARE(::kill(-pid_t(embed.Pid()), SIGINT), 0);
        const TCliRun result = embed.Finish();
        QCOMPARE(result.Code, int(kInterrupted));
        // Even an interrupted run prints its summary, here with all counts at zero.
        QCOMPARE(result.Out, QStringLiteral("Images embedded: 0, failed: 0, backed up: 0\n"));
        QVERIFY2(result.Err.contains(QLatin1String("Interrupted")), qPrintable(result.Err));
        QVERIFY(!Embedded(1));
        QCOMPARE(Digest(Image(2)), untouched2);
        QCOMPARE(Digest(Image(3)), untouched3);
        // No work copy is left behind in the scan folder.
        QCOMPARE(WorkCopies(), QStringList());
        QVERIFY(Film(FFilm).isNull(QStringLiteral("sync_date")));

        // This run succeeds without --folder, so the interrupted run had already stored the
        // folder.
        const TCliRun again = runCli({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--no-backup")});
        QCOMPARE(again.Code, int(kOk));
        QVERIFY(Embedded(3));
        QVERIFY(!Film(FFilm).isNull(QStringLiteral("sync_date")));
    }

    // film --set while halvex-cli embed works on the film: the scans written
    // before hold the old data, so the film is not marked embedded, the run
    // says why, and a second run marks it.
    void editDuringTheRun()
    {
        const QString id = QString::number(FFilm);
        TStandInScanWriter writer;
        // Each image waits 3 s: the edit lands long before the last one.
        TCliProcess embed({QStringLiteral("embed"), id, QStringLiteral("--folder"), FScans,
                           QStringLiteral("--no-backup")},
                          writer.Environment(TStandInScanWriter::TFault::None, QString(), 3));
        // The edit is made while the first scan is being written, so that scan holds data older
        // than the edit.
        QVERIFY(WaitForWrite(writer, 1));
        const TCliRun edit = runCli({QStringLiteral("film"), id, QStringLiteral("--set"), QStringLiteral("lab=Nord")});
        QVERIFY2(edit.Code == kOk, qPrintable(edit.Err));
        const TCliRun run = embed.Finish();
        // All three scans are written, yet the run fails with the changed-during-run text. It sets
        // embed_date but leaves sync_date null.
        QCOMPARE(run.Code, int(kError));
        QVERIFY(run.Out.endsWith(QStringLiteral("Images embedded: 3, failed: 0, backed up: 0\n")));
        QVERIFY2(run.Err.contains(QLatin1String(halvex::kChangedDuringRunText)), qPrintable(run.Err));
        QVERIFY(Film(FFilm).isNull(QStringLiteral("sync_date")));
        QVERIFY(!Film(FFilm).isNull(QStringLiteral("embed_date")));
        QCOMPARE(Film(FFilm).value(QStringLiteral("lab")).toString(), QStringLiteral("Nord"));

        // The second run writes the new lab value, and the film is marked as embedded.
        const TCliRun again = runCli({QStringLiteral("embed"), id, QStringLiteral("--no-backup")});
        QVERIFY2(again.Code == kOk, qPrintable(again.Err));
        QVERIFY(!Film(FFilm).isNull(QStringLiteral("sync_date")));
    }

    // While halvex-cli embed works on a film, halvex-cli geotag refuses to
    // change its frames; the lock goes with the run, also when it is killed.
    void geotagWaitsForTheEmbeddingRun()
    {
        QSqlQuery dates(Db());
        // Every frame is dated 10:05 UTC, between the track points at 10:00 and 10:10, so geotag
        // has a position for each frame it writes.
        QVERIFY(dates.exec(QStringLiteral("UPDATE frames SET frame_date='2024-06-01 10:05:00.000' WHERE film_id=%1")
                               .arg(FFilm)));
        const QString track = FData->root() + QStringLiteral("/day.gpx");
        QVERIFY(WriteTestFile(track, GpxDocument({{{QStringLiteral("2024-06-01T10:00:00Z"), 50.0, 8.0},
                                                   {QStringLiteral("2024-06-01T10:10:00Z"), 50.1, 8.2}}})));
        const QStringList geotag = {QStringLiteral("geotag"), QString::number(FFilm), track, QStringLiteral("--tz"),
                                    QStringLiteral("UTC")};
        TStandInScanWriter writer;
        // At 2 s per image, the runs stay busy long enough for geotag and the kill to land while a
        // write is in progress.
        const QProcessEnvironment slow = writer.Environment(TStandInScanWriter::TFault::None, QString(), 2);
        {
            TCliProcess embed({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--folder"), FScans,
                               QStringLiteral("--no-backup")},
                              slow);
            QVERIFY(WaitForWrite(writer, 1));
            const TCliRun refused = runCli(geotag);
            QCOMPARE(refused.Code, int(kError));
            // The refusal names the film and the pid of the embedding process that holds the lock.
            QCOMPARE(refused.Err, QStringLiteral("Error: Geotag is not possible now: film %1 is being embedded or "
                                                 "geotagged by another Halvex run (halvex-cli, process %2). Try again "
                                                 "when it has finished.\n")
                                      .arg(FFilm)
                                      .arg(embed.Pid()));
            // The refused geotag changed nothing, so the embed run still ends successfully.
            QCOMPARE(embed.Finish().Code, int(kOk));
        }
        QVERIFY(!Film(FFilm).isNull(QStringLiteral("sync_date"))); // the frames did not change under it

        // Killed in the middle: the scans are whole, and the lock is free.
        QList<QByteArray> before;
        for (int n = 1; n <= 3; ++n)
            before << Digest(Image(n));
        {
            // Without --folder, this run uses the folder stored by the first run.
            TCliProcess embed({QStringLiteral("embed"), QString::number(FFilm), QStringLiteral("--no-backup")}, slow);
            // The writer object is the same one the first run used, whose three writes come first,
            // so write 5 is the second scan of this run.
            QVERIFY(WaitForWrite(writer, 5));
            // SIGKILL goes to the process alone and allows it no cleanup. The test expects Finish
            // to report -2 for a killed process.
            QCOMPARE(::kill(pid_t(embed.Pid()), SIGKILL), 0);
            QCOMPARE(embed.Finish().Code, -2);
        }
        // Geotag now succeeds, so the lock did not outlive the killed run.
        const TCliRun written = runCli(geotag);
        QVERIFY2(written.Code == kOk, qPrintable(written.Err));
        QVERIFY(written.Out.endsWith(QStringLiteral("Positions written: 3\n")));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(Digest(Image(n)) == before.at(n - 1) || Embedded(n));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("no id") << QStringList{"embed"} << int(kUsage);
        QTest::newRow("not a number") << QStringList{"embed", "twelve"} << int(kUsage);
        QTest::newRow("no such film") << QStringList{"embed", "999"} << int(kError);
        // Expects film 1 to exist without a stored folder, so embed without --folder has nowhere
        // to go.
        QTest::newRow("no folder stored") << QStringList{"embed", "1"} << int(kError);
        QTest::newRow("start frame not a number") << QStringList{"embed", "1", "--start-frame", "x"} << int(kUsage);
    }

    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        const TCliRun result = runCli(args);
        QCOMPARE(result.Code, code);
        // Every refused run explains itself on standard error.
        QVERIFY(!result.Err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliEmbed)
#include "tst_cli_embed.moc"
