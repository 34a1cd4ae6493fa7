/*
 * Tests the Lumu light-meter import driver against files that the fixture helpers write into a
 * temporary folder, with a fresh film database for each test. The static shutter and aperture
 * decoders are checked directly through data-driven rows. The other tests write a whole file, call
 * IsFilmDataFile or ImportDataFromFile on a driver bound to the database, and read the films and
 * frames rows back with SQL. The AfterAddFilm and OnFilmAlreadyExists callbacks are set as lambdas
 * that record stored films and answer the replace question. Each test starts under the C locale,
 * so decimal points parse the same on every machine unless a test switches locale itself.
 */
#include "app/library/db_updater.h"
#include "cameras/data_file_fixtures.h"
#include "cameras/drivers/lumu/camera_lumu.h"
#include "cameras/test_cameras.h"
#include "common/sql_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

using namespace fixtures;

// Lumu light-meter exports: the film line, frames with notes, places and
// positions, the decoders, duplicates, and the info strip with its map link.
class TestLumuImport : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so the German locale set by
    // decimalCommaFileOnDecimalCommaMachine does not leak into later tests.
    void init() { QLocale::setDefault(QLocale::c()); }

    void shutterSpeed_data();
    void shutterSpeed();
    void aperture_data();
    void aperture();

    void filmAndFrames();
    void recognisesOnlyLumuFiles_data();
    void recognisesOnlyLumuFiles();
    void badFrameLineFailsTheFilm_data();
    void badFrameLineFailsTheFilm();
    void positionsThatCannotBeReadAreMissing_data();
    void positionsThatCannotBeReadAreMissing();
    void decimalCommaFileOnDecimalCommaMachine();
    void reimportAsksBeforeReplacing();
    void gridColumnsAndImageDetails();

private:
    // Builds a path inside FDir, the temporary folder that lives as long as the test object, so
    // every file written here is removed when the run ends.
    QString path(const QString &name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

namespace {

// The shipped library plus the position columns the start-up update adds.
class TLumuDB : public TTestFilmDB {
public:
    // Runs the start-up schema update on the test database so the frames table has the latitude
    // and longitude columns the import writes to.
    TLumuDB() { TDBUpdater(db()).UpdateDB(); }
};

// Returns a new driver bound to the given database; several tests make a second driver on the same
// database to import again with different callbacks.
std::unique_ptr<TCamera_Lumu> lumuDriver(const TTestFilmDB &db)
{
    auto camera = std::make_unique<TCamera_Lumu>();
    camera->SetFilmDB(db.db());
    return camera;
}

// The film line holds ISO, film name and camera name, separated by tabs; the tests expect iso 400,
// film_number Portra and camera_name Leica M6 from it.
const QString kFilmLine = QStringLiteral("400\tPortra\tLeica M6");

} // namespace

void TestLumuImport::shutterSpeed_data()
{
    // Columns: the raw field, the expected return of DecodeShutterSpeed, and the expected display
    // text and EXIF rational when it returns true.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("exif");
    // The EXIF value is a rational scaled by ten: 1/250 becomes 10/2500, and 2 seconds become
    // 20/10.
    QTest::newRow("fraction as written") << "1/250" << true << "1/250" << "10/2500";
    QTest::newRow("denominator only") << "60" << true << "1/60" << "10/600";
    QTest::newRow("seconds") << "2\"" << true << "2\"" << "20/10";
    QTest::newRow("bulb") << " BULB " << true << "Bulb" << "";
    QTest::newRow("fraction of garbage") << "1/x" << false << "" << "";
    // These rows return true with empty text and EXIF: the field is accepted but its value is
    // stored as missing, so the frame is kept; only a false return rejects the line.
    QTest::newRow("zero denominator is missing") << "1/0" << true << "" << "";
    QTest::newRow("negative seconds are missing") << "-2\"" << true << "" << "";
    QTest::newRow("absurd denominator is missing") << "1/1e300" << true << "" << "";
    QTest::newRow("empty") << "" << false << "" << "";
}

void TestLumuImport::shutterSpeed()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QString exif, text;
    // When the decoder returns false, its outputs are not checked.
    QCOMPARE(TCamera_Lumu::DecodeShutterSpeed(field, exif, text), ok);
    if (!ok)
        return;
    QTEST(text, "text");
    QTEST(exif, "exif");
    QVERIFY2(!exif.isNull(), "empty text is stored as '', never NULL");
}

void TestLumuImport::aperture_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("exif");
    // Aperture EXIF is also scaled by ten: F5.6 gives 56/10, and F16 gives 160/10.
    QTest::newRow("F5.6") << "F5.6" << true << "f/5.6" << "56/10";
    QTest::newRow("F16") << "F16" << true << "f/16" << "160/10";
    // An empty field is accepted and shown as F-- with no EXIF value; a non-empty field must be an
    // upper-case F followed by a number.
    QTest::newRow("empty") << "" << true << "F--" << "";
    QTest::newRow("lower-case f") << "f5.6" << false << "" << "";
    QTest::newRow("no prefix") << "5.6" << false << "" << "";
    QTest::newRow("prefix only") << "F" << false << "" << "";
    QTest::newRow("zero is missing") << "F0" << true << "" << "";
}

void TestLumuImport::aperture()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QString exif, text;
    QCOMPARE(TCamera_Lumu::DecodeAperture(field, exif, text), ok);
    if (!ok)
        return;
    QTEST(text, "text");
    QTEST(exif, "exif");
    QVERIFY2(!exif.isNull(), "empty text is stored as '', never NULL");
}

void TestLumuImport::filmAndFrames()
{
    TLumuDB db;
    const QString file = path(QStringLiteral("lumu.txt"));
    // The film line carries an extra fourth field, which must survive in raw_data. The blank line
    // ends the frame list, so the line after it is neither read nor counted, and frame_count is 2.
    QVERIFY(writeLines(file, lumuFile(kFilmLine + QStringLiteral("\textra"),
                                      {lumuRow(1, "1/250", "F5.6", "\"Caf\u00e9, \"\"bridge\"\"\"", "48.8566", "2.3522"),
                                       lumuRow(2, "60", "", "  plain note ", "", ""), QString(),
                                       QStringLiteral("ignored after the blank line")})));
    // IsFilmDataFile takes a non-const reference, so it gets a copy and file stays as written for
    // the import.
    QString checked = file;
    QVERIFY(TCamera_Lumu::IsFilmDataFile(checked));

    auto camera = lumuDriver(db);
    QList<int> added;
    // Collects every film id the driver reports after storing a film; exactly one id, the stored
    // film's, is expected.
    camera->AfterAddFilm = [&](int id) { added << id; };
    QVERIFY(camera->ImportDataFromFile(file));

    const QList<QSqlRecord> films = records(db.db(), QStringLiteral("SELECT * FROM films"));
    QCOMPARE(films.size(), 1);
    const QSqlRecord &film = films.first();
    QCOMPARE(added, QList<int>{film.value("id").toInt()});
    QCOMPARE(film.value("camera_type_tag").toString(), QStringLiteral("LUMU"));
    QCOMPARE(film.value("camera_name").toString(), QStringLiteral("Leica M6"));
    QCOMPARE(film.value("camera_short_name").toString(), QStringLiteral("Leica M6"));
    QCOMPARE(film.value("film_number").toString(), QStringLiteral("Portra"));
    QVERIFY(film.value("film_number_int").isNull());
    QVERIFY(film.value("camera_number").isNull());
    QCOMPARE(film.value("iso").toInt(), 400);
    QCOMPARE(film.value("frame_count").toInt(), 2);
    QCOMPARE(film.value("raw_data").toByteArray(), (kFilmLine + QStringLiteral("\textra")).toUtf8());
    // Start and end come from the first and last frames' timestamps, 18:01 and 18:02.
    QCOMPARE(halvex::dbTextToDateTime(film.value("shoot_start_date").toString()),
             QDateTime(QDate(2023, 5, 20), QTime(18, 1)));
    QCOMPARE(halvex::dbTextToDateTime(film.value("shoot_end_date").toString()),
             QDateTime(QDate(2023, 5, 20), QTime(18, 2)));

    const QList<QSqlRecord> frames = records(db.db(), QStringLiteral("SELECT * FROM frames ORDER BY frame_number"));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).value("shutter_speed_text").toString(), QStringLiteral("1/250"));
    QCOMPARE(frames.at(0).value("shutter_speed_exif").toString(), QStringLiteral("10/2500"));
    QCOMPARE(frames.at(0).value("aperture_text").toString(), QStringLiteral("f/5.6"));
    QCOMPARE(frames.at(0).value("exif_description").toString(), QStringLiteral("Caf\u00e9, \"\"bridge"));
    QCOMPARE(frames.at(0).value("latitude").toDouble(), 48.8566);
    QCOMPARE(frames.at(0).value("longitude").toDouble(), 2.3522);
    QCOMPARE(frames.at(0).value("exif_sublocation").toString(), QStringLiteral("Pont Neuf"));
    QCOMPARE(frames.at(0).value("exif_city").toString(), QStringLiteral("Paris"));
    QCOMPARE(frames.at(0).value("exif_country").toString(), QStringLiteral("France"));
    // is_bulb stays NULL for a timed shutter speed.
    QVERIFY(frames.at(0).value("is_bulb").isNull());
    QCOMPARE(frames.at(1).value("shutter_speed_text").toString(), QStringLiteral("1/60"));
    // Frame 2's empty aperture is stored as the F-- text with an empty EXIF value, and its empty
    // position fields leave both coordinates NULL.
    QCOMPARE(frames.at(1).value("aperture_text").toString(), QStringLiteral("F--"));
    QVERIFY(frames.at(1).value("aperture_exif").toString().isEmpty());
    // Blanks around the note are trimmed.
    QCOMPARE(frames.at(1).value("exif_description").toString(), QStringLiteral("plain note"));
    QVERIFY(frames.at(1).value("latitude").isNull());
    QVERIFY(frames.at(1).value("longitude").isNull());
}

void TestLumuImport::recognisesOnlyLumuFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isLumu");
    // Shared tail: the film line, a heading line and one frame row; each row below prepends its
    // own marker and column heading lines.
    const QByteArray body = "400\tPortra\tLeica M6\r\nheadings\r\n" + lumuRow(1, "60", "F8", "n", "1", "2").toUtf8();
    // The LUMU marker and the comma-separated heading match in any letter case and with blanks
    // around them.
    QTest::newRow("any letter case, blanks around") << QByteArray("lumu \r\n FILM SPEED,film name,Camera Name\r\n") + body << true;
    // A leading UTF-8 byte order mark is skipped before the marker, and bare LF line ends are
    // accepted.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFLUMU\nFilm speed,Film name,Camera name\n") + body << true;
    // Semicolons instead of commas in the heading reject the file.
    QTest::newRow("wrong heading") << QByteArray("LUMU\r\nFilm speed;Film name;Camera name\r\n") + body << false;
    QTest::newRow("Maxxum file") << QByteArray("dn1-0012,ISO:100\r\nh\r\n1\t250\r\n") << false;
    QTest::newRow("mark only") << QByteArray("LUMU") << false;
}

void TestLumuImport::recognisesOnlyLumuFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isLumu);
    TLumuDB db;
    QString file = path(QStringLiteral("maybe.txt"));
    QVERIFY(writeBytes(file, bytes));
    QCOMPARE(TCamera_Lumu::IsFilmDataFile(file), isLumu);
    // Import agrees with recognition: an unrecognised file is not imported and leaves no film row.
    QCOMPARE(lumuDriver(db)->ImportDataFromFile(file), isLumu);
    QCOMPARE(db.count(QStringLiteral("films")), isLumu ? 1 : 0);
}

void TestLumuImport::badFrameLineFailsTheFilm_data()
{
    QTest::addColumn<QString>("badLine");
    const QString good = lumuRow(2, "60", "F8", "note", "1", "2");
    // Keeps only the first ten tab-separated fields; together with the next row, this shows a
    // frame line must have exactly eleven fields.
    QTest::newRow("10 fields") << good.section(QLatin1Char('\t'), 0, 9);
    QTest::newRow("12 fields") << good + QStringLiteral("\tmore");
    QTest::newRow("aperture f5.6") << lumuRow(2, "60", "f5.6", "note", "1", "2");
    QTest::newRow("shutter garbage") << lumuRow(2, "fast", "F8", "note", "1", "2");
    // Replaces the first character, the frame number, with letters so the number no longer parses.
    QTest::newRow("frame number") << QString(good).replace(0, 1, QStringLiteral("II"));
    // A dashed date in place of the slash form rejects the line.
    QTest::newRow("date") << QString(good).replace(QStringLiteral("2023/5/20"), QStringLiteral("2023-05-20"));
}

void TestLumuImport::badFrameLineFailsTheFilm()
{
    QFETCH(QString, badLine);
    TLumuDB db;
    const QString file = path(QStringLiteral("bad.txt"));
    QVERIFY(writeLines(file, lumuFile(kFilmLine, {lumuRow(1, "60", "F8", "first", "1", "2"), badLine})));
    auto camera = lumuDriver(db);
    bool added = false;
    camera->AfterAddFilm = [&](int) { added = true; };
    // One bad line after a good one fails the whole import: no film or frame row remains and
    // AfterAddFilm is never called, so a film is stored all or nothing.
    QVERIFY(!camera->ImportDataFromFile(file));
    QVERIFY(!added);
    QCOMPARE(db.count(QStringLiteral("films")), 0);
    QCOMPARE(db.count(QStringLiteral("frames")), 0);
}

void TestLumuImport::positionsThatCannotBeReadAreMissing_data()
{
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<bool>("stored");
    // Columns: the latitude and longitude fields, and whether the frame ends up with both
    // coordinates.
    QTest::newRow("both") << "-33.8568" << "151.2153" << true;
    QTest::newRow("latitude empty") << "" << "2.35" << false;
    QTest::newRow("longitude garbage") << "48.85" << "east" << false;
    // A latitude beyond 90 degrees is treated like an unreadable one.
    QTest::newRow("latitude off the globe") << "91" << "2.35" << false;
    // Quote marks around the numbers are stripped before parsing.
    QTest::newRow("quoted numbers") << "\"48.85\"" << "\"2.35\"" << true;
}

void TestLumuImport::positionsThatCannotBeReadAreMissing()
{
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(bool, stored);
    TLumuDB db;
    const QString file = path(QStringLiteral("pos.txt"));
    QVERIFY(writeLines(file, lumuFile(kFilmLine, {lumuRow(1, "60", "F8", "n", lat, lon)})));
    // An unreadable position never fails the import; it only leaves the coordinates NULL.
    QVERIFY(lumuDriver(db)->ImportDataFromFile(file));
    // The two coordinates are stored or dropped together: if either fails, both stay NULL.
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("latitude IS NOT NULL")), stored ? 1 : 0);
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("longitude IS NOT NULL")), stored ? 1 : 0);
}

void TestLumuImport::decimalCommaFileOnDecimalCommaMachine()
{
    // The German locale writes a decimal comma; init resets to C before the next test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TLumuDB db;
    const QString file = path(QStringLiteral("comma.txt"));
    // Frame 1 uses commas and frame 2 uses points; both must give the same values.
    QVERIFY(writeLines(file, lumuFile(kFilmLine, {lumuRow(1, "60", "F5,6", "n", "48,85", "2,35"),
                                                  lumuRow(2, "60", "F5.6", "n", "48.85", "2.35")})));
    QVERIFY(lumuDriver(db)->ImportDataFromFile(file));
    // Both frames must match, so F5,6 and F5.6 both give 56/10, and 48,85 and 48.85 both give
    // latitude 48.85.
    QCOMPARE(db.count(QStringLiteral("frames"), QStringLiteral("aperture_exif='56/10' AND latitude=48.85")), 2);
}

void TestLumuImport::reimportAsksBeforeReplacing()
{
    TLumuDB db;
    const QString file = path(QStringLiteral("again.txt"));
    QVERIFY(writeLines(file, lumuFile(kFilmLine, {lumuRow(1, "60", "F8", "n", "1", "2")})));
    // The first import into an empty database adds the film without asking.
    QVERIFY(lumuDriver(db)->ImportDataFromFile(file));

    auto camera = lumuDriver(db);
    QList<TFilmInfo> asked;
    bool answer = false;
    // Records each question and answers with the current value of answer, which the test flips
    // between imports.
    camera->OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &allow) {
        asked << info;
        allow = answer;
    };
    // Refusing to replace makes the import return false, and the film from the first import stays.
    QVERIFY(!camera->ImportDataFromFile(file));
    QCOMPARE(asked.size(), 1);
    // The info passed to the callback shows that a duplicate is matched on camera type tag, film
    // name and camera name.
    QCOMPARE(asked.first().CameraTypeTag, QStringLiteral("LUMU"));
    QCOMPARE(asked.first().FilmNumber, QStringLiteral("Portra"));
    QCOMPARE(asked.first().CameraName, QStringLiteral("Leica M6"));

    answer = true;
    QVERIFY(writeLines(file, lumuFile(kFilmLine, {lumuRow(1, "60", "F8", "n", "1", "2"),
                                                  lumuRow(2, "125", "F4", "n", "1", "2")})));
    // Allowing replacement swaps the stored film: there is still one film, now with the new file's
    // two frames.
    QVERIFY(camera->ImportDataFromFile(file));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(db.count(QStringLiteral("films")), 1);
    QCOMPARE(db.count(QStringLiteral("frames")), 2);

    // Another film name is another film.
    QVERIFY(writeLines(file, lumuFile(QStringLiteral("400\tHP5\tLeica M6"), {lumuRow(1, "60", "F8", "n", "1", "2")})));
    // A different film name is not a duplicate, so no question is asked and a second film is
    // added.
    QVERIFY(camera->ImportDataFromFile(file));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(db.count(QStringLiteral("films")), 2);
}

void TestLumuImport::gridColumnsAndImageDetails()
{
    TLumuDB db;
    const QString file = path(QStringLiteral("details.txt"));
    // The ISO field abc cannot be read, so iso is stored as NULL. Frames 7 and 8 test the details
    // with and without a position.
    QVERIFY(writeLines(file, lumuFile(QStringLiteral("abc\tPortra\tLeica M6"),
                                      {lumuRow(7, "1/250", "F5.6", "n", "48.858222", "2.2945"),
                                       lumuRow(8, "60", "", "n", "", "")})));
    auto camera = lumuDriver(db);
    QVERIFY(camera->ImportDataFromFile(file));
    QVERIFY(db.scalar(QStringLiteral("SELECT iso FROM films")).isNull());

    QList<TFrameGridColumn> columns;
    // Fills the list with the frame grid's header and field pairs, which are compared below as
    // Header:Field.
    camera->ProcessFrameGridColumns(columns);
    QStringList headers;
    for (const TFrameGridColumn &column : columns)
        headers << column.Header + QLatin1Char(':') + column.Field;
    QCOMPARE(headers, (QStringList{"#:frame_number", "Date/Time:frame_date", "Shutter:shutter_speed_text",
                                   "F-Num:aperture_text", "Include:sync"}));

    const QSqlRecord film = records(db.db(), QStringLiteral("SELECT * FROM films")).first();
    const QList<QSqlRecord> frames = records(db.db(), QStringLiteral("SELECT * FROM frames ORDER BY frame_number"));
    QStringList details;
    // Details are key=value strings compared in the order the driver writes them; date and time
    // use the default locale's short formats, which is C here because of init.
    camera->FillImageDetails(frames.at(0), film, details);
    const QLocale locale;
    // The map link gives the position in degrees, minutes and seconds. For latitude 48.858222,
    // 0.858222×60 = 51.49 minutes and 0.49332×60 ≈ 29.6 seconds, giving 48 51 29.6N. Longitude
    // 2.2945 gives 02 17 40.2E. The unreadable ISO shows as ISO 0.
    QCOMPARE(details, (QStringList{
                          "exp_mode_letter=7",
                          "1=1/250",
                          "2=f/5.6",
                          "3=" + locale.toString(QDate(2023, 5, 20), QLocale::ShortFormat),
                          "8=" + locale.toString(QTime(18, 7), QLocale::ShortFormat),
                          "4=ISO 0",
                          "9=Location",
                          "9_link=https://www.google.com/maps/place/48%2051%2029.6N+02%2017%2040.2E",
                      }));

    // Refills the same list; the checks below pass only if the call replaces the earlier entries,
    // since the first frame's 9 keys would otherwise remain.
    camera->FillImageDetails(frames.at(1), film, details);
    // Frame 8 has no position, so no location or map link entry is written.
    QVERIFY(!details.filter(QRegularExpression(QStringLiteral("^9"))).size());
    QVERIFY(details.contains("exp_mode_letter=8"));
}

QTEST_GUILESS_MAIN(TestLumuImport)
#include "tst_lumu_import.moc"
