/*
 * Import tests for the TCamera_Maxxum_7 and TCamera_Maxxum_9 drivers against a test film database.
 * Each test writes a data file into a temporary directory with the fixture helpers, binds a fresh
 * driver to the database through driverFor, calls ImportDataFromFile and reads back the films and
 * frames tables. The checks cover the decoded columns, that a failing file stores nothing, the
 * OnFilmAlreadyExists question on reimport, the frame grid columns and image detail lines the
 * drivers build, and the fixed slots of the camera registry. The AfterAddFilm and
 * OnFilmAlreadyExists callbacks are set on a driver instance before it imports.
 */
#include "cameras/camera_class_list.h"
#include "cameras/data_file_fixtures.h"
#include "cameras/drivers/maxxum/camera_maxxum_7.h"
#include "cameras/drivers/maxxum/camera_maxxum_9.h"
#include "cameras/test_cameras.h"
#include "common/sql_text.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace fixtures;

// Maxxum 7 and 9 film files into the film library: rows, rollbacks,
// duplicates, and the frame decoding for grid and info strip.
class TestMaxxumImport : public QObject {
    Q_OBJECT
private slots:
    // Resets the default locale before each test, so decimal parsing during import starts from the
    // C locale.
    void init() { QLocale::setDefault(QLocale::c()); }

    void maxxum7FilmAndFrames();
    void maxxum7HeaderWithoutFilmSpeed();
    void malformedMaxxum7FileStoresNothing_data();
    void malformedMaxxum7FileStoresNothing();
    void filesThatAreNotMaxxum7Films_data();
    void filesThatAreNotMaxxum7Films();
    void utf16FileWithByteOrderMarkImports();
    void reimportAsksBeforeReplacing();
    void replacementThatFailsKeepsTheOldFilm();
    void otherBodySameFilmNumberIsNewFilm();

    void maxxum9FilmAndFrames();
    void maxxum9RollWithoutFilmSpeeds();
    void maxxum9BadRowsFailTheFilm_data();
    void maxxum9BadRowsFailTheFilm();

    void gridColumnsAndImageDetails();
    void registryPositionsAndTags();

private:
    // Every file a test writes lives in FDir, which is removed together with the test object.
    QString path(const QString &name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

namespace {

// Three ten-field frames: number, shutter, aperture, lens, compensation, exposure mode, metering,
// flash, date and time. Row 2 covers bulb, no lens contact, an unknown lens, manual mode, a flash
// fired at -0.5 and a four-digit year. Row 3 covers a one-second exposure, a lowercase mode letter
// and a zero compensation. The dates run from 16/4/12 9:05 to 16/4/13 10:00.
QStringList goodMaxxum7Rows()
{
    return {
        row({"1", "250", "5.6", "50/1.4", "+0.7", "P", "Multi", "-", "16/4/12", "9:05"}),
        row({"2", "bulb", "--", "----/", "-1.3", "M", "Spot", "-0.5", "2016/04/12", "23:59"}),
        row({"3", "1\"", "8", "28/2.8", "0.0", "a", "ave", "-", "16/4/13", "10:00"}),
    };
}

// Each call builds a separate driver on the test database's connection. Callbacks set on one
// driver do not reach another, but all drivers write to the same tables.
template <class TCamera>
std::unique_ptr<TCamera> driverFor(const TTestFilmDB &db)
{
    auto camera = std::make_unique<TCamera>();
    camera->SetFilmDB(db.db());
    return camera;
}

} // namespace

void TestMaxxumImport::maxxum7FilmAndFrames()
{
    TTestFilmDB db;
    const QString file = path(QStringLiteral("m7.txt"));
    // The empty line and "trailing junk" after the frames must be ignored, since the film ends up
    // with exactly three frames.
    QVERIFY(writeLines(file, maxxum7File(QStringLiteral("dn1-0012,ISO:100"),
                                         goodMaxxum7Rows() + QStringList{QString(), QStringLiteral("trailing junk")})));
    // The check gets its own variable, so file is passed unchanged to the import below whatever
    // the check does with its argument.
    QString checked = file;
    QVERIFY(TCamera_Maxxum_7::IsFilmDataFile(checked));
    QVERIFY(!TCamera_Maxxum_9::IsFilmDataFile(checked));

    auto camera = driverFor<TCamera_Maxxum_7>(db);
    QList<int> added;
    // AfterAddFilm must run once, with the id of the new film row.
    camera->AfterAddFilm = [&](int id) { added << id; };
    QVERIFY(camera->ImportDataFromFile(file));

    const QList<QSqlRecord> films = records(db.db(), QStringLiteral("SELECT * FROM films"));
    QCOMPARE(films.size(), 1);
    const QSqlRecord &film = films.first();
    QCOMPARE(added, QList<int>{film.value("id").toInt()});
    QCOMPARE(film.value("camera_type_tag").toString(), QStringLiteral("M7D"));
    QCOMPARE(film.value("camera_name").toString(), QStringLiteral("Minolta DM7"));
    QCOMPARE(film.value("camera_short_name").toString(), QStringLiteral("DM7"));
    // From the header "dn1-0012,ISO:100": the digit after "dn" is camera number 1, and the four
    // digits after the dash are the film number, kept as the text "0012" and as the integer 12.
    // ISO:100 is the film speed.
    QCOMPARE(film.value("camera_number").toString(), QStringLiteral("1"));
    QCOMPARE(film.value("film_number").toString(), QStringLiteral("0012"));
    QCOMPARE(film.value("film_number_int").toInt(), 12);
    QCOMPARE(film.value("iso").toInt(), 100);
    QCOMPARE(film.value("frame_count").toInt(), 3);
    // The start and end dates match frames 1 and 3. The download date is only required to be a
    // valid time.
    QCOMPARE(halvex::dbTextToDateTime(film.value("shoot_start_date").toString()),
             QDateTime(QDate(2016, 4, 12), QTime(9, 5)));
    QCOMPARE(halvex::dbTextToDateTime(film.value("shoot_end_date").toString()),
             QDateTime(QDate(2016, 4, 13), QTime(10, 0)));
    QVERIFY(halvex::dbTextToDateTime(film.value("download_date").toString()).isValid());
    // The film's raw_data keeps the header line's bytes, and each frame's raw_data keeps its own
    // row.
    QCOMPARE(film.value("raw_data").toByteArray(), QByteArray("dn1-0012,ISO:100"));

    const QList<QSqlRecord> frames =
        records(db.db(), QStringLiteral("SELECT * FROM frames ORDER BY frame_number"));
    QCOMPARE(frames.size(), 3);
    const QSqlRecord &f1 = frames.at(0);
    QCOMPARE(f1.value("frame_number").toInt(), 1);
    QCOMPARE(f1.value("is_bulb").toInt(), 0);
    // 1/250 s is stored as 10/2500, f/5.6 as 56/10 and a 50 mm focal length as 500/10. Every Exif
    // rational here is in tenths.
    QCOMPARE(f1.value("shutter_speed_text").toString(), QStringLiteral("1/250"));
    QCOMPARE(f1.value("shutter_speed_exif").toString(), QStringLiteral("10/2500"));
    QCOMPARE(f1.value("aperture_text").toString(), QStringLiteral("f/5.6"));
    QCOMPARE(f1.value("aperture_exif").toString(), QStringLiteral("56/10"));
    QCOMPARE(f1.value("lens").toString(), QStringLiteral("50mm f/1.4"));
    QCOMPARE(f1.value("focal_length_text").toString(), QStringLiteral("50mm"));
    QCOMPARE(f1.value("focal_length_exif").toString(), QStringLiteral("500/10"));
    QCOMPARE(f1.value("exp_comp_text").toString(), QStringLiteral("0.7 EV"));
    QCOMPARE(f1.value("exp_comp_exif").toString(), QStringLiteral("7/10"));
    QCOMPARE(f1.value("exposure_mode_text").toString(), QStringLiteral("Program"));
    QCOMPARE(f1.value("exposure_mode_exif").toString(), QStringLiteral("2"));
    QCOMPARE(f1.value("exposure_mode_letter").toString(), QStringLiteral("P"));
    QCOMPARE(f1.value("metering_mode_text").toString(), QStringLiteral("Multi"));
    QCOMPARE(f1.value("metering_mode_exif").toString(), QStringLiteral("5"));
    QCOMPARE(f1.value("flash_exif").toString(), QStringLiteral("0"));
    QCOMPARE(f1.value("flash_metering_mode_text").toString(), QStringLiteral("No flash"));
    QCOMPARE(f1.value("flash_exp_comp").toString(), QStringLiteral("0 EV"));
    QCOMPARE(halvex::dbTextToDateTime(f1.value("frame_date").toString()), QDateTime(QDate(2016, 4, 12), QTime(9, 5)));
    QCOMPARE(f1.value("raw_data").toByteArray(), goodMaxxum7Rows().at(0).toUtf8());

    const QSqlRecord &f2 = frames.at(1);
    // A bulb frame gets an empty Exif exposure time. The "--" aperture and "----/" lens store
    // "F--", an empty lens and "--" as focal text.
    QCOMPARE(f2.value("is_bulb").toInt(), 1);
    QCOMPARE(f2.value("shutter_speed_text").toString(), QStringLiteral("Bulb"));
    QVERIFY(f2.value("shutter_speed_exif").toString().isEmpty());
    QCOMPARE(f2.value("aperture_text").toString(), QStringLiteral("F--"));
    QVERIFY(f2.value("lens").toString().isEmpty());
    QCOMPARE(f2.value("focal_length_text").toString(), QStringLiteral("--"));
    QCOMPARE(f2.value("exposure_mode_letter").toString(), QStringLiteral("M"));
    QCOMPARE(f2.value("flash_exif").toString(), QStringLiteral("1"));
    QCOMPARE(f2.value("flash_metering_mode_text").toString(), QStringLiteral("TTL"));
    QCOMPARE(f2.value("flash_exp_comp").toString(), QStringLiteral("-0.5 EV"));

    const QSqlRecord &f3 = frames.at(2);
    QCOMPARE(f3.value("shutter_speed_text").toString(), QStringLiteral("1\""));
    QCOMPARE(f3.value("shutter_speed_exif").toString(), QStringLiteral("10/10"));
    // Frame 3's lowercase "a" is stored as the letter "A".
    QCOMPARE(f3.value("exposure_mode_letter").toString(), QStringLiteral("A"));
    QCOMPARE(f3.value("exp_comp_text").toString(), QStringLiteral("0 EV"));
}

void TestMaxxumImport::maxxum7HeaderWithoutFilmSpeed()
{
    TTestFilmDB db;
    const QString file = path(QStringLiteral("iso0.txt"));
    // The header may sit inside a longer line and in any letter case.
    QVERIFY(writeLines(file, maxxum7File(QStringLiteral("  Roll DN3-0007,iso:0 (saved)"), {maxxum7Row(1)})));
    QVERIFY(driverFor<TCamera_Maxxum_7>(db)->ImportDataFromFile(file));
    QCOMPARE(db.scalar(QStringLiteral("SELECT camera_number FROM films")).toString(), QStringLiteral("3"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT film_number FROM films")).toString(), QStringLiteral("0007"));
    // A film speed of 0 is stored as NULL here. The 9 driver, by contrast, stores 0 when no frame
    // has a speed.
    QVERIFY(db.scalar(QStringLiteral("SELECT iso FROM films")).isNull());
    QCOMPARE(db.count(QStringLiteral("frames")), 1);
}

// Each row set spoils one frame of an otherwise valid file. Nine fields drop the time, and eleven
// append a tab field. Other sets use an unknown mode letter, a frame number "two" replacing the
// leading "2", an impossible date, an unreadable shutter, and a last row cut after 20 characters.
// Any of these must fail the whole film.
void TestMaxxumImport::malformedMaxxum7FileStoresNothing_data()
{
    QTest::addColumn<QStringList>("rows");
    const QStringList good = goodMaxxum7Rows();
    QStringList nine = good;
    nine[1] = row({"2", "250", "5.6", "50/1.4", "+0.7", "P", "Multi", "-", "16/4/12"});
    QStringList eleven = good;
    eleven[1] = good.at(1) + QStringLiteral("\textra");
    QTest::newRow("9 fields") << nine;
    QTest::newRow("11 fields") << eleven;
    QTest::newRow("exposure mode X") << QStringList{good.at(0), maxxum7Row(2, QStringLiteral("250"), QStringLiteral("X"))};
    QTest::newRow("frame number not a number") << QStringList{good.at(0), QString(good.at(1)).replace(0, 1, "two")};
    QTest::newRow("bad date") << QStringList{maxxum7Row(1, "250", "P", "16/13/40")};
    QTest::newRow("bad shutter") << QStringList{maxxum7Row(1, QStringLiteral("1/x"))};
    QTest::newRow("cut off in the last row") << QStringList{good.at(0), good.at(1).left(20)};
}

void TestMaxxumImport::malformedMaxxum7FileStoresNothing()
{
    QFETCH(QStringList, rows);
    TTestFilmDB db;
    const QString file = path(QStringLiteral("bad.txt"));
    QVERIFY(writeLines(file, maxxum7File(QStringLiteral("dn1-0012,ISO:100"), rows)));
    auto camera = driverFor<TCamera_Maxxum_7>(db);
    bool added = false;
    camera->AfterAddFilm = [&](int) { added = true; };
    // The import returns false, AfterAddFilm never runs and both tables stay empty, even when
    // valid frames come before the bad one.
    QVERIFY(!camera->ImportDataFromFile(file));
    QVERIFY(!added);
    QCOMPARE(db.count(QStringLiteral("films")), 0);
    QCOMPARE(db.count(QStringLiteral("frames")), 0);
    // The connection is usable again: no transaction was left open.
    QVERIFY(writeLines(file, maxxum7File(QStringLiteral("dn1-0012,ISO:100"), goodMaxxum7Rows())));
    QVERIFY(camera->ImportDataFromFile(file));
}

// Inputs that must not import: random bytes from seed 7, so every run sees the same bytes; an
// empty file; headers with no frame rows; a header of the other body; a twelve-digit film number;
// and UTF-16 text without a byte order mark, built by following each ASCII byte with a zero byte.
void TestMaxxumImport::filesThatAreNotMaxxum7Films_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray random(4096, '\0');
    QRandomGenerator generator(7);
    for (char &c : random)
        c = char(generator.bounded(256));
    QByteArray utf16NoMark;
    for (char c : QByteArray("dn1-0012,ISO:100\r\nh\r\n1\t250\r\n"))
        utf16NoMark.append(c).append('\0');
    QTest::newRow("random bytes") << random;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << QByteArray("dn1-0012,ISO:100\r\n");
    QTest::newRow("header and headings only") << QByteArray("dn1-0012,ISO:100\r\nheadings\r\n");
    QTest::newRow("Maxxum 9 file") << QByteArray("DNO-0034\r\nheadings\r\n1\r\n");
    QTest::newRow("film number too long") << QByteArray("dn1-123456789012,ISO:100\r\nh\r\n") + maxxum7Row(1).toUtf8();
    QTest::newRow("UTF-16 without mark") << utf16NoMark;
}

void TestMaxxumImport::filesThatAreNotMaxxum7Films()
{
    QFETCH(QByteArray, bytes);
    TTestFilmDB db;
    const QString file = path(QStringLiteral("other.txt"));
    QVERIFY(writeBytes(file, bytes));
    QVERIFY(!driverFor<TCamera_Maxxum_7>(db)->ImportDataFromFile(file));
    QCOMPARE(db.count(QStringLiteral("films")), 0);
    // A path that was never written is neither recognised nor imported.
    QString missing = path(QStringLiteral("missing.txt"));
    QVERIFY(!TCamera_Maxxum_7::IsFilmDataFile(missing));
    QVERIFY(!driverFor<TCamera_Maxxum_7>(db)->ImportDataFromFile(missing));
}

// The same file as in maxxum7FilmAndFrames, written as UTF-16 little-endian after the FF FE mark,
// is recognised and imports all three frames.
void TestMaxxumImport::utf16FileWithByteOrderMarkImports()
{
    TTestFilmDB db;
    const QString text = maxxum7File(QStringLiteral("dn1-0012,ISO:100"), goodMaxxum7Rows()).join(QStringLiteral("\r\n"));
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const QString file = path(QStringLiteral("utf16.txt"));
    QVERIFY(writeBytes(file, bytes));
    QString checked = file;
    QVERIFY(TCamera_Maxxum_7::IsFilmDataFile(checked));
    QVERIFY(driverFor<TCamera_Maxxum_7>(db)->ImportDataFromFile(file));
    QCOMPARE(db.count(QStringLiteral("frames")), 3);
}

// The second driver finds the film already stored under the same camera and film numbers, so it
// asks OnFilmAlreadyExists and passes the stored film's id and numbers. With allow left false, the
// import returns false and nothing changes. With allow set true, the film is replaced and there is
// still one film with three frames.
void TestMaxxumImport::reimportAsksBeforeReplacing()
{
    TTestFilmDB db;
    const QString file = path(QStringLiteral("again.txt"));
    QVERIFY(writeLines(file, maxxum7File(QStringLiteral("dn1-0012,ISO:100"), goodMaxxum7Rows())));
    QVERIFY(driverFor<TCamera_Maxxum_7>(db)->ImportDataFromFile(file));
    const int firstId = db.scalar(QStringLiteral("SELECT id FROM films")).toInt();
    // Marks every stored frame, so the test can tell afterwards whether the old frame rows
    // outlived the replacement.
    QVERIFY(db.exec(QStringLiteral("UPDATE frames SET exif_title='old'")));

    auto camera = driverFor<TCamera_Maxxum_7>(db);
    QList<TFilmInfo> asked;
    bool answer = false;
    camera->OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &allow) {
        asked << info;
        allow = answer;
    };
    QVERIFY(!camera->ImportDataFromFile(file));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().FilmID, firstId);
    QCOMPARE(asked.first().FilmNumber, QStringLiteral("0012"));
    QCOMPARE(asked.first().CameraNumber, QStringLiteral("1"));
    QCOMPARE(db.count(QStringLiteral("films")), 1);

    answer = true;
    QVERIFY(camera->ImportDataFromFile(file));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.count(QStringLiteral("frames")), 3);
    // No frame keeps the 'old' title after the accepted replacement.
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("exif_title='old'")), 0);
}

// The replacement file's second frame has an unknown mode letter. Even with allow set, the failed
// import must leave the old film and all three of its marked frames untouched, so the removal of
// the old film is undone along with the new one.
void TestMaxxumImport::replacementThatFailsKeepsTheOldFilm()
{
    TTestFilmDB db;
    const QString file = path(QStringLiteral("replace.txt"));
    QVERIFY(writeLines(file, maxxum7File(QStringLiteral("dn1-0012,ISO:100"), goodMaxxum7Rows())));
    QVERIFY(driverFor<TCamera_Maxxum_7>(db)->ImportDataFromFile(file));
    QVERIFY(db.exec(QStringLiteral("UPDATE frames SET exif_title='kept'")));

    QVERIFY(writeLines(file, maxxum7File(QStringLiteral("dn1-0012,ISO:100"),
                                         {maxxum7Row(1), maxxum7Row(2, QStringLiteral("250"), QStringLiteral("X"))})));
    auto camera = driverFor<TCamera_Maxxum_7>(db);
    camera->OnFilmAlreadyExists = [](const TFilmInfo &, bool &allow) { allow = true; };
    QVERIFY(!camera->ImportDataFromFile(file));
    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("exif_title='kept'")), 3);
}

// Two files that differ only in the camera digit (dn1, dn2) but share film number 0012 are
// separate films: no question is asked and two film rows exist. The callback only records whether
// it ran.
void TestMaxxumImport::otherBodySameFilmNumberIsNewFilm()
{
    TTestFilmDB db;
    const QString first = path(QStringLiteral("body1.txt"));
    const QString second = path(QStringLiteral("body2.txt"));
    QVERIFY(writeLines(first, maxxum7File(QStringLiteral("dn1-0012,ISO:100"), {maxxum7Row(1)})));
    QVERIFY(writeLines(second, maxxum7File(QStringLiteral("dn2-0012,ISO:100"), {maxxum7Row(1)})));
    auto camera = driverFor<TCamera_Maxxum_7>(db);
    bool asked = false;
    camera->OnFilmAlreadyExists = [&](const TFilmInfo &, bool &) { asked = true; };
    QVERIFY(camera->ImportDataFromFile(first));
    QVERIFY(camera->ImportDataFromFile(second));
    QVERIFY(!asked);
    QCOMPARE(db.count(QStringLiteral("films")), 2);
}

// The header "DNO-0034" has no camera number, so camera_number is NULL, and film number 0034
// becomes 34. The film's iso comes from the frames, 400 here, while frame 1 with speed "0" stores
// a NULL iso.
void TestMaxxumImport::maxxum9FilmAndFrames()
{
    TTestFilmDB db;
    const QString file = path(QStringLiteral("m9.txt"));
    QVERIFY(writeLines(file, maxxum9File(QStringLiteral("DNO-0034"),
                                         {maxxum9Row(1, "M", "off", "", "0"), maxxum9Row(2, "s", "rear", "+0.5", "400"),
                                          maxxum9Row(3, "c", "ON", "-1.0", "400")})));
    QString checked = file;
    QVERIFY(TCamera_Maxxum_9::IsFilmDataFile(checked));
    QVERIFY(!TCamera_Maxxum_7::IsFilmDataFile(checked));
    QVERIFY(driverFor<TCamera_Maxxum_9>(db)->ImportDataFromFile(file));

    const QList<QSqlRecord> films = records(db.db(), QStringLiteral("SELECT * FROM films"));
    QCOMPARE(films.size(), 1);
    QCOMPARE(films.first().value("camera_type_tag").toString(), QStringLiteral("M9D"));
    QCOMPARE(films.first().value("camera_name").toString(), QStringLiteral("Minolta DM9"));
    QVERIFY(films.first().value("camera_number").isNull());
    QCOMPARE(films.first().value("film_number").toString(), QStringLiteral("0034"));
    QCOMPARE(films.first().value("film_number_int").toInt(), 34);
    QCOMPARE(films.first().value("iso").toInt(), 400);
    QCOMPARE(films.first().value("frame_count").toInt(), 3);

    const QList<QSqlRecord> frames = records(db.db(), QStringLiteral("SELECT * FROM frames ORDER BY frame_number"));
    QCOMPARE(frames.size(), 3);
    // Focus "M" gives MF with autofocus off, and "s" gives AF-S with autofocus on.
    QCOMPARE(frames.at(0).value("focus_mode_text").toString(), QStringLiteral("MF"));
    QCOMPARE(frames.at(0).value("focus_af_enabled").toInt(), 0);
    QCOMPARE(frames.at(0).value("flash_metering_mode_text").toString(), QStringLiteral("No flash"));
    QCOMPARE(frames.at(0).value("flash_exp_comp").toString(), QStringLiteral("0 EV"));
    QCOMPARE(frames.at(0).value("flash_exif").toString(), QStringLiteral("0"));
    QVERIFY(frames.at(0).value("iso").isNull());
    // Drive mode, lens and date are not among maxxum9Row's arguments, so these values come from
    // that fixture.
    QCOMPARE(frames.at(0).value("drive_mode_text").toString(), QStringLiteral("Single"));
    QCOMPARE(frames.at(1).value("focus_mode_text").toString(), QStringLiteral("AF-S"));
    QCOMPARE(frames.at(1).value("focus_af_enabled").toInt(), 1);
    QCOMPARE(frames.at(1).value("flash_sync_mode_text").toString(), QStringLiteral("Rear Curtain"));
    QCOMPARE(frames.at(1).value("flash_exp_comp").toString(), QStringLiteral("0.5 EV"));
    QCOMPARE(frames.at(1).value("iso").toInt(), 400);
    QCOMPARE(frames.at(2).value("flash_sync_mode_text").toString(), QStringLiteral("Normal"));
    QCOMPARE(frames.at(2).value("lens").toString(), QStringLiteral("35mm f/4"));
    QCOMPARE(halvex::dbTextToDateTime(frames.at(2).value("frame_date").toString()),
             QDateTime(QDate(2004, 7, 1), QTime(14, 3)));
}

// Frame speeds "0" and "--" both store NULL in frames.iso. With no speed on any frame, the film's
// iso is 0, not NULL.
void TestMaxxumImport::maxxum9RollWithoutFilmSpeeds()
{
    TTestFilmDB db;
    const QString file = path(QStringLiteral("m9none.txt"));
    QVERIFY(writeLines(file, maxxum9File(QStringLiteral("dno-0035"),
                                         {maxxum9Row(1, "S", "off", "", "0"), maxxum9Row(2, "S", "off", "", "--")})));
    QVERIFY(driverFor<TCamera_Maxxum_9>(db)->ImportDataFromFile(file));
    QCOMPARE(db.scalar(QStringLiteral("SELECT iso FROM films")).toInt(), 0);
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("iso IS NULL")), 2);
}

// A good row has 19 tab-separated fields: section(0, 17) keeps 18, and appending "\tmore" makes
// 20. The other rows use an empty flash mode, flash "on" with no compensation, and a row of the
// other body. Each is placed as frame 2 after a valid frame 1.
void TestMaxxumImport::maxxum9BadRowsFailTheFilm_data()
{
    QTest::addColumn<QString>("badRow");
    const QString good = maxxum9Row(2, "S", "off", "", "400");
    QTest::newRow("18 fields") << good.section(QLatin1Char('\t'), 0, 17);
    QTest::newRow("20 fields") << good + QStringLiteral("\tmore");
    QTest::newRow("empty flash mode") << maxxum9Row(2, "S", "", "", "400");
    QTest::newRow("flash on, no compensation") << maxxum9Row(2, "S", "on", "", "400");
    QTest::newRow("Maxxum 7 row") << maxxum7Row(2);
}

void TestMaxxumImport::maxxum9BadRowsFailTheFilm()
{
    QFETCH(QString, badRow);
    TTestFilmDB db;
    const QString file = path(QStringLiteral("m9bad.txt"));
    QVERIFY(writeLines(file, maxxum9File(QStringLiteral("DNO-0034"), {maxxum9Row(1, "S", "off", "", "400"), badRow})));
    // The valid first frame is not kept either, because one bad row fails the whole film.
    QVERIFY(!driverFor<TCamera_Maxxum_9>(db)->ImportDataFromFile(file));
    QCOMPARE(db.count(QStringLiteral("films")), 0);
    QCOMPARE(db.count(QStringLiteral("frames")), 0);
}

// Imports one film from each body, so that the grid columns and image details can be checked for
// both drivers.
void TestMaxxumImport::gridColumnsAndImageDetails()
{
    TTestFilmDB db;
    const QString m7 = path(QStringLiteral("d7.txt"));
    const QString m9 = path(QStringLiteral("d9.txt"));
    QVERIFY(writeLines(m7, maxxum7File(QStringLiteral("dn1-0012,ISO:100"), goodMaxxum7Rows())));
    QVERIFY(writeLines(m9, maxxum9File(QStringLiteral("DNO-0034"), {maxxum9Row(1, "s", "rear", "-1.0", "800")})));
    auto camera7 = driverFor<TCamera_Maxxum_7>(db);
    auto camera9 = driverFor<TCamera_Maxxum_9>(db);
    QVERIFY(camera7->ImportDataFromFile(m7));
    QVERIFY(camera9->ImportDataFromFile(m9));

    // Starts with a stale column, so the test can see that ProcessFrameGridColumns rebuilds the
    // list instead of adding to it.
    QList<TFrameGridColumn> columns{{QStringLiteral("stale"), QStringLiteral("x")}};
    camera7->ProcessFrameGridColumns(columns);
    QStringList headers;
    for (const TFrameGridColumn &column : columns)
        headers << column.Header;
    QCOMPARE(headers, (QStringList{"#", "Date/Time", "FL", "Flash", "Include"}));
    QCOMPARE(columns.at(1).Format, TColumnFormat::LocalDateTime);
    QCOMPARE(columns.at(1).Width, 135);
    QCOMPARE(columns.at(2).Field, QStringLiteral("focal_length_text"));
    QCOMPARE(columns.at(3).Format, TColumnFormat::FlashOnOff);
    QCOMPARE(columns.at(3).Field, QStringLiteral("flash_exif"));

    // Each lambda takes the first matching record, and each query in this test matches exactly one
    // row.
    const auto film = [&](const QString &tag) {
        return records(db.db(), QStringLiteral("SELECT * FROM films WHERE camera_type_tag='%1'").arg(tag)).first();
    };
    const auto frame = [&](const QString &tag, int number) {
        return records(db.db(), QStringLiteral("SELECT frames.* FROM frames JOIN films ON films.id=frames.film_id "
                                               "WHERE camera_type_tag='%1' AND frame_number=%2")
                                    .arg(tag)
                                    .arg(number))
            .first();
    };

    // The stale entry shows that FillImageDetails clears the list first. The keys are
    // exp_mode_letter, flash, flash_exp_comp and the numbered slots 1 to 4, 6, 8 and 9; slots 5
    // and 7 are absent for this driver. Frame 1 did not fire, so flash_exp_comp is empty even
    // though the frame row stores "0 EV", and slot 8 shows the film's speed, ISO 100.
    QStringList details{QStringLiteral("stale=1")};
    camera7->FillImageDetails(frame("M7D", 1), film("M7D"), details);
    QCOMPARE(details, (QStringList{"exp_mode_letter=P", "flash=0", "flash_exp_comp=", "1=1/250", "2=f/5.6", "3=Multi",
                                   "4=50mm", "6=0.7 EV", "8=ISO 100", "9=50mm f/1.4"}));

    // Manual mode shows the metered difference instead of the compensation;
    // these files have none.
    camera7->FillImageDetails(frame("M7D", 2), film("M7D"), details);
    QVERIFY(details.contains("6="));
    // Frame 2 fired, so flash is 1 and its compensation, -0.5 EV, appears.
    QVERIFY(details.contains("flash=1"));
    QVERIFY(details.contains("flash_exp_comp=-0.5 EV"));

    // For the other driver, slot 5 holds the focus mode and slot 8 the speed of 800 from that
    // file.
    camera9->FillImageDetails(frame("M9D", 1), film("M9D"), details);
    QVERIFY(details.contains("5=AF-S"));
    QVERIFY(details.contains("8=ISO 800"));
    QVERIFY(details.contains("flash_exp_comp=-1.0 EV"));

    // An empty frame record yields an empty list, which also clears the earlier entries.
    camera9->FillImageDetails(QSqlRecord(), film("M9D"), details);
    QVERIFY(details.isEmpty());
}

// Tags are found regardless of letter case ("m7d", "M9d"), and the two bodies take the first two
// slots. Both support file import only, with no direct download and no film deletion.
void TestMaxxumImport::registryPositionsAndTags()
{
    const TCameraClassList registry;
    const TCameraClass *m7 = registry.ClassByTag(QStringLiteral("m7d"));
    const TCameraClass *m9 = registry.ClassByTag(QStringLiteral("M9d"));
    const TCameraClass *lumu = registry.ClassByTag(QStringLiteral("lumu"));
    QVERIFY(m7 && m9 && lumu);
    QCOMPARE(registry.IndexOf(m7), 0);
    QCOMPARE(registry.IndexOf(m9), 1);
    QCOMPARE(registry.IndexOf(lumu), 8); // a fixed slot: the camera filter persists positions
    QCOMPARE(m7->GetCameraFullName(), QStringLiteral("Minolta DM7"));
    QVERIFY(m7->SupportsFileImport() && !m7->SupportsDirectFilmDownload() && !m7->SupportsFilmDeletion());
    QVERIFY(m9->SupportsFileImport() && !m9->SupportsDirectFilmDownload() && !m9->SupportsFilmDeletion());
}

QTEST_GUILESS_MAIN(TestMaxxumImport)
#include "tst_maxxum_import.moc"
