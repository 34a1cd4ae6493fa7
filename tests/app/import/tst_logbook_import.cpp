/*
 * Checks that logbook exports in JSON, CSV and XML, imported through TDataFileImport, land in the
 * films and frames tables value by value, that a bad roll is dropped while the file's good rolls
 * stay, and that a malformed or oversized file is rejected with nothing stored. Every test
 * function builds a fresh TLibrary, writes fixture bytes into the shared temporary directory FDir,
 * imports them, then reads rows back and compares their text with compareRow. Import reports an
 * outcome in TFileImportResult, while ImportDataFile throws EDataFileRejected and can hand back a
 * note. The time zone is set once in initTestCase and the C locale before each test function, so
 * the expected wall-clock times and number texts hold on any machine.
 */
#include "app/import/data_file_import.h"
#include "cameras/camera_class_list.h"
#include "cameras/data_file_fixtures.h"
#include "cameras/logbook_fixtures.h"
#include "cameras/test_cameras.h"

#include <QSqlRecord>
#include <QtTest>
#include <ctime>

using namespace fixtures;

// Logbook exports through the data-file import: every stored value of each
// format and version, rolls that fail alone, files that fail whole.
class TestLogbookImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QLocale::setDefault(QLocale::c()); }

    void exifNotesJsonVersions_data();
    void exifNotesJsonVersions();
    void exifNotesCsvVersions_data();
    void exifNotesCsvVersions();
    void filmRollsRollsAndPlaceholders();
    void lightmeReelsInterleaved();
    void badRollStoresNothingOfIt_data();
    void badRollStoresNothingOfIt();
    void fileFailsWhole_data();
    void fileFailsWhole();
    void importedAgainAsksTheDuplicateQuestion();
    void othersFilesAreNotLogbooks();

private:
    // Rows of one test reuse the same file names, so each write overwrites the previous row's file
    // in FDir.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = FDir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    // One temporary directory for the whole test object, removed when the object is destroyed,
    // which is QTemporaryDir's default.
    QTemporaryDir FDir;
};

namespace {

// Members initialise in declaration order, so DB and Classes exist before Importer is built from
// them; reordering them would hand Importer an unbuilt list and connection.
struct TLibrary {
    TTestFilmDB DB;
    TCameraClassList Classes;
    TDataFileImport Importer{Classes, DB.db()};

    QSqlRecord film(const QString &filmNumber) const
    {
        QSqlQuery q(DB.db());
        // A bound parameter, so film numbers with spaces or quotes need no escaping.
        q.prepare(QStringLiteral("SELECT * FROM films WHERE film_number=:N"));
        q.bindValue(QStringLiteral(":N"), filmNumber);
        // An empty record means no such film, which compareRow rejects with its first check.
        if (!q.exec() || !q.next())
            return {};
        return q.record();
    }
    QSqlRecord frame(const QSqlRecord &film, int number) const
    {
        QSqlQuery q(DB.db());
        // An empty film record yields an invalid id whose toInt() is 0, so the query finds no
        // frame and an empty record comes back.
        if (!q.exec(QStringLiteral("SELECT * FROM frames WHERE film_id=%1 AND frame_number=%2")
                        .arg(film.value("id").toInt())
                        .arg(number))
            || !q.next())
            return {};
        return q.record();
    }
    int count(const QString &table) const { return DB.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
};

// Column=value pairs of a row; "NULL" stands for a NULL.
using TExpected = QList<QPair<QString, QString>>;

// Only the listed columns are checked, each compared as text, so numbers must match their stored
// string form exactly.
void compareRow(const QSqlRecord &row, const TExpected &expected)
{
    // A failed QVERIFY returns from this helper only; the failure is recorded but the calling test
    // goes on.
    QVERIFY(!row.isEmpty());
    for (const auto &[column, value] : expected) {
        const QVariant actual = row.value(column);
        const QString text = actual.isNull() ? QStringLiteral("NULL") : actual.toString();
        QVERIFY2(text == value, qPrintable(QStringLiteral("%1: %2, expected %3").arg(column, text, value)));
    }
}

// Frame 1 as every dated version stores it, shared by the JSON and CSV tests; the rationals match
// the texts, 80/10 = 8 for F/8 and 500/10 = 50 for 50mm.
const TExpected kHarbourFrame1{
    {"shutter_speed_exif", "1/125"}, {"shutter_speed_text", "1/125"}, {"aperture_exif", "80/10"},
    {"aperture_text", "F/8"}, {"focal_length_exif", "500/10"}, {"focal_length_text", "50mm"},
    {"exp_comp_exif", "NULL"}, {"flash_exif", "0"}, {"lens", "Olympus Zuiko 50mm f/1.8"},
    {"exif_description", "NULL"}, {"frame_date", "2024-05-01 09:20:00.000"}, {"date_origin", "user"},
    {"latitude", "60.16952"}, {"longitude", "24.93545"},
};

} // namespace

void TestLogbookImport::initTestCase()
{
    // Film Rolls' UTC times become this zone's wall clock.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C runtime reread TZ after the environment change, before any local time is
    // computed.
    tzset();
}

void TestLogbookImport::exifNotesJsonVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("dated");
    QTest::newRow("current") << int(TExifNotesVersion::Current) << true;
    QTest::newRow("1.21 upper snake case") << int(TExifNotesVersion::V1_21) << true;
    // Without dates, frame 2 has neither frame_date nor date_origin, and the film's end date falls
    // back to frame 1's time.
    QTest::newRow("1.19 without dates") << int(TExifNotesVersion::V1_19) << false;
}

void TestLogbookImport::exifNotesJsonVersions()
{
    QFETCH(int, version);
    QFETCH(bool, dated);
    TLibrary lib;
    // The version travels as an int through the data table and is cast back to the enum here.
    const TFileImportResult result = lib.Importer.Import(write("Harbour walk.json", exifNotesJson(TExifNotesVersion(version))));
    QCOMPARE(int(result.Outcome), int(TFileImportOutcome::Imported));
    // Logbook films get the LOGGED camera type tag.
    QCOMPARE(result.CameraTypeTag, QStringLiteral("LOGGED"));
    QVERIFY2(result.Message.isEmpty(), qPrintable(result.Message));

    const QSqlRecord film = lib.film("Harbour walk");
    // raw_data holds the imported file's name, and iso, exposure_index and box_speed all carry the
    // one film speed.
    compareRow(film, {
        {"camera_type_tag", "LOGGED"}, {"camera_name", "Olympus OM-2n"}, {"camera_short_name", "OM-2n"},
        {"iso", "400"}, {"exposure_index", "400"}, {"box_speed", "400"}, {"film_stock", "Kodak Tri-X 400"},
        {"film_maker", "Kodak"}, {"film_type", "Black and white"}, {"film_process", "B&W"},
        {"notes", "Bright day"}, {"frame_count", "2"}, {"raw_data", "Harbour walk.json"},
        {"shoot_start_date", "2024-05-01 09:20:00.000"},
        {"shoot_end_date", dated ? "2024-05-01 21:05:30.000" : "2024-05-01 09:20:00.000"},
    });
    compareRow(lib.frame(film, 1), kHarbourFrame1);
    // A 2 second exposure is stored as 2/1 with a seconds mark in its text, and a -1/3 EV
    // compensation as a fraction.
    compareRow(lib.frame(film, 2), {
        {"shutter_speed_exif", "2/1"}, {"shutter_speed_text", "2\""}, {"is_bulb", "0"},
        {"aperture_exif", "28/10"}, {"aperture_text", "F/2.8"}, {"focal_length_exif", "NULL"},
        {"exp_comp_exif", "-1/3"}, {"exp_comp_text", "-1/3 EV"}, {"flash_exif", "1"}, {"lens", "NULL"},
        {"exif_description", "Tripod, bridge\nlong exposure"},
        {"frame_date", dated ? "2024-05-01 21:05:30.000" : "NULL"}, {"date_origin", dated ? "user" : "NULL"},
        {"latitude", "NULL"},
    });
}

void TestLogbookImport::exifNotesCsvVersions_data()
{
    QTest::addColumn<bool>("pre115");
    QTest::newRow("three dates") << false;
    // The older CSV layout must give the same rows as the current one.
    QTest::newRow("before 1.15: Added and short dates") << true;
}

void TestLogbookImport::exifNotesCsvVersions()
{
    QFETCH(bool, pre115);
    TLibrary lib;
    const TFileImportResult result = lib.Importer.Import(write("Harbour walk_csv.txt", exifNotesCsv(pre115)));
    QCOMPARE(int(result.Outcome), int(TFileImportOutcome::Imported));
    QVERIFY2(result.Message.isEmpty(), qPrintable(result.Message));

    const QSqlRecord film = lib.film("Harbour walk");
    // The CSV carries no box speed or film maker, so those columns are NULL, and a note may span
    // two lines.
    compareRow(film, {
        {"camera_name", "Olympus OM-2n"}, {"camera_short_name", "OM-2n"}, {"iso", "400"},
        {"exposure_index", "400"}, {"box_speed", "NULL"}, {"film_stock", "Kodak Tri-X 400"},
        {"film_maker", "NULL"}, {"notes", "Bright day\nsecond line of the note"}, {"frame_count", "2"},
        {"shoot_start_date", "2024-05-01 09:20:00.000"}, {"shoot_end_date", "2024-05-01 21:05:00.000"},
    });
    TExpected first = kHarbourFrame1;
    // The CSV writes the position in seconds to three decimals.
    first.removeIf([](const auto &c) { return c.first == QLatin1String("latitude") || c.first == QLatin1String("longitude"); });
    // Every other frame-1 value matches the JSON import.
    compareRow(lib.frame(film, 1), first);
    // Degrees, minutes and seconds become decimal degrees: 60 + 10/60 + 10.272/3600 = 60.16952,
    // the JSON latitude; QCOMPARE on doubles tolerates the rounding.
    QCOMPARE(lib.frame(film, 1).value("latitude").toDouble(), 60 + 10 / 60.0 + 10.272 / 3600);
    // Likewise 24 + 56/60 + 7.62/3600 = 24.93545.
    QCOMPARE(lib.frame(film, 1).value("longitude").toDouble(), 24 + 56 / 60.0 + 7.62 / 3600);
    // A +1 1/3 EV compensation is stored as 4/3, and CSV values holding a comma, a line break and
    // quotes come through intact.
    compareRow(lib.frame(film, 2), {
        {"shutter_speed_exif", "2/1"}, {"shutter_speed_text", "2\""}, {"aperture_exif", "28/10"},
        {"exp_comp_exif", "4/3"}, {"exp_comp_text", "+1 1/3 EV"}, {"flash_exif", "1"},
        {"lens", "Zuiko 28mm, f/3.5"}, {"exif_description", "Tripod, bridge\nsaid \"hold still\""},
        {"frame_date", "2024-05-01 21:05:00.000"}, {"latitude", "NULL"}, {"focal_length_exif", "NULL"},
    });
}

void TestLogbookImport::filmRollsRollsAndPlaceholders()
{
    TLibrary lib;
    const TFileImportResult result = lib.Importer.Import(write("Film Rolls.xml", filmRollsXml()));
    QCOMPARE(int(result.Outcome), int(TFileImportOutcome::Imported));
    QVERIFY2(result.Message.isEmpty(), qPrintable(result.Message));
    QCOMPARE(lib.count("films"), 2);

    // UTC in May is two hours behind Berlin, in January one.
    const QSqlRecord hp5 = lib.film("R-17");
    // Frame 2 is dated before frame 1, so the start date comes from frame 2 and the end date from
    // frame 1 whatever their order; notes repeats the roll id.
    compareRow(hp5, {
        {"camera_name", "Nikon FM2"}, {"camera_short_name", "FM2"}, {"film_stock", "Ilford HP5 Plus"},
        {"iso", "800"}, {"exposure_index", "800"}, {"notes", "R-17"}, {"frame_count", "2"},
        {"shoot_start_date", "2016-01-10 11:00:00.000"}, {"shoot_end_date", "2016-05-13 16:12:40.000"},
    });
    compareRow(lib.frame(hp5, 1), {
        {"lens", "Nikkor 50mm f/1.4"}, {"aperture_exif", "56/10"}, {"shutter_speed_exif", "1/500"},
        {"exp_comp_exif", "1/3"}, {"exp_comp_text", "+1/3 EV"}, {"frame_date", "2016-05-13 16:12:40.000"},
        {"date_origin", "user"}, {"latitude", "52.52"}, {"longitude", "13.405"}, {"exif_description", "Gate"},
        {"flash_exif", "NULL"}, {"focal_length_exif", "NULL"},
    });
    compareRow(lib.frame(hp5, 2), {
        {"lens", "NULL"}, {"aperture_exif", "110/10"}, {"shutter_speed_exif", "2/1"}, {"shutter_speed_text", "2\""},
        {"exp_comp_exif", "NULL"}, {"frame_date", "2016-01-10 11:00:00.000"}, {"latitude", "NULL"},
    });

    // Without a roll id the stock and the load time name the roll.
    const QSqlRecord portra = lib.film("Kodak Portra 400 2016-06-01 07:00 UTC");
    compareRow(portra, {{"camera_name", "Leica M6"}, {"iso", "400"}, {"notes", "NULL"}, {"frame_count", "3"}});
    // Values absent from an exposure leave their columns NULL rather than zero.
    compareRow(lib.frame(portra, 1), {
        {"shutter_speed_exif", "NULL"}, {"shutter_speed_text", "NULL"}, {"aperture_exif", "40/10"},
        {"frame_date", "2016-06-01 16:12:40.000"}, {"latitude", "NULL"}, {"longitude", "NULL"},
    });
    // A whole-stop compensation keeps a denominator of 1: -1/1 with the text -1 EV.
    compareRow(lib.frame(portra, 2), {
        {"aperture_exif", "NULL"}, {"aperture_text", "NULL"}, {"shutter_speed_exif", "1/60"},
        {"exp_comp_exif", "-1/1"}, {"exp_comp_text", "-1 EV"}, {"frame_date", "2016-06-02 07:30:15.000"},
    });
    // Frame 3 lands at midnight of its day, and its negative latitude is kept as given.
    compareRow(lib.frame(portra, 3), {
        {"frame_date", "2016-06-03 00:00:00.000"}, {"latitude", "-33.8568"}, {"longitude", "151.2153"},
    });
}

void TestLogbookImport::lightmeReelsInterleaved()
{
    TLibrary lib;
    const TFileImportResult result = lib.Importer.Import(write("logbook.json", lightmeJson()));
    QCOMPARE(int(result.Outcome), int(TFileImportOutcome::Imported));
    QVERIFY2(result.Message.isEmpty(), qPrintable(result.Message));
    // Frames of the two reels alternate in the file, yet they split into two films of two frames
    // each.
    QCOMPARE(lib.count("films"), 2);

    // Both reels carry the same camera, stock and note, so one expectation serves both films.
    const TExpected roll{
        {"camera_name", "Voigtl\u00E4nder Bessa R2M"}, {"camera_short_name", "Bessa R2M"},
        {"film_stock", "Ilford SFX 200"}, {"iso", "200"}, {"notes", "Red filter"}, {"frame_count", "2"},
    };
    const QSqlRecord a1 = lib.film("A1");
    compareRow(a1, roll);
    // Start and end dates are the first and last frame times of reel A1.
    compareRow(a1, {{"shoot_start_date", "2022-05-01 11:58:00.000"}, {"shoot_end_date", "2022-05-01 12:00:05.000"}});
    // A half second is stored as 5/10 with the text 0.5 seconds.
    compareRow(lib.frame(a1, 1), {
        {"shutter_speed_exif", "5/10"}, {"shutter_speed_text", "0.5\""}, {"aperture_exif", "80/10"},
        {"focal_length_exif", "350/10"}, {"focal_length_text", "35mm"}, {"lens", "Voigtl\u00E4nder Color-Skopar 35mm f/2.5"},
        {"frame_date", "2022-05-01 11:58:00.000"}, {"latitude", "NULL"}, {"exif_description", "NULL"},
    });
    const QSqlRecord a1f2 = lib.frame(a1, 2);
    compareRow(a1f2, {
        {"shutter_speed_exif", "1/125"}, {"shutter_speed_text", "1/125"}, {"aperture_text", "F/5.6"},
        {"exif_description", "Harbour"}, {"frame_date", "2022-05-01 12:00:05.000"},
    });
    // 57 + 42/60 + 3/3600 = 57.700833 decimal degrees.
    QCOMPARE(a1f2.value("latitude").toDouble(), 57 + 42 / 60.0 + 3 / 3600.0);
    QCOMPARE(a1f2.value("longitude").toDouble(), 11 + 58 / 60.0 + 12 / 3600.0);

    const QSqlRecord b7 = lib.film("B7");
    compareRow(b7, roll);
    const QSqlRecord b7f1 = lib.frame(b7, 1);
    compareRow(b7f1, {{"shutter_speed_exif", "2/1"}, {"aperture_exif", "160/10"}, {"frame_date", "2022-06-10 08:30:00.000"}});
    // Southern and western positions come out negative: -(33 + 51/60 + 24.48/3600) = -33.8568, and
    // the longitude is exactly -70.5.
    QCOMPARE(b7f1.value("latitude").toDouble(), -(33 + 51 / 60.0 + 24.48 / 3600));
    QCOMPARE(b7f1.value("longitude").toDouble(), -70.5);
    compareRow(lib.frame(b7, 2), {{"shutter_speed_exif", "1/60"}, {"aperture_exif", "25/10"}});
}

void TestLogbookImport::badRollStoresNothingOfIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("named");   // what the message must name
    QTest::addColumn<QStringList>("stored");  // film numbers that stay

    // Each row damages one value of a valid fixture; named lists what the message must contain and
    // stored lists the films expected afterwards.
    QByteArray json = exifNotesJson(TExifNotesVersion::Current);
    // Frame 2's shutter text becomes 2 sec, which the message must quote back.
    json.replace("\"shutter\": \"2\\\"\"", "\"shutter\": \"2 sec\"");
    QTest::newRow("Exif Notes JSON shutter") << "roll.json" << json
                                             << QStringList{"Harbour walk", "frames[1]", "shutter", "2 sec"} << QStringList{};
    QByteArray csv = exifNotesCsv();
    csv.replace(",f2.8,", ",f/wide,");
    QTest::newRow("Exif Notes CSV aperture") << "roll_csv.txt" << csv
                                             << QStringList{"Harbour walk", "line 17", "Aperture", "f/wide"} << QStringList{};
    QByteArray shortRow = exifNotesCsv();
    // Dropping the last field leaves the row one short, reported by its field count.
    shortRow.replace(",true,Unknown", ",true");
    QTest::newRow("Exif Notes CSV short row") << "roll_csv.txt" << shortRow
                                              << QStringList{"Harbour walk", "line 17", "14 fields"} << QStringList{};
    QByteArray xml = filmRollsXml();
    // Only roll 2 is broken, so R-17 from the same file stays stored.
    xml.replace("<date>2016-06-03</date>", "<date>June 3rd</date>");
    QTest::newRow("Film Rolls date of roll 2") << "rolls.xml" << xml
                                               << QStringList{"roll 2", "line 27", "date", "June 3rd"} << QStringList{"R-17"};
    QByteArray lightme = lightmeJson();
    // A negative exposure time on reel B7 drops that reel while A1 is kept.
    lightme.replace("\"ExposureTime\": 2,", "\"ExposureTime\": -2,");
    QTest::newRow("Lightme exposure of reel B7") << "logbook.json" << lightme
                                                 << QStringList{"B7", "entry 2", "ExposureTime", "-2"} << QStringList{"A1"};
}

void TestLogbookImport::badRollStoresNothingOfIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, named);
    QFETCH(QStringList, stored);
    TLibrary lib;
    const QString path = write(name, bytes);
    QString message;
    QString tag;
    QString note;
    // Either path yields the message checked below; only a thrown rejection must name the file
    // too.
    try {
        lib.Importer.ImportDataFile(path, tag, &note);
        message = note; // some rolls stored: what failed is the note
    } catch (const EDataFileRejected &e) {
        message = e.message();
        QVERIFY2(message.contains(name), qPrintable(message));
    }
    for (const QString &part : named)
        QVERIFY2(message.contains(part), qPrintable(message + " lacks " + part));
    QStringList films;
    QSqlQuery q(lib.DB.db());
    QVERIFY(q.exec("SELECT film_number FROM films ORDER BY id"));
    while (q.next())
        films << q.value(0).toString();
    QCOMPARE(films, stored);
    // No frame may outlive its film, so a dropped roll leaves no orphan frames behind.
    QCOMPARE(lib.DB.scalar("SELECT count(*) FROM frames WHERE film_id NOT IN (SELECT id FROM films)").toInt(), 0);
}

void TestLogbookImport::fileFailsWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named");
    QByteArray json = exifNotesJson(TExifNotesVersion::Current);
    // Half the JSON ends before its structure closes.
    QTest::newRow("JSON cut short") << "roll.json" << json.left(json.size() / 2) << "not JSON: ends early at line";
    QByteArray xml = filmRollsXml();
    // A misspelled closing tag makes the XML invalid, and the message must point at the line.
    xml.replace("</filmRoll>\n    <filmRoll>", "</filmRol>\n    <filmRoll>");
    QTest::newRow("XML tags that do not match") << "rolls.xml" << xml << "line 17";
    QByteArray csv = exifNotesCsv();
    // Cutting just before the frame column row leaves a CSV with no frames.
    csv.truncate(csv.indexOf("Frame Count"));
    QTest::newRow("CSV without frames") << "roll_csv.txt" << csv << "Exif Notes CSV without frames";
    const QByteArray full = exifNotesCsv();
    const qsizetype columnRow = full.indexOf("Frame Count");
    // 30 bytes into the column row: the row itself is incomplete.
    QTest::newRow("CSV cut inside its column row")
        << "roll_csv.txt" << full.left(columnRow + 30) << "an Exif Notes CSV without frames: its column row ends early";
    // Up to and including the newline after the column row: a complete header with no frame below
    // it.
    QTest::newRow("CSV with its column row alone")
        << "roll_csv.txt" << full.left(full.indexOf('\n', columnRow) + 1) << "an Exif Notes CSV without frames.";
    QByteArray lightme = lightmeJson();
    // An empty reel name leaves entry 2 with no reel, which fails the whole file, not just one
    // reel.
    lightme.replace("\"ReelName\": \"B7\"", "\"ReelName\": \"\"");
    QTest::newRow("Lightme frame without a reel") << "logbook.json" << lightme << "entry 2, ReelName";
    QByteArray huge = exifNotesJson(TExifNotesVersion::Current);
    // 5 * 1024 * 1024 = 5242880 bytes of padding inserted before the last closing brace keep the
    // JSON valid but push it past the 4 MB limit named in the message.
    huge.insert(huge.lastIndexOf('}'), ", \"padding\": \"" + QByteArray(5 * 1024 * 1024, 'x') + "\"");
    QTest::newRow("larger than a logbook") << "roll.json" << huge << "larger than 4 MB";
}

void TestLogbookImport::fileFailsWhole()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    TLibrary lib;
    const QString path = write(name, bytes);
    QString tag;
    try {
        lib.Importer.ImportDataFile(path, tag);
        // Reaching here means nothing was thrown, which this test counts as a failure.
        QFAIL("imported");
    } catch (const EDataFileRejected &e) {
        QVERIFY2(e.message().contains(name) && e.message().contains(named), qPrintable(e.message()));
    }
    // Nothing from a rejected file is stored.
    QCOMPARE(lib.count("films"), 0);
    QCOMPARE(lib.count("frames"), 0);
}

void TestLogbookImport::importedAgainAsksTheDuplicateQuestion()
{
    TLibrary lib;
    const QString json = write("roll.json", exifNotesJson(TExifNotesVersion::Current));
    const QString csv = write("roll_csv.txt", exifNotesCsv());
    // The first import finds the library empty, and no handler is set yet.
    QCOMPARE(int(lib.Importer.Import(json).Outcome), int(TFileImportOutcome::Imported));
    QStringList asked;
    bool replace = false;
    // Called for each film already present; allow decides whether the import replaces it.
    lib.Importer.OnFilmAlreadyExists = [&](const TFilmInfo &info, bool &allow) {
        asked << info.FilmNumber;
        allow = replace;
    };
    // The same roll exported as CSV is the same roll.
    QCOMPARE(int(lib.Importer.Import(csv).Outcome), int(TFileImportOutcome::NotNew));
    // A refusal yields NotNew; allowing the same question replaces the film in place.
    replace = true;
    QCOMPARE(int(lib.Importer.Import(csv).Outcome), int(TFileImportOutcome::Imported));
    QCOMPARE(asked, (QStringList{"Harbour walk", "Harbour walk"}));
    // Still one film, now taken from the CSV file, as raw_data shows.
    QCOMPARE(lib.count("films"), 1);
    QCOMPARE(lib.DB.scalar("SELECT raw_data FROM films").toString(), QStringLiteral("roll_csv.txt"));
}

void TestLogbookImport::othersFilesAreNotLogbooks()
{
    TLibrary lib;
    // Valid JSON, XML and text that match no logbook layout, even one with a frames array.
    const QList<QPair<QString, QByteArray>> files{
        {"settings.json", "{ \"format\": \"A4\", \"frames\": [] }"},
        {"list.json", "[ { \"name\": \"x\" } ]"},
        {"page.xml", "<data><items/></data>"},
        {"notes.txt", "Roll of the dice\n"},
    };
    for (const auto &[name, bytes] : files)
        QCOMPARE(int(lib.Importer.Import(write(name, bytes)).Outcome), int(TFileImportOutcome::NotADataFile));
}

// QTEST_GUILESS_MAIN runs every private slot under a QCoreApplication.
QTEST_GUILESS_MAIN(TestLogbookImport)
#include "tst_logbook_import.moc"
