// EOS-1V downloads through the emulator: split films, multiple exposures,
// Bulb times, frames with and without dates, long rolls, interrupted fetches
// and the incomplete rolls they leave, cancelling, pauses and attention
// bytes, erasing, and what the frame grid and info strip show.

#include "cameras/drivers/eos1v/eos1v_protocol.h"
#include "tst_1v_rig.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Split film 01-012 (key 1012), a repeated frame, a Bulb frame, a film
// without date and time items, and one such film split as well.
const QString kFilms = QStringLiteral("01-012x6+split; 01-013x4+multi; 01-014x3+bulb=3725; 01-015x5+basic; "
                                      "02-016x4+basic+split");

// Records the (a, b) pair of each progress callback in call order, one list per callback. The
// lambdas capture this, so the object must outlive every download it is attached to.
struct TEvents {
    QList<QPair<int, int>> Start, Progress, Complete;
    void Attach(TCameraBase &Camera)
    {
        Camera.OnFilmDataDownloadProgressStart = [this](int a, int b) { Start << qMakePair(a, b); };
        Camera.OnFilmDataDownloadProgress = [this](int a, int b) { Progress << qMakePair(a, b); };
        Camera.OnFilmDataDownloadProgressComplete = [this](int a, int b) { Complete << qMakePair(a, b); };
    }
};

// SQL NULL becomes the text "<NULL>", so a null column and an empty string compare differently
// against the expected text.
QString text(const QSqlRecord &Row, const char *Column)
{
    return Row.isNull(QLatin1String(Column)) ? QStringLiteral("<NULL>") : Row.value(QLatin1String(Column)).toString();
}

// Every stored column of the library, for comparing two downloads.
QStringList contents(const T1VRig &Rig)
{
    QStringList rows;
    QSqlQuery q(Rig.DB.db());
    q.exec(QStringLiteral("SELECT films.film_number, films.frame_count, films.iso, hex(films.raw_data), frames.* "
                          "FROM frames JOIN films ON films.id=frames.film_id ORDER BY frames.id"));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            if (q.record().fieldName(i) != QLatin1String("id") && q.record().fieldName(i) != QLatin1String("film_id"))
                row << q.value(i).toString();
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class Tst1VDownload : public QObject {
    Q_OBJECT

private slots:
    void storesFilmsAsTheCameraKeptThem();
    void frameColumns_data();
    void frameColumns();
    void secondDownloadStoresNothingNewAndEraseEmpties();
    void emptyMemory();
    void cutOffFetchKeepsWhatArrived_data();
    void cutOffFetchKeepsWhatArrived();
    void longRolls_data();
    void longRolls();
    void keptPartialRollIsNamedAndReplacedByACompleteOne_data();
    void keptPartialRollIsNamedAndReplacedByACompleteOne();
    void cancelDuringTheFetchStopsAtOnceWithNothingStored();
    void wrongStartDateIsStoredAsUnknown();
    void pauseInsideAnAnswerIsReadThrough_data();
    void pauseInsideAnAnswerIsReadThrough();
    void attentionBytesDoNotChangeTheResult();
    void gridAndInfoStrip();
};

// kFilms holds 7 headers for 5 films, and the camera ID set here should come back as the film's
// camera_number "9".
void Tst1VDownload::storesFilmsAsTheCameraKeptThem()
{
    T1VRig rig(kFilms);
    rig.Camera->SetCameraID(9);
    TEvents events;
    events.Attach(*rig.Driver);
    QList<int> added;
    // Called once for each film stored, so its size counts the films actually committed to the
    // library.
    rig.Driver->AfterAddFilm = [&](int id) { added << id; };
    // Both start at -1 so the comparisons below prove that the download wrote them.
    int downloaded = -1, accepted = -1;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QVERIFY(!rig.Driver->LastFilmDataDownloadInterrupted());
    QCOMPARE(downloaded, 5);
    QCOMPARE(accepted, 5);
    QCOMPARE(added.size(), 5);
    QCOMPARE(rig.Films(), 5);

    // 7 headers: the two split films have two each. Fetching counts the
    // headers, storing the 5 films the summary counts.
    QCOMPARE(events.Start, (QList<QPair<int, int>>{{0, 7}, {0, 5}}));
    QCOMPARE(events.Complete, (QList<QPair<int, int>>{{7, 7}, {5, 5}}));
    QCOMPARE(events.Progress.size(), 7 + 5);
    // Entry 6 is the seventh report, the last of the fetch phase. The five after it belong to
    // storing.
    QCOMPARE(events.Progress.at(6), qMakePair(7, 7));
    QCOMPARE(events.Progress.last(), qMakePair(5, 5));

    const QSqlRecord split = rig.Film(QStringLiteral("01-012"));
    // Film number "01-012" is kept as the integer 1012, as the kFilms comment gives.
    QCOMPARE(split.value("film_number_int").toInt(), 1012);
    QCOMPARE(split.value("frame_count").toInt(), 6);
    QCOMPARE(split.value("camera_type_tag").toString(), QStringLiteral("1V"));
    QCOMPARE(split.value("camera_name").toString(), QStringLiteral("Canon 1V"));
    QCOMPARE(split.value("camera_number").toString(), QStringLiteral("9"));
    QCOMPARE(split.value("iso").toInt(), 100);
    QCOMPARE(split.value("raw_data").toByteArray().size(), 33);
    QCOMPARE(split.value("shoot_start_date").toString(), QStringLiteral("2004-05-13 09:00:00.000"));
    QCOMPARE(rig.FramesOf(QStringLiteral("01-012")).size(), 6);

    // Frame 2 exposed twice: one row, flagged.
    const QList<QSqlRecord> multi = rig.FramesOf(QStringLiteral("01-013"));
    QCOMPARE(multi.size(), 4);
    QCOMPARE(rig.Film(QStringLiteral("01-013")).value("frame_count").toInt(), 4);
    // Index 1 is frame 2 even though it was exposed twice, and index 2 is already frame 3. The
    // repeated exposure added a flag, not a second row.
    QCOMPARE(multi.at(1).value("frame_number").toInt(), 2);
    QCOMPARE(multi.at(1).value("mult_exposure").toInt(), 1);
    QCOMPARE(multi.at(2).value("frame_number").toInt(), 3);
    QVERIFY(multi.at(2).isNull("mult_exposure"));

    // Frames without date items take the film's start; those of the second
    // part of a split film have no date.
    const QList<QSqlRecord> basic = rig.FramesOf(QStringLiteral("02-016"));
    QCOMPARE(basic.size(), 4);
    QCOMPARE(text(basic.at(0), "frame_date"), QStringLiteral("2004-05-17 09:00:00.000"));
    QCOMPARE(text(basic.at(1), "frame_date"), QStringLiteral("2004-05-17 09:00:00.000"));
    QCOMPARE(text(basic.at(2), "frame_date"), QStringLiteral("<NULL>"));
    QCOMPARE(text(basic.at(3), "frame_date"), QStringLiteral("<NULL>"));
    // With date and time recorded the frame keeps its own.
    QCOMPARE(text(rig.FramesOf(QStringLiteral("01-012")).at(4), "frame_date"), QStringLiteral("2004-05-13 09:05:00.000"));
}

// Each row names a film, a zero-based index into that film's stored frames, a column and its
// expected text. "<NULL>" expects SQL NULL.
void Tst1VDownload::frameColumns_data()
{
    QTest::addColumn<QString>("film");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    const QString f12 = QStringLiteral("01-012");
    // Bulb of 3725 s.
    QTest::newRow("bulb flag") << "01-014" << 0 << "is_bulb" << "1";
    QTest::newRow("bulb exif") << "01-014" << 0 << "shutter_speed_exif" << "3725/1";
    // 3725 s is 1 h 2 min 5 s, written as 01:02:05. The EXIF form keeps the whole seconds over 1.
    QTest::newRow("bulb text") << "01-014" << 0 << "shutter_speed_text" << "01:02:05";
    QTest::newRow("not bulb") << "01-014" << 1 << "is_bulb" << "0";
    // Without the Bulb-time item a Bulb frame has no time.
    QTest::newRow("shutter 1/125") << f12 << 1 << "shutter_speed_text" << "1/125";
    QTest::newRow("aperture") << f12 << 0 << "aperture_text" << "F/5.6";
    // 56/10 is the EXIF rational for the F/5.6 shown as text on the same frame.
    QTest::newRow("aperture exif") << f12 << 0 << "aperture_exif" << "56/10";
    // 500/10 is a 50 mm focal length as an EXIF rational, with a denominator of 10.
    QTest::newRow("focal exif") << f12 << 0 << "focal_length_exif" << "500/10";
    QTest::newRow("focal text") << f12 << 1 << "focal_length_text" << "35mm";
    QTest::newRow("iso") << f12 << 0 << "iso" << "100";
    QTest::newRow("metering") << f12 << 1 << "metering_mode_text" << "Partial";
    QTest::newRow("metering exif") << f12 << 1 << "metering_mode_exif" << "6";
    QTest::newRow("mode letter P") << f12 << 0 << "exposure_mode_letter" << "P";
    QTest::newRow("mode A-Dep") << f12 << 4 << "exposure_mode_text" << "A-Dep";
    // Manual with EV code 8: the difference, and no compensation.
    QTest::newRow("manual mode") << f12 << 3 << "exposure_mode_letter" << "M";
    QTest::newRow("manual ev diff") << f12 << 3 << "ev_diff" << "+1.0 EV";
    QTest::newRow("manual comp text") << f12 << 3 << "exp_comp_text" << "0.0 EV";
    // With no compensation, the EXIF value is still written as a rational over 10.
    QTest::newRow("manual comp exif") << f12 << 3 << "exp_comp_exif" << "0/10";
    QTest::newRow("comp +0.3") << f12 << 1 << "exp_comp_text" << "+0.3 EV";
    QTest::newRow("comp no diff") << f12 << 1 << "ev_diff" << "<NULL>";
    QTest::newRow("flash comp") << f12 << 1 << "flash_exp_comp" << "+0.5 EV";
    QTest::newRow("no flash") << f12 << 0 << "flash_metering_mode_text" << "No flash";
    QTest::newRow("ttl flash") << f12 << 1 << "flash_metering_mode_text" << "TTL Auto Flash";
    QTest::newRow("ttl flash exif") << f12 << 1 << "flash_exif" << "1";
    QTest::newRow("non-ttl flash") << f12 << 2 << "flash_metering_mode_text" << "Non-TTL Auto Flash";
    QTest::newRow("drive bit 7 ignored") << f12 << 2 << "drive_mode_text" << "LS-Cont";
    QTest::newRow("one shot") << f12 << 0 << "focus_mode_text" << "One Shot";
    QTest::newRow("ai servo") << f12 << 1 << "focus_mode_text" << "AI-Servo";
    QTest::newRow("manual focus") << f12 << 2 << "focus_af_enabled" << "0";
    QTest::newRow("af") << f12 << 0 << "focus_af_enabled" << "1";
    // For raw_data the expected value is the stored record's length in bytes, not its content (see
    // frameColumns).
    QTest::newRow("raw record") << f12 << 0 << "raw_data" << "25";
    // A film without the optional items.
    QTest::newRow("basic keeps shutter") << "01-015" << 0 << "shutter_speed_text" << "1/250";
    QTest::newRow("basic metering") << "01-015" << 0 << "metering_mode_text" << "Evaluative";
}

void Tst1VDownload::frameColumns()
{
    QFETCH(QString, film);
    QFETCH(int, index);
    QFETCH(QString, column);
    QFETCH(QString, value);
    // The rig and its download are built once, on the first row, and every later row reads the
    // same library. It is never deleted.
    static T1VRig *rig = nullptr;
    if (!rig) {
        rig = new T1VRig(kFilms);
        int downloaded = 0, accepted = 0;
        QVERIFY(rig->Driver->DownloadFilmData(downloaded, accepted));
    }
    // value() gives an empty record for an index past the film's frames, which the next check
    // turns into a failure instead of a crash.
    const QSqlRecord row = rig->FramesOf(film).value(index);
    QVERIFY(!row.isEmpty());
    // Raw bytes are compared by their count, because their text form would not match a fixed
    // string.
    if (column == QLatin1String("raw_data"))
        QCOMPARE(QString::number(row.value("raw_data").toByteArray().size()), value);
    else
        QCOMPARE(text(row, qPrintable(column)), value);
}

void Tst1VDownload::secondDownloadStoresNothingNewAndEraseEmpties()
{
    T1VRig rig(kFilms);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    const QStringList first = contents(rig);

    // A second driver on the same rig talks to the same emulated camera and writes to the same
    // library.
    auto again = rig.NewDriver();
    QStringList asked;
    again->OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &allow) {
        asked << info.FilmNumber;
        // Declining every duplicate still counts each film as downloaded (5) but accepts none, and
        // it leaves the library unchanged.
        allow = false;
    };
    QVERIFY(again->DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 5);
    QCOMPARE(accepted, 0);
    QCOMPARE(asked, (QStringList{"01-012", "01-013", "01-014", "01-015", "02-016"}));
    QCOMPARE(contents(rig), first);

    // After one erase the camera reports no films, so a further download finds nothing.
    QVERIFY(again->DeleteFilmData());
    QCOMPARE(rig.Camera->EraseCount(), 1);
    QVERIFY(again->DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 0);
}

void Tst1VDownload::emptyMemory()
{
    T1VRig rig(QStringLiteral("none"));
    TEvents events;
    events.Attach(*rig.Driver);
    int downloaded = -1, accepted = -1;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 0);
    QCOMPARE(accepted, 0);
    // An empty memory must not fire any progress callback, not even a start of 0 of 0.
    QVERIFY(events.Start.isEmpty() && events.Progress.isEmpty() && events.Complete.isEmpty());
}

void Tst1VDownload::cutOffFetchKeepsWhatArrived_data()
{
    // part is the zero-based header index (split films have one per part), and frame is the frame
    // within it, with -1 meaning the header itself.
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("silent"); // otherwise an answer without data
    QTest::addColumn<int>("films");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("error");
    // Failing on frame index 1 of the third roll keeps rolls 1 and 2 whole (6 + 4) plus its one
    // frame read before the cut. That makes 3 films with 11 frames.
    QTest::newRow("silent on a frame") << 2 << 1 << true << 3 << 6 + 4 + 1 << "Could not get roll frame";
    QTest::newRow("no data for a frame") << 2 << 1 << false << 3 << 6 + 4 + 1 << "Could not get roll frame";
    // A cut at the fourth header leaves 6 + 4 + 3 frames. The checks below still expect 01-003 to
    // be the film marked incomplete.
    QTest::newRow("silent on a header") << 3 << -1 << true << 3 << 6 + 4 + 3 << "Could not get roll header";
    QTest::newRow("no data for a header") << 3 << -1 << false << 3 << 6 + 4 + 3 << "Could not get roll header";
    // A cut at the very first header stores nothing. With films = 0 the incomplete checks are
    // skipped.
    QTest::newRow("first header") << 0 << -1 << true << 0 << 0 << "Could not get roll header";
}

// Films stored before the cut are counted; the film being fetched keeps its
// frames, is marked incomplete and named; the download says it was
// interrupted.
void Tst1VDownload::cutOffFetchKeepsWhatArrived()
{
    QFETCH(int, part);
    QFETCH(int, frame);
    QFETCH(bool, silent);
    QFETCH(int, films);
    QFETCH(int, frames);
    QFETCH(QString, error);
    T1VRig rig(QStringLiteral("01-001x6; 01-002x4; 01-003x3; 01-004x2"));
    // FailAt leaves the camera silent at that point, while an empty raw answer replies without any
    // data. Both must end the fetch the same way.
    if (silent)
        rig.Camera->FailAt(part, frame);
    else
        rig.Camera->SetRawAnswer(part, frame, QByteArray());
    int downloaded = -1, accepted = -1;
    // A cut fetch still returns true. The interruption is reported through
    // LastFilmDataDownloadInterrupted and the error message.
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QVERIFY(rig.Driver->LastFilmDataDownloadInterrupted());
    const QString message = rig.Driver->TakeLastErrorMessage();
    QVERIFY2(message.startsWith(error), qPrintable(message));
    if (films > 0) {
        const int kept = rig.FramesOf(QStringLiteral("01-003")).size();
        QVERIFY2(message.contains(QStringLiteral("Roll 01-003 is incomplete: %1 frame(s) were read").arg(kept)),
                 qPrintable(message));
        QCOMPARE(rig.DB.count(QStringLiteral("films"), QStringLiteral("incomplete = 1")), 1);
        QCOMPARE(rig.Film(QStringLiteral("01-003")).value("incomplete").toInt(), 1);
        QCOMPARE(rig.Driver->FilmsLeftIncomplete(), 1);
    }
    QCOMPARE(downloaded, films);
    QCOMPARE(accepted, films);
    QCOMPARE(rig.Films(), films);
    QCOMPARE(rig.Frames(), frames);
    // Every stored film's frame_count must equal its stored frame rows, including the incomplete
    // film's count.
    QCOMPARE(rig.DB.count(QStringLiteral("films"),
                          QStringLiteral("frame_count <> (SELECT count(*) FROM frames WHERE film_id=films.id)")),
             0);
}

void Tst1VDownload::longRolls_data()
{
    QTest::addColumn<QString>("films");
    QTest::addColumn<bool>("interrupted");
    // Frame rows of each film stored, in order.
    QTest::addColumn<QList<int>>("rows");
    // Expected number of films stored with incomplete = 1.
    QTest::addColumn<int>("incomplete");
    // Each exposure of a multiple exposure is a record of its own: 288
    // records, then the next roll.
    QTest::newRow("36 frames x 8 exposures, then another roll")
        << "01-001x36+multi=8; 01-002x36" << false << QList<int>{36, 36} << 0;
    // 9 exposures on each of 36 frames make 324 records per roll, and two such rolls must still be
    // followed by the third roll.
    QTest::newRow("9 exposures on every frame of two rolls")
        << "01-001x36+multi=9; 01-002x36+multi=9; 01-003x2" << false << QList<int>{36, 36, 2} << 0;
    // A camera that never says the roll ended is stopped by a bound far
    // above any roll: 1000 records are 91 frames of 11 exposures.
    QTest::newRow("more records than any roll holds")
        << "01-001x99+multi=11; 01-002x2" << true << QList<int>{91} << 1;
}

void Tst1VDownload::longRolls()
{
    QFETCH(QString, films);
    QFETCH(bool, interrupted);
    QFETCH(QList<int>, rows);
    T1VRig rig(films);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(rig.Driver->LastFilmDataDownloadInterrupted(), interrupted);
    // One film is accepted per expected entry. The interrupted row stores only the roll that was
    // cut.
    QCOMPARE(accepted, int(rows.size()));
    QList<int> stored;
    // Film numbers are built as "01-" plus the index padded to three digits, matching the specs.
    for (int i = 1; i <= rows.size(); ++i)
        stored << rig.FramesOf(QStringLiteral("01-%1").arg(i, 3, 10, QLatin1Char('0'))).size();
    QCOMPARE(stored, rows);
    // QTEST compares against the "incomplete" data column directly, without a QFETCH.
    QTEST(rig.DB.count(QStringLiteral("films"), QStringLiteral("incomplete = 1")), "incomplete");
    if (interrupted)
        return;
    // Every record was fetched: one frame command per record plus the end
    // answer of each roll.
    int records = 0;
    for (const T1VEmuRoll &roll : rig.Camera->Rolls())
        records += int(roll.Frames.size()) + 1;
    QCOMPARE(int(rig.Camera->Received().count(uint8_t(eos1v::kNextFrame))), records);
    // The mult_exposure flag is set once per multiply exposed frame, so it counts 36 rows for each
    // "multi" roll. That is 36 in the first row and 72 in the second.
    QCOMPARE(rig.DB.count(QStringLiteral("frames"), QStringLiteral("mult_exposure = 1")),
             films.contains(QLatin1String("multi")) ? (films.count(QLatin1String("multi")) * 36) : 0);
}

void Tst1VDownload::keptPartialRollIsNamedAndReplacedByACompleteOne_data()
{
    QTest::addColumn<QString>("films");
    QTest::addColumn<int>("failPart");
    QTest::addColumn<int>("failFrame");
    QTest::addColumn<int>("framesRead");
    QTest::addColumn<int>("framesWhole");
    // A cut at frame index 13 of the first roll keeps frames 0 to 12, which is 13 frames.
    QTest::newRow("cut inside the roll") << "01-001x36; 01-002x4" << 0 << 13 << 13 << 36;
    // The first part ended, but the film goes on in a part never fetched.
    QTest::newRow("cut between the parts of a split film") << "01-001x6+split; 01-002x4" << 1 << -1 << 3 << 6;
}

// The roll in progress is kept, named and marked; the next download that
// reads it whole replaces it without asking, as the library must not keep
// a part of a film the camera holds in full.
void Tst1VDownload::keptPartialRollIsNamedAndReplacedByACompleteOne()
{
    QFETCH(QString, films);
    QFETCH(int, failPart);
    QFETCH(int, failFrame);
    QFETCH(int, framesRead);
    QFETCH(int, framesWhole);
    T1VRig rig(films);
    rig.Camera->FailAt(failPart, failFrame);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QVERIFY(rig.Driver->LastFilmDataDownloadInterrupted());
    // Only the cut film is counted as accepted. 01-002 comes after the cut and is never reached.
    QCOMPARE(accepted, 1);
    QCOMPARE(rig.Film(QStringLiteral("01-001")).value("incomplete").toInt(), 1);
    QCOMPARE(rig.Film(QStringLiteral("01-001")).value("frame_count").toInt(), framesRead);
    const QString message = rig.Driver->TakeLastErrorMessage();
    QVERIFY2(message.contains(QStringLiteral("Roll 01-001 is incomplete: %1 frame(s) were read").arg(framesRead)),
             qPrintable(message));
    QCOMPARE(rig.Driver->FilmsLeftIncomplete(), 1);

    // The same cut again: the incomplete copy is offered like any duplicate,
    // and skipping it leaves the film incomplete.
    auto again = rig.NewDriver();
    QStringList asked;
    again->OnFilmAlreadyExists = [&](const TFilmInfo &Info, bool &Allow) {
        asked << Info.FilmNumber;
        Allow = false;
    };
    rig.Camera->FailAt(failPart, failFrame);
    QVERIFY(again->DownloadFilmData(downloaded, accepted));
    QCOMPARE(asked, QStringList{"01-001"});
    QCOMPARE(again->FilmsLeftIncomplete(), 1);

    // (-1, -1) clears the fault, so this download reads every roll whole.
    rig.Camera->FailAt(-1, -1);
    auto whole = rig.NewDriver();
    // Sharing the callback keeps appending to the same asked list, so the checks below can tell
    // which films were offered.
    whole->OnFilmAlreadyExists = again->OnFilmAlreadyExists;
    QVERIFY(whole->DownloadFilmData(downloaded, accepted));
    QVERIFY(!whole->LastFilmDataDownloadInterrupted());
    QCOMPARE(asked, QStringList{"01-001"}); // replaced without asking
    // Both films are accepted: the whole 01-001 replaces the incomplete copy, and 01-002 is new.
    QCOMPARE(accepted, 2);
    QCOMPARE(whole->FilmsLeftIncomplete(), 0);
    // The replacement leaves a single row for the film, not a second copy beside the partial one.
    QCOMPARE(rig.DB.count(QStringLiteral("films"), QStringLiteral("film_number = '01-001'")), 1);
    QCOMPARE(rig.Film(QStringLiteral("01-001")).value("frame_count").toInt(), framesWhole);
    QCOMPARE(rig.FramesOf(QStringLiteral("01-001")).size(), framesWhole);
    QCOMPARE(rig.Film(QStringLiteral("01-001")).value("incomplete").toInt(), 0);
    QVERIFY(whole->TakeLastErrorMessage().contains(QLatin1String("Film 01-001 was incomplete in the library")));

    // A whole copy in the library is a duplicate like any other.
    auto later = rig.NewDriver();
    later->OnFilmAlreadyExists = again->OnFilmAlreadyExists;
    QVERIFY(later->DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 0);
    // Both films are whole in the library now, so each is offered and declined. asked grows by
    // 01-001 and 01-002.
    QCOMPARE(asked, (QStringList{"01-001", "01-001", "01-002"}));
}

// A full memory at the link's own pace: Cancel is seen before the next
// command, the fetch stops within a second, and nothing is stored.
void Tst1VDownload::cancelDuringTheFetchStopsAtOnceWithNothingStored()
{
    T1VRig rig(QStringLiteral("full"));
    // Wire timing paces the emulated link, so the fetch takes real time and the cancel at 400 ms
    // lands while it is still running.
    rig.Port->SetWireTiming(true);
    constexpr int kCancelAfterMsec = 400;
    QElapsedTimer clock;
    qsizetype commandsAtCancel = -1;
    // Returns false for the first 400 ms, then true from then on. It records how many commands the
    // camera had received at the first true answer.
    rig.Driver->CancelRequested = [&] {
        if (clock.elapsed() < kCancelAfterMsec)
            return false;
        if (commandsAtCancel < 0)
            commandsAtCancel = rig.Camera->Received().size();
        return true;
    };
    int downloaded = 0, accepted = 0;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(EImportCancelled, rig.Driver->DownloadFilmData(downloaded, accepted));
    // Measured from the moment cancelling began, not from the start of the download.
    const qint64 stoppedAfter = clock.elapsed() - kCancelAfterMsec;
    QVERIFY2(stoppedAfter < 1000, qPrintable(QStringLiteral("%1 ms").arg(stoppedAfter)));
    // The fetch was under way, and no command followed the cancel.
    QVERIFY(rig.Camera->Received().count(uint8_t(eos1v::kNextFrame)) > 1);
    // An equal count shows that no command was sent after Cancel was first reported.
    QCOMPARE(rig.Camera->Received().size(), commandsAtCancel);
    QCOMPARE(rig.Films(), 0);
    QCOMPARE(rig.Frames(), 0);
    QCOMPARE(rig.Driver->FilmsCommitted(), 0);
}

void Tst1VDownload::wrongStartDateIsStoredAsUnknown()
{
    T1VRig rig(QStringLiteral("01-001x2; 01-002x2+basic"));
    // Header of the second roll (index 1). The byte changed below is reinserted as that roll's
    // header answer.
    QByteArray header = rig.Camera->Rolls().at(1).Header();
    header[20] = char(0x13); // month 13
    rig.Camera->SetRawAnswer(1, -1, header);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 2);
    // An invalid start date is stored as NULL instead of failing the roll. Its basic frames, which
    // would take the film's start, get NULL as well.
    QVERIFY(rig.Film(QStringLiteral("01-002")).isNull("shoot_start_date"));
    QCOMPARE(text(rig.FramesOf(QStringLiteral("01-002")).at(0), "frame_date"), QStringLiteral("<NULL>"));
    // The fault affects only roll 01-002. The first roll keeps its start date.
    QVERIFY(!rig.Film(QStringLiteral("01-001")).isNull("shoot_start_date"));
}

void Tst1VDownload::pauseInsideAnAnswerIsReadThrough_data()
{
    // Count of bytes the camera sends before pausing, counted across the whole download.
    QTest::addColumn<int>("pauseAfter");
    QTest::addColumn<int>("pauseMsec");
    // Answers of the download: wake 1 byte, ID 6, roll count 5, the header
    // 36 (bytes 12-47), then frames of 28.
    QTest::newRow("after the echo of the header") << 13 << 100;
    QTest::newRow("after the length of the header") << 14 << 100;
    QTest::newRow("inside the header data") << 30 << 100;
    // The first frame answer spans bytes 48 to 75, so the pause comes right before its last byte,
    // the sum.
    QTest::newRow("before the sum of a frame") << 48 + 27 << 100;
    // The roll-count answer spans bytes 7 to 11. This pause is held longer, 300 ms.
    QTest::newRow("inside the roll count") << 9 << 300;
}

// The answer's length is known, so a pause inside it is no end.
void Tst1VDownload::pauseInsideAnAnswerIsReadThrough()
{
    QFETCH(int, pauseAfter);
    QFETCH(int, pauseMsec);
    T1VRig rig(QStringLiteral("01-001x3; 01-002x2"));
    TEmulatorFaults faults;
    faults.PauseAfterBytes = pauseAfter;
    faults.PauseMsec = pauseMsec;
    rig.Camera->SetFaults(faults);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    // On failure the driver's error message is printed in place of a bare check.
    QVERIFY2(!rig.Driver->LastFilmDataDownloadInterrupted(), qPrintable(rig.Driver->TakeLastErrorMessage()));
    QCOMPARE(accepted, 2);
    // All 3 + 2 frames arrive despite the pause.
    QCOMPARE(rig.Frames(), 5);
}

// Attention bytes before, instead of and after answers all through a
// download (after a short frame answer the F4 arrives within the read).
void Tst1VDownload::attentionBytesDoNotChangeTheResult()
{
    const QString films = QStringLiteral("01-001x5; 01-002x3+split");
    // A download without attention bytes gives the reference library to compare against.
    T1VRig clean(films);
    int downloaded = 0, accepted = 0;
    QVERIFY(clean.Driver->DownloadFilmData(downloaded, accepted));

    // The emulator is built on its own so attention bytes can be added before the rig takes
    // ownership of it.
    auto camera = T1VEmulator::FromSpec(films);
    // 0 wake, 1 ID, 2 roll count, 3 header, 4.. frames.
    camera->AddAttention(3, T1VAttention::After);
    camera->AddAttention(5, T1VAttention::After);
    camera->AddAttention(7, T1VAttention::Instead);
    camera->AddAttention(9, T1VAttention::Before);
    camera->AddAttention(12, T1VAttention::After);
    camera->AddAttention(14, T1VAttention::Instead);
    T1VRig rig(std::move(camera));
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));
    QVERIFY(!rig.Driver->LastFilmDataDownloadInterrupted());
    QCOMPARE(accepted, 2);
    // Row-by-row equality with the clean download shows that attention bytes changed no stored
    // value.
    QCOMPARE(contents(rig), contents(clean));
    // Six attention points, each acknowledged by exactly one F4. This includes the Instead cases,
    // where no answer came with the attention byte.
    QCOMPARE(rig.Camera->Received().count(uint8_t(0xF4)), 6);
}

void Tst1VDownload::gridAndInfoStrip()
{
    T1VRig rig(kFilms);
    int downloaded = 0, accepted = 0;
    QVERIFY(rig.Driver->DownloadFilmData(downloaded, accepted));

    // The list passed in is replaced whole: the "old" column does not appear among the headers
    // that follow.
    QList<TFrameGridColumn> columns{{QStringLiteral("old"), QStringLiteral("lens")}};
    rig.Driver->ProcessFrameGridColumns(columns);
    QStringList headers;
    for (const TFrameGridColumn &c : columns)
        headers << c.Header;
    QCOMPARE(headers, (QStringList{"#", "Date/Time", "Tv", "Av", "Include"}));
    // Column 1 is Date/Time, which should read N/A when empty, at a width of 140.
    QCOMPARE(columns.at(1).Format, TColumnFormat::OrNA);
    QCOMPARE(columns.at(1).Width, 140);

    const QSqlRecord film = rig.Film(QStringLiteral("01-012"));
    // The stale entry is absent from the expected result, so FillImageDetails clears the list
    // before filling it.
    QStringList details{QStringLiteral("stale=1")};
    // Frame index 1 of 01-012 has the values that the frameColumns rows check for that frame:
    // 1/125, Partial, 35mm, AI-Servo, +0.3 EV and +0.5 EV flash.
    rig.Driver->FillImageDetails(rig.FramesOf(QStringLiteral("01-012")).at(1), film, details);
    QCOMPARE(details, (QStringList{"exp_mode_letter=S", "flash=1", "flash_exp_comp=+0.5 EV", "1=1/125", "2=F/8",
                                   "3=Partial", "4=35mm", "5=AF", "9=AI-Servo", "6=+0.3 EV", "8=ISO 100"}));
    // Frame index 3 is the Manual frame. Its compensation shows as "-.- EV", and it has no flash.
    rig.Driver->FillImageDetails(rig.FramesOf(QStringLiteral("01-012")).at(3), film, details);
    QVERIFY(details.contains(QStringLiteral("6=-.- EV")));
    QVERIFY(details.contains(QStringLiteral("flash=0")));
    rig.Driver->FillImageDetails(rig.FramesOf(QStringLiteral("01-013")).at(1), film, details);
    QVERIFY(details.contains(QStringLiteral("7=Mult")));
    rig.Driver->FillImageDetails(rig.FramesOf(QStringLiteral("01-012")).at(2), film, details);
    QVERIFY(details.contains(QStringLiteral("5=MF")));
    // A manual-focus frame gives no focus-mode entry at all.
    QVERIFY(!details.join(QLatin1Char(',')).contains(QLatin1String("9=")));
    // An empty frame record leaves the list empty.
    rig.Driver->FillImageDetails(QSqlRecord(), film, details);
    QVERIFY(details.isEmpty());
}

QTEST_GUILESS_MAIN(Tst1VDownload)
#include "tst_1v_download.moc"
