// An EOS-1V served by halvex-camsim on a pseudo-terminal and downloaded by
// halvex-cli, as a user would: the library must hold exactly what an
// in-process download through the virtual port stores, up to a full memory.

#include "support/cli_runner.h"
#include "support/library_query.h"
#include "tst_1v_rig.h"

#include <QtTest>

namespace {

// Runs the camera emulator as its own process on a pseudo-terminal, drives the command-line tool
// against it, and checks the library the tool writes under a temporary home. That library is
// compared with one filled by an in-process driver talking to an emulator with the same film
// description through a virtual port. Rows come back as '|'-joined strings, so two databases, or a
// database and the emulator's memory, compare as plain string lists. Within a test every tool run
// uses the same device, so a later run sees what an earlier one erased. kFilms describes four
// rolls of 36, 12, 24 and 8 frames.
const QString kFilms =
    QStringLiteral("01-001x36; 01-002x12@400+multi; 01-003x24@1600+split+bulb=3725; 01-004x8+basic; id=5");

// Every stored column a download decides, film by film and frame by frame;
// the moment of the download is left out.
const QString kFilmColumns = QStringLiteral(
    "camera_type_tag||'|'||camera_name||'|'||camera_number||'|'||film_number||'|'||film_number_int||'|'||"
    "frame_count||'|'||ifnull(iso,'NULL')||'|'||ifnull(shoot_start_date,'NULL')||'|'||hex(raw_data)");
// frameSQL wraps each entry in ifnull(...,'NULL'), so an expression such as hex(raw_data) works as
// well as a bare column name. Without the wrapping, one NULL column would turn the whole
// concatenated row NULL, as SQLite's || does.
const QStringList kFrameColumns{
    "frame_number", "is_bulb", "shutter_speed_exif", "shutter_speed_text", "aperture_exif", "aperture_text", "iso",
    "focal_length_exif", "focal_length_text", "metering_mode_exif", "metering_mode_text", "exposure_mode_exif",
    "exposure_mode_text", "exposure_mode_letter", "drive_mode_text", "focus_af_enabled", "focus_mode_text",
    "flash_exif", "flash_sync_mode_text", "flash_metering_mode_text", "flash_exp_comp", "exp_comp_exif",
    "exp_comp_text", "ev_diff", "frame_date", "hex(raw_data)", "mult_exposure"};

// Prefixes film_id and joins the wrapped columns with ||'|'||. Ordering by id means two libraries
// compare equal only if they gave films the same ids and inserted frames in the same order.
QString frameSQL()
{
    QStringList items;
    for (const QString &c : kFrameColumns)
        items << QStringLiteral("ifnull(%1,'NULL')").arg(c);
    return QStringLiteral("SELECT film_id||'|'||%1 FROM frames ORDER BY id").arg(items.join(QStringLiteral("||'|'||")));
}

// Returns all film rows first, then all frame rows, as one list, so a difference in either table
// shows as a single list mismatch.
QStringList stored(const QString &DBPath)
{
    return libraryColumn(DBPath, QStringLiteral("SELECT %1 FROM films ORDER BY id").arg(kFilmColumns))
           + libraryColumn(DBPath, frameSQL());
}

// Formats with milliseconds: the text heldByCamera puts next to the library's stored dates. Any
// other format would make every compared row differ.
QString storedDate(const QDateTime &When)
{
    return When.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The 25-byte frame record the driver stores, built from what the camera
// recorded (multi-byte numbers little-endian).
QByteArray expectedRecord(const T1VEmuFrame &Frame)
{
    const QDate day = Frame.Taken.date();
    const QTime time = Frame.Taken.time();
    QByteArray r;
    // Offsets 3, 16 and 17 are always zero, and each uint8_t cast keeps only the low byte. For
    // example, a focal length of 300 (0x012C) gives 2C 01 at offsets 1-2, and the year 2011
    // (0x07DB) gives DB 07 at offsets 18-19, for 25 bytes in all.
    for (int b : {int(Frame.Number), Frame.FocalLength & 0xFF, Frame.FocalLength >> 8, 0, int(Frame.Shutter),
                  int(Frame.Aperture), int(Frame.FilmSpeed), int(Frame.EV), int(Frame.FlashComp), int(Frame.Flash),
                  int(Frame.Metering), int(Frame.ExposureMode), int(Frame.Drive), int(Frame.Focus),
                  Frame.BulbSeconds & 0xFF, Frame.BulbSeconds >> 8, 0, 0, day.year() & 0xFF, day.year() >> 8,
                  day.month(), day.day(), time.hour(), time.minute(), time.second()})
        r += char(uint8_t(b));
    return r;
}

// Films and frames as the emulated camera holds them, in the form
// heldByLibrary reads them back.
QStringList heldByCamera(const T1VEmulator &Camera)
{
    QStringList films, frames;
    for (const T1VEmuRoll &roll : Camera.Rolls()) {
        // Zero-pads the prefix to two digits and the number to three, so prefix 1 and number 2
        // give "01-002", the form of film_number.
        const QString number = QStringLiteral("%1-%2").arg(roll.Prefix, 2, 10, QLatin1Char('0'))
                                   .arg(roll.Number, 3, 10, QLatin1Char('0'));
        // The header is upper-case hex because SQLite's hex() returns upper case, which is what
        // heldByLibrary reads back.
        films << QStringList{number, QString::number(roll.Frames.size()), storedDate(roll.Start),
                             QString::fromLatin1(roll.Header().toHex().toUpper())}
                     .join(QLatin1Char('|'));
        for (const T1VEmuFrame &frame : roll.Frames)
            frames << QStringList{number, QString::number(frame.Number), storedDate(frame.Taken),
                                  QString::fromLatin1(expectedRecord(frame).toHex().toUpper())}
                          .join(QLatin1Char('|'));
    }
    // Film rows, then frame rows, in the same four-field layout that heldByLibrary produces.
    return films + frames;
}

// Frames are joined to their film to show film_number instead of film_id, so this comparison does
// not depend on the library's row ids.
QStringList heldByLibrary(const QString &DBPath)
{
    return libraryColumn(DBPath, QStringLiteral("SELECT film_number||'|'||frame_count||'|'||shoot_start_date||'|'||"
                                                "hex(raw_data) FROM films ORDER BY id"))
           + libraryColumn(DBPath, QStringLiteral("SELECT films.film_number||'|'||frames.frame_number||'|'||"
                                                  "frames.frame_date||'|'||hex(frames.raw_data) FROM frames "
                                                  "JOIN films ON films.id=frames.film_id ORDER BY frames.id"));
}

// What a download reports: each roll as it has been read (its film is
// stored as soon as it is whole).
QStringList progressLines(int Total)
{
    QStringList lines;
    // Produces one line per roll, counting from 1 to Total; a Total of 0 gives an empty list.
    for (int done = 1; done <= Total; ++done)
        lines << QStringLiteral("Downloaded %1 of %2").arg(done).arg(Total);
    return lines;
}

} // namespace

class Tst1VCamsim : public QObject {
    Q_OBJECT

private slots:
    void downloadThroughPseudoTerminal();
    void fullMemoryBothWays();
    void cutRollIsCompletedBeforeTheErase();
};

void Tst1VCamsim::downloadThroughPseudoTerminal()
{
    // The emulator binary must already sit in the test binary directory; otherwise the test fails
    // with a hint instead of a vague startup error.
    QVERIFY2(QFile::exists(testBinDir() + QStringLiteral("/halvex-camsim")), "build halvex-camsim first");
    // The tool's library is later read from home.path()/filmdata.db, so home must outlive every
    // run below.
    TestDataDir home;
    TCamsimProcess camsim({QStringLiteral("--camera"), QStringLiteral("1V"), QStringLiteral("--films"), kFilms});
    // A path under /dev/ shows that the emulator started and reported its pseudo-terminal.
    QVERIFY2(camsim.Device().startsWith(QLatin1String("/dev/")), qPrintable(camsim.Device()));

    const TCliRun first = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device(),
                                  QStringLiteral("--verbose")});
    QVERIFY2(first.Code == 0, qPrintable(first.Out + first.Err));
    QVERIFY2(first.Out.contains(QLatin1String("Camera: Canon 1V")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films found: 4")), qPrintable(first.Out));
    QVERIFY2(first.Out.contains(QLatin1String("Films stored: 4")), qPrintable(first.Out));
    // Progress over the five roll headers; each film is stored as it completes.
    QVERIFY2(first.Err.contains(QLatin1String("Downloaded 5 of 5")), qPrintable(first.Err));

    // The same memory downloaded in process, through the virtual port.
    T1VRig reference(kFilms);
    // Only accepted is checked here: four films stored by the in-process reference download.
    int downloaded = 0, accepted = 0;
    QVERIFY(reference.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 4);
    const QString referencePath = reference.DB.db().databaseName();

    const QString library = home.path() + QStringLiteral("/filmdata.db");
    const QStringList rows = stored(library);
    // 4 film rows plus 36 + 12 + 24 + 8 = 80 frame rows, 84 in total.
    QCOMPARE(rows.size(), 4 + 36 + 12 + 24 + 8);
    QCOMPARE(rows, stored(referencePath));
    // The camera number 5 comes from id=5 in kFilms, and film 01-001 is also stored as the integer
    // 1001.
    QVERIFY2(rows.first().startsWith(QLatin1String("1V|Canon 1V|5|01-001|1001|36|100|")), qPrintable(rows.first()));

    // Again, erasing afterwards: nothing new, then the camera is empty.
    const TCliRun again = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device(),
                                  QStringLiteral("--delete")});
    // All four films are already in the library, so none are stored. The library must stay exactly
    // as before, yet the camera is still erased.
    QVERIFY2(again.Code == 0, qPrintable(again.Out + again.Err));
    QVERIFY2(again.Out.contains(QLatin1String("Films stored: 0")), qPrintable(again.Out));
    QVERIFY2(again.Out.contains(QLatin1String("Film data has been deleted from your Canon 1V.")), qPrintable(again.Out));
    QCOMPARE(stored(library), rows);
    // This third run, without --delete, shows the erase really emptied the emulated memory.
    const TCliRun empty = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device()});
    QVERIFY2(empty.Code == 0, qPrintable(empty.Out + empty.Err));
    QVERIFY2(empty.Out.contains(QLatin1String("Films found: 0")), qPrintable(empty.Out));
}

// 100 films of 36 frames, read by halvex-cli and in process side by side.
void Tst1VCamsim::fullMemoryBothWays()
{
    TestDataDir home;
    TCamsimProcess camsim({QStringLiteral("--camera"), QStringLiteral("1V"), QStringLiteral("--films"),
                           QStringLiteral("full")});
    QVERIFY2(camsim.Device().startsWith(QLatin1String("/dev/")), qPrintable(camsim.Device()));
    // Starts the tool before the in-process download, so both read their own full emulators at the
    // same time. Finish later collects the tool's result.
    TCliProcess cli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device(),
                     QStringLiteral("--verbose")});

    T1VRig reference(QStringLiteral("full"));
    QCOMPARE(reference.Camera->Rolls().size(), 100);
    QStringList progress;
    QList<QPair<int, int>> starts, completes;
    // The hooks record one start, one progress line per roll and one completion, so repeated or
    // missing reports show up in the comparisons below.
    reference.Driver->OnFilmDataDownloadProgressStart = [&](int a, int b) { starts << qMakePair(a, b); };
    reference.Driver->OnFilmDataDownloadProgress = [&](int done, int total) {
        progress << QStringLiteral("Downloaded %1 of %2").arg(done).arg(total);
    };
    reference.Driver->OnFilmDataDownloadProgressComplete = [&](int a, int b) { completes << qMakePair(a, b); };
    int downloaded = 0, accepted = 0;
    QVERIFY(reference.Driver->DownloadFilmData(downloaded, accepted));
    // downloaded and accepted must both be 100: no roll skipped and none refused.
    QVERIFY(!reference.Driver->LastFilmDataDownloadInterrupted());
    QCOMPARE(downloaded, 100);
    QCOMPARE(accepted, 100);
    QCOMPARE(progress, progressLines(100));
    QCOMPARE(starts, (QList<QPair<int, int>>{{0, 100}}));
    QCOMPARE(completes, (QList<QPair<int, int>>{{100, 100}}));

    const TCliRun run = cli.Finish(240000);
    QVERIFY2(run.Code == 0, qPrintable(run.Out + run.Err));
    QVERIFY2(run.Out.contains(QLatin1String("Films found: 100")), qPrintable(run.Out));
    QVERIFY2(run.Out.contains(QLatin1String("Films stored: 100")), qPrintable(run.Out));
    QStringList cliProgress;
    // Progress goes to stderr; other lines are ignored and trimmed() drops trailing whitespace
    // such as carriage returns.
    for (const QString &line : run.Err.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Downloaded ")))
            cliProgress << line.trimmed();
    QCOMPARE(cliProgress, progressLines(100));

    const QString library = home.path() + QStringLiteral("/filmdata.db");
    const QString referencePath = reference.DB.db().databaseName();
    // Built straight from the emulator's rolls: 100 film rows plus 100 × 36 frame rows.
    const QStringList expected = heldByCamera(*reference.Camera);
    QCOMPARE(expected.size(), 100 + 100 * 36);
    // The first comparison ties the in-process library to the camera's memory. The second ties the
    // tool's library to the in-process one, so the tool's download matches the camera too.
    QCOMPARE(heldByLibrary(referencePath), expected);
    QCOMPARE(stored(library), stored(referencePath));
}

// The line breaks inside roll 01-001: its first frames are stored and named,
// nothing is erased, and the command fails. The next `download --delete`
// completes the roll without asking and only then erases the camera.
void Tst1VCamsim::cutRollIsCompletedBeforeTheErase()
{
    TestDataDir home;
    // The cut falls about 20 frame answers (28 bytes each) into the roll,
    // whatever the other drivers' probes wake on the way.
    TCamsimProcess camsim({QStringLiteral("--camera"), QStringLiteral("1V"), QStringLiteral("--films"),
                           QStringLiteral("01-001x36; 01-002x4"), QStringLiteral("--fault"), QStringLiteral("cut=600")});
    // Both runs below reuse one argument list, so the second run also carries --delete.
    QVERIFY2(camsim.Device().startsWith(QLatin1String("/dev/")), qPrintable(camsim.Device()));
    const QStringList download{QStringLiteral("download"), QStringLiteral("--port"), camsim.Device(),
                               QStringLiteral("--delete")};
    const QString library = home.path() + QStringLiteral("/filmdata.db");

    const TCliRun cut = runCli(download);
    // A non-zero exit code is the only sign of failure checked; the output is printed when it is
    // zero.
    QVERIFY2(cut.Code != 0, qPrintable(cut.Out + cut.Err));
    const QStringList kept =
        libraryColumn(library, QStringLiteral("SELECT film_number||'|'||incomplete||'|'||frame_count FROM films"));
    // Exactly one film row: the cut comes before roll 01-002 is reached.
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().startsWith(QLatin1String("01-001|1|")), qPrintable(kept.first()));
    // section(..., 2) takes the frame_count field, the number of frames stored before the cut.
    const int read = kept.first().section(QLatin1Char('|'), 2).toInt();
    QVERIFY2(read > 0 && read < 36, qPrintable(kept.first()));
    // The message must give the same count as the stored frame_count.
    QVERIFY2((cut.Out + cut.Err).contains(QStringLiteral("Roll 01-001 is incomplete: %1 frame(s) were read").arg(read)),
             qPrintable(cut.Out + cut.Err));
    // A failed download must not erase anything, even with --delete.
    QVERIFY2(!cut.Out.contains(QLatin1String("has been deleted")), qPrintable(cut.Out));

    const TCliRun whole = runCli(download);
    QVERIFY2(whole.Code == 0, qPrintable(whole.Out + whole.Err));
    // The partial roll is not skipped as a duplicate; the run completes it and stores both films.
    QVERIFY2(!whole.Out.contains(QLatin1String("already in the library")), qPrintable(whole.Out));
    QVERIFY2(whole.Out.contains(QLatin1String("Films stored: 2")), qPrintable(whole.Out));
    QVERIFY2(whole.Out.contains(QLatin1String("Film data has been deleted from your Canon 1V.")), qPrintable(whole.Out));
    // coalesce counts a NULL incomplete as complete. frame_count and the real frame row count must
    // both be 36, so frames stored by the cut run were not duplicated.
    QCOMPARE(libraryColumn(library, QStringLiteral("SELECT film_number||'|'||coalesce(incomplete,0)||'|'||frame_count||'|'||"
                                                   "(SELECT count(*) FROM frames WHERE film_id=films.id) FROM films "
                                                   "ORDER BY film_number")),
             (QStringList{"01-001|0|36|36", "01-002|0|4|4"}));

    const TCliRun empty = runCli({QStringLiteral("download"), QStringLiteral("--port"), camsim.Device()});
    // The camera was erased only after the roll was completed.
    QVERIFY2(empty.Out.contains(QLatin1String("Films found: 0")), qPrintable(empty.Out));
}

QTEST_GUILESS_MAIN(Tst1VCamsim)
#include "tst_1v_camsim.moc"
