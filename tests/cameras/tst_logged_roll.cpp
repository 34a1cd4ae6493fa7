/*
 * Checks how the typed text for a logged frame turns into frames columns, and how TCamera_Logged
 * stores a whole roll as one film. FrameValueColumns and DateColumns map one key and its text to
 * ordered name/value pairs, or throw ELoggedValue with the bad text in the message. StoreRoll
 * writes the film row and its frames, and returns the new film id. It returns 0 when
 * OnFilmAlreadyExists refuses to overwrite a duplicate, and when any frame fails it stores
 * nothing. Each storing test starts from a fresh TTestFilmDB.
 */
#include "cameras/drivers/logged/camera_logged.h"
#include "cameras/drivers/logged/logged_values.h"
#include "cameras/test_cameras.h"
#include "common/sql_text.h"

#include <QSqlRecord>
#include <QtTest>

using namespace halvex::logged;

// Typed and logged values turned into frames columns, and a logged roll
// stored as one film: its columns, its transaction, the duplicate question.
class TestLoggedRoll : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. Anything that parses or formats through the default QLocale then
    // uses "." as the decimal point, as in "2.8" and "-0.7".
    void init() { QLocale::setDefault(QLocale::c()); }

    void valueColumns_data();
    void valueColumns();
    void badValuesNameTheValue_data();
    void badValuesNameTheValue();
    void dateIsALocalCaptureTime();

    void storesRollAsFilmWithFrames();
    void badFrameStoresNothing();
    void duplicateAsksAndReplaces();
    void emptyFilmNumberTakesTheNextOne();
};

namespace {

// Joins the pairs in the order given, as name=value separated by ";", with "NULL" for null
// variants and booleans printed as true/false. The column order FrameValueColumns returns is
// therefore part of each check.
QString columnsText(const TSQLParams &Columns)
{
    QStringList parts;
    for (const auto &[name, value] : Columns)
        parts << name + QLatin1Char('=') + (value.isNull() ? QStringLiteral("NULL") : value.toString());
    return parts.join(QLatin1Char(';'));
}

// Returns the first row of sql, or an empty QSqlRecord when the query fails or finds nothing;
// value() on that empty record gives invalid variants.
QSqlRecord row(const TTestFilmDB &db, const QString &sql)
{
    QSqlQuery q(db.db());
    if (!q.exec(sql) || !q.next())
        return {};
    return q.record();
}

// The two frames are filled differently. The first sets shutter, aperture, focal length, lens and
// position, but has no compensation or note. The second has compensation and a note but no focal
// length or position. Each NULL expected in the storing test therefore comes from a field left
// unset. ExposureIndex 1600 differs from BoxSpeed 400, which shows that the film's iso column
// takes the exposure index.
TLoggedRoll sampleRoll()
{
    TLoggedRoll roll;
    roll.FilmNumber = QStringLiteral("Harbour walk");
    roll.CameraMake = QStringLiteral("Olympus");
    roll.CameraModel = QStringLiteral("OM-2n");
    roll.FilmStock = QStringLiteral("Kodak Tri-X 400");
    roll.FilmMaker = QStringLiteral("Kodak");
    roll.FilmType = QStringLiteral("Black and white");
    roll.FilmProcess = QStringLiteral("B&W");
    roll.BoxSpeed = 400;
    roll.ExposureIndex = 1600;
    roll.Notes = QStringLiteral("Pushed two stops");
    TLoggedFrame first;
    first.Shutter = QStringLiteral("1/125");
    first.Aperture = QStringLiteral("8");
    first.FocalLength = QStringLiteral("50");
    first.Lens = QStringLiteral("Olympus Zuiko 50mm f/1.8");
    first.Flash = false;
    first.Date = QDateTime(QDate(2024, 5, 1), QTime(9, 20));
    first.Latitude = 60.16952;
    first.Longitude = 24.93545;
    TLoggedFrame second;
    second.Shutter = QStringLiteral("2\"");
    second.Aperture = QStringLiteral("f2.8");
    second.Compensation = QStringLiteral("+1 1/3");
    second.Note = QStringLiteral("Tripod, bridge");
    second.Flash = true;
    second.Date = QDateTime(QDate(2024, 5, 1), QTime(21, 5));
    roll.Frames = {first, second};
    return roll;
}

// Binds the camera to the test database's connection; StoreRoll needs this before any call.
std::unique_ptr<TCamera_Logged> loggedCamera(const TTestFilmDB &db)
{
    auto camera = std::make_unique<TCamera_Logged>();
    camera->SetFilmDB(db.db());
    return camera;
}

} // namespace

// The key selects which columns come back. Shutter: 0.008 s becomes 1/125 because 1 / 0.008 = 125;
// "1/2.5" is scaled to 10/25; a bare "2" gains the seconds mark. The priority letters Av and Tv
// give NULLs rather than an error, and a focal length of 0 means not set. Compensation EXIF is a
// single fraction: "+1 1/3" is 3/3 + 1/3 = 4/3, and "-1 1/2" is -3/2. The "Latitude" row shows
// that key case does not matter.
void TestLoggedRoll::valueColumns_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("columns");
    QTest::newRow("fraction") << "shutter" << "1/125"
                              << "is_bulb=false;shutter_speed_exif=1/125;shutter_speed_text=1/125";
    QTest::newRow("fraction of a decimal") << "shutter" << "1/2.5"
                                           << "is_bulb=false;shutter_speed_exif=10/25;shutter_speed_text=1/2.5";
    QTest::newRow("whole seconds") << "shutter" << "2\"" << "is_bulb=false;shutter_speed_exif=2/1;shutter_speed_text=2\"";
    QTest::newRow("half second") << "shutter" << "0.5\"" << "is_bulb=false;shutter_speed_exif=5/10;shutter_speed_text=0.5\"";
    QTest::newRow("thirty seconds") << "shutter" << "30\"" << "is_bulb=false;shutter_speed_exif=30/1;shutter_speed_text=30\"";
    QTest::newRow("bare seconds") << "shutter" << "2" << "is_bulb=false;shutter_speed_exif=2/1;shutter_speed_text=2\"";
    QTest::newRow("seconds as a fraction") << "shutter" << "0.008"
                                           << "is_bulb=false;shutter_speed_exif=1/125;shutter_speed_text=1/125";
    QTest::newRow("bulb") << "shutter" << "B" << "is_bulb=true;shutter_speed_exif=NULL;shutter_speed_text=Bulb";
    QTest::newRow("aperture priority") << "shutter" << "Av" << "is_bulb=NULL;shutter_speed_exif=NULL;shutter_speed_text=NULL";
    QTest::newRow("aperture") << "aperture" << "2.8" << "aperture_exif=28/10;aperture_text=F/2.8";
    QTest::newRow("aperture with f") << "aperture" << "f8" << "aperture_exif=80/10;aperture_text=F/8";
    QTest::newRow("aperture with f/") << "aperture" << "F/5.6" << "aperture_exif=56/10;aperture_text=F/5.6";
    QTest::newRow("shutter priority") << "aperture" << "Tv" << "aperture_exif=NULL;aperture_text=NULL";
    QTest::newRow("focal length") << "focal_length" << "50" << "focal_length_exif=500/10;focal_length_text=50mm";
    QTest::newRow("focal length in mm") << "focal_length" << "28 mm" << "focal_length_exif=280/10;focal_length_text=28mm";
    QTest::newRow("focal length not set") << "focal_length" << "0" << "focal_length_exif=NULL;focal_length_text=NULL";
    QTest::newRow("third up") << "compensation" << "+1/3" << "exp_comp_exif=1/3;exp_comp_text=+1/3 EV";
    QTest::newRow("two thirds down") << "compensation" << "-2/3" << "exp_comp_exif=-2/3;exp_comp_text=-2/3 EV";
    QTest::newRow("one and a third") << "compensation" << "+1 1/3" << "exp_comp_exif=4/3;exp_comp_text=+1 1/3 EV";
    QTest::newRow("one and a half down") << "compensation" << "-1 1/2" << "exp_comp_exif=-3/2;exp_comp_text=-1 1/2 EV";
    QTest::newRow("two up") << "compensation" << "+2" << "exp_comp_exif=2/1;exp_comp_text=+2 EV";
    QTest::newRow("decimal") << "compensation" << "-0.7 EV" << "exp_comp_exif=-7/10;exp_comp_text=-0.7 EV";
    QTest::newRow("zero") << "compensation" << "0" << "exp_comp_exif=0/1;exp_comp_text=0 EV";
    QTest::newRow("flash fired") << "flash" << "true" << "flash_exif=1";
    QTest::newRow("flash off") << "flash" << "No" << "flash_exif=0";
    QTest::newRow("flash unknown") << "flash" << "" << "flash_exif=NULL";
    QTest::newRow("lens") << "lens" << " Zuiko 50mm f/1.8 " << "lens=Zuiko 50mm f/1.8";
    QTest::newRow("note") << "note" << "Tripod, bridge" << "exif_description=Tripod, bridge";
    QTest::newRow("no date") << "date" << "" << "frame_date=NULL;date_origin=NULL";
    QTest::newRow("latitude") << "Latitude" << "-33.8568" << "latitude=-33.8568";
}

void TestLoggedRoll::valueColumns()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, columns);
    QCOMPARE(columnsText(FrameValueColumns(key, text)), columns);
}

// Every row must throw. "iso" is not a frame value key at all, and "+1 4/3" is refused even though
// its parts parse.
void TestLoggedRoll::badValuesNameTheValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("shutter word") << "shutter" << "fast";
    QTest::newRow("shutter zero denominator") << "shutter" << "1/0";
    QTest::newRow("shutter negative") << "shutter" << "-2\"";
    QTest::newRow("aperture word") << "aperture" << "wide";
    QTest::newRow("aperture zero") << "aperture" << "0";
    QTest::newRow("focal negative") << "focal_length" << "-50";
    QTest::newRow("compensation words") << "compensation" << "one third";
    QTest::newRow("compensation improper mixed") << "compensation" << "+1 4/3";
    QTest::newRow("compensation zero denominator") << "compensation" << "1/0";
    QTest::newRow("flash maybe") << "flash" << "maybe";
    QTest::newRow("date in words") << "date" << "1 May 2024";
    QTest::newRow("no such day") << "date" << "2024-02-30 10:00";
    QTest::newRow("latitude off the globe") << "latitude" << "91";
    QTest::newRow("unknown key") << "iso" << "400";
}

// The message must contain the rejected text, or the key itself when the key is unknown.
void TestLoggedRoll::badValuesNameTheValue()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    try {
        FrameValueColumns(key, text);
        QFAIL("accepted");
    } catch (const ELoggedValue &e) {
        const QString named = key == QLatin1String("iso") ? key : text;
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
}

// Two columns, in order: the capture time, which comes back as text with the same clock time, and
// date_origin "user".
void TestLoggedRoll::dateIsALocalCaptureTime()
{
    const TSQLParams columns = DateColumns(QStringLiteral("2024-05-01T09:20"));
    QCOMPARE(columns.size(), 2);
    QCOMPARE(halvex::dateTimeToDbText(columns.at(0).second.toDateTime()), QStringLiteral("2024-05-01 09:20:00.000"));
    QCOMPARE(columns.at(1).second.toString(), QStringLiteral("user"));
}

// camera_name is make and model joined by a space, and the short name is the model alone.
// film_number_int stays NULL for this text film number. The start and end dates are the first and
// last frame times. Values are compared as text, so latitude 60.16952 must round-trip exactly, and
// the details strip shows the logged values with the film's ISO 1600.
void TestLoggedRoll::storesRollAsFilmWithFrames()
{
    TTestFilmDB db;
    auto camera = loggedCamera(db);
    const int filmID = camera->StoreRoll(sampleRoll());
    QVERIFY(filmID > 0);

    const QSqlRecord film = row(db, QStringLiteral("SELECT * FROM films WHERE id=%1").arg(filmID));
    const QList<QPair<QString, QVariant>> filmColumns{
        {"camera_type_tag", "LOGGED"}, {"camera_name", "Olympus OM-2n"}, {"camera_short_name", "OM-2n"},
        {"film_number", "Harbour walk"}, {"iso", 1600}, {"box_speed", 400}, {"exposure_index", 1600},
        {"film_stock", "Kodak Tri-X 400"}, {"film_maker", "Kodak"}, {"film_type", "Black and white"},
        {"film_process", "B&W"}, {"notes", "Pushed two stops"}, {"frame_count", 2},
        {"shoot_start_date", "2024-05-01 09:20:00.000"}, {"shoot_end_date", "2024-05-01 21:05:00.000"},
    };
    for (const auto &[column, value] : filmColumns)
        QCOMPARE(film.value(column).toString(), value.toString());
    QVERIFY(film.value("film_number_int").isNull());

    const QSqlRecord first = row(db, QStringLiteral("SELECT * FROM frames WHERE film_id=%1 AND frame_number=1").arg(filmID));
    const QList<QPair<QString, QVariant>> firstColumns{
        {"shutter_speed_exif", "1/125"}, {"shutter_speed_text", "1/125"}, {"aperture_exif", "80/10"},
        {"aperture_text", "F/8"}, {"focal_length_exif", "500/10"}, {"focal_length_text", "50mm"},
        {"lens", "Olympus Zuiko 50mm f/1.8"}, {"flash_exif", "0"}, {"frame_date", "2024-05-01 09:20:00.000"},
        {"date_origin", "user"}, {"latitude", 60.16952}, {"longitude", 24.93545},
    };
    for (const auto &[column, value] : firstColumns)
        QCOMPARE(first.value(column).toString(), value.toString());
    QVERIFY(first.value("exp_comp_exif").isNull());
    QVERIFY(first.value("exif_description").isNull());

    const QSqlRecord second = row(db, QStringLiteral("SELECT * FROM frames WHERE film_id=%1 AND frame_number=2").arg(filmID));
    const QList<QPair<QString, QVariant>> secondColumns{
        {"shutter_speed_exif", "2/1"}, {"shutter_speed_text", "2\""}, {"aperture_exif", "28/10"},
        {"exp_comp_exif", "4/3"}, {"exp_comp_text", "+1 1/3 EV"}, {"flash_exif", "1"},
        {"exif_description", "Tripod, bridge"}, {"frame_date", "2024-05-01 21:05:00.000"},
    };
    for (const auto &[column, value] : secondColumns)
        QCOMPARE(second.value(column).toString(), value.toString());
    QVERIFY(second.value("latitude").isNull());
    QVERIFY(second.value("focal_length_exif").isNull());

    // The image-info strip shows the logged values like a body's.
    QStringList details;
    camera->FillImageDetails(second, film, details);
    QVERIFY2(details.contains("1=2\"") && details.contains("2=F/2.8") && details.contains("6=+1 1/3 EV")
                 && details.contains("flash=1") && details.contains("8=ISO 1600"),
             qPrintable(details.join(' ')));
}

// The appended third frame has an unparsable aperture. The error names it by its 1-based position
// along with the text, and no film or frame row is written, so the two valid frames are not kept
// either.
void TestLoggedRoll::badFrameStoresNothing()
{
    TTestFilmDB db;
    auto camera = loggedCamera(db);
    TLoggedRoll roll = sampleRoll();
    roll.Frames.append(TLoggedFrame());
    roll.Frames.last().Aperture = QStringLiteral("f/wide");
    try {
        camera->StoreRoll(roll);
        QFAIL("stored");
    } catch (const ELoggedValue &e) {
        QVERIFY2(e.message().contains("Frame 3") && e.message().contains("f/wide"), qPrintable(e.message()));
    }
    QCOMPARE(db.scalar("SELECT count(*) FROM films").toInt(), 0);
    QCOMPARE(db.scalar("SELECT count(*) FROM frames").toInt(), 0);
}

// Storing the same roll again asks once, passing the existing film's id. Refusing returns 0 and
// leaves one film. Allowing replaces that film: there is still one film and only the single frame
// of the shortened roll, so the old frames do not remain.
void TestLoggedRoll::duplicateAsksAndReplaces()
{
    TTestFilmDB db;
    auto camera = loggedCamera(db);
    const int firstID = camera->StoreRoll(sampleRoll());
    int asked = 0;
    bool allow = false;
    camera->OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &AllowOverwrite) {
        ++asked;
        QCOMPARE(info.FilmID, firstID);
        AllowOverwrite = allow;
    };
    QCOMPARE(camera->StoreRoll(sampleRoll()), 0);
    QCOMPARE(asked, 1);
    QCOMPARE(db.scalar("SELECT count(*) FROM films").toInt(), 1);

    allow = true;
    TLoggedRoll changed = sampleRoll();
    changed.Frames.removeLast();
    const int secondID = camera->StoreRoll(changed);
    QVERIFY(secondID > 0);
    QCOMPARE(asked, 2);
    QCOMPARE(db.scalar("SELECT count(*) FROM films").toInt(), 1);
    QCOMPARE(db.scalar("SELECT count(*) FROM frames").toInt(), 1);
}

// A roll with no film number gets the next one: "1", then "2". resize(36) gives 36 empty frames,
// stored as numbers 1 to 36 with no dates. Without a model, camera_name is NULL and the short name
// falls back to "Logged".
void TestLoggedRoll::emptyFilmNumberTakesTheNextOne()
{
    TTestFilmDB db;
    auto camera = loggedCamera(db);
    TLoggedRoll roll;
    roll.CameraModel = QStringLiteral("Pentax K1000");
    roll.Frames.resize(36);
    const int first = camera->StoreRoll(roll);
    const int second = camera->StoreRoll(roll);
    QCOMPARE(db.scalar(QStringLiteral("SELECT film_number FROM films WHERE id=%1").arg(first)).toString(), "1");
    QCOMPARE(db.scalar(QStringLiteral("SELECT film_number FROM films WHERE id=%1").arg(second)).toString(), "2");
    QCOMPARE(db.scalar(QStringLiteral("SELECT frame_count FROM films WHERE id=%1").arg(second)).toInt(), 36);
    QCOMPARE(db.scalar(QStringLiteral("SELECT max(frame_number) FROM frames WHERE film_id=%1").arg(second)).toInt(), 36);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM frames WHERE frame_date IS NOT NULL")).toInt(), 0);

    // No camera logged: no camera name for embedding, the type's name in the list.
    roll.CameraModel.clear();
    const int third = camera->StoreRoll(roll);
    QVERIFY(db.scalar(QStringLiteral("SELECT camera_name FROM films WHERE id=%1").arg(third)).isNull());
    QCOMPARE(db.scalar(QStringLiteral("SELECT camera_short_name FROM films WHERE id=%1").arg(third)).toString(), "Logged");
}

QTEST_GUILESS_MAIN(TestLoggedRoll)
#include "tst_logged_roll.moc"
