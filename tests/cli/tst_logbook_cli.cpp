// `halvex-cli import` on a folder of logbook exports, then `halvex-cli embed`
// of a logged roll into scans read back with ExifTool.
#include "cameras/logbook_fixtures.h"
#include "images/scan_writer_client.h"
#include "images/exif_embedder.h"
#include "images/image_fixtures.h"
#include "support/cli_runner.h"
#include "support/exiftool_reader.h"
#include "support/library_query.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

class TestLogbookCli : public QObject {
    Q_OBJECT
private slots:
    void folderOfLogbooksImportsOnce();
    void loggedRollEmbedsLikeAnyFilm();
};

namespace {

// Returns true only if the file opens and every byte is written, so a short write fails the
// calling QVERIFY instead of leaving a truncated fixture.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists "film_number:frame_count" for LOGGED films only, sorted by film number, so comparing with
// a fixed list does not depend on the order the files were imported in.
QStringList loggedFilms(const QString &dbPath)
{
    return libraryColumn(dbPath, QStringLiteral("SELECT film_number || ':' || frame_count FROM films "
                                                "WHERE camera_type_tag='LOGGED' ORDER BY film_number"));
}

} // namespace

// Five exports go into one folder and four of them import, yet six films appear. At least one file
// must therefore carry more than one roll, and the fifth file is rejected.
void TestLogbookCli::folderOfLogbooksImportsOnce()
{
    TestDataDir data;
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("Harbour walk.json"), exifNotesJson(TExifNotesVersion::Current)));
    QByteArray csv = exifNotesCsv();
    // The roll is renamed so the CSV does not share the JSON's film number "Harbour walk". Without
    // this it would be skipped as already in the library rather than counted as imported.
    csv.replace("Roll name: Harbour walk", "Roll name: Dunes");
    QVERIFY(writeFile(folder.filePath("Dunes_csv.txt"), csv));
    QVERIFY(writeFile(folder.filePath("Film Rolls.xml"), filmRollsXml()));
    QVERIFY(writeFile(folder.filePath("logbook.json"), lightmeJson()));
    QByteArray bad = exifNotesJson(TExifNotesVersion::Current);
    // The broken copy is renamed as well, so its rejection comes from the bad aperture and not
    // from the duplicate check.
    bad.replace("Harbour walk", "Night walk").replace("\"aperture\": \"2.8\"", "\"aperture\": \"wide\"");
    QVERIFY(writeFile(folder.filePath("Night walk.json"), bad));

    const TCliRun first = runCli({QStringLiteral("import"), folder.path()});
    // Exit code 1 reports that one file failed while the other four still imported.
    QCOMPARE(first.Code, 1); // one file failed
    QCOMPARE(first.Out.count(QStringLiteral("imported as Logged Roll")), 4);
    // The expected message gives the zero-based array index, frames[1], next to the one-based
    // frame number, frame 2.
    QVERIFY2(first.Err.contains(QStringLiteral("Night walk.json: rejected: Roll \u201CNight walk\u201D: frames[1] "
                                               "(frame 2), aperture: \u201Cwide\u201D is not an aperture.")),
             qPrintable(first.Err));
    const QString dbPath = data.path() + QStringLiteral("/filmdata.db");
    // Kodak Portra 400 sorts after Harbour walk because loggedFilms orders by film_number.
    const QStringList films{"A1:2", "B7:2", "Dunes:2", "Harbour walk:2", "Kodak Portra 400 2016-06-01 07:00 UTC:3", "R-17:2"};
    QCOMPARE(loggedFilms(dbPath), films);

    // The second import of the same folder must add nothing. The library contents are compared
    // again to prove that no film was duplicated or replaced.
    const TCliRun second = runCli({QStringLiteral("import"), folder.path()});
    QVERIFY2(second.Out.contains(QStringLiteral("imported: 0,")), qPrintable(second.Out));
    QVERIFY2(second.Out.contains(QStringLiteral("film Harbour walk is already in the library: skipped")), qPrintable(second.Out));
    QCOMPARE(loggedFilms(dbPath), films);
}

// Imports one roll file, writes two blank JPEG scans, embeds the roll by film id, and reads the
// tags back with ExifTool. The test is skipped when no scan writer binary can be located.
void TestLogbookCli::loggedRollEmbedsLikeAnyFilm()
{
    if (halvex::TScanWriterClient::Locate().isEmpty())
        QSKIP("the scan writer is not built");
    TestDataDir data;
    QTemporaryDir folder;
    const QString roll = folder.filePath("Harbour walk.json");
    QVERIFY(writeFile(roll, exifNotesJson(TExifNotesVersion::Current)));
    // A single file path is passed to import here, not a folder.
    const TCliRun imported = runCli({QStringLiteral("import"), roll});
    QVERIFY2(imported.Code == 0, qPrintable(imported.Out + imported.Err));
    const QString dbPath = data.path() + QStringLiteral("/filmdata.db");
    // Only one roll was imported into this library, so the single LOGGED row gives its id.
    const QString filmID = libraryScalar(dbPath, QStringLiteral("SELECT id FROM films WHERE camera_type_tag='LOGGED'")).toString();

    const QString scans = folder.filePath("scans");
    QVERIFY(QDir().mkpath(scans));
    // There are two scans because the Harbour walk roll has two frames, as the first test's list
    // shows.
    for (int n = 1; n <= 2; ++n)
        QVERIFY(imagefixtures::WriteImage(scans + QStringLiteral("/scan%1.jpg").arg(n), QSize(24, 16)));
    const TCliRun embedded = runCli({QStringLiteral("embed"), filmID, QStringLiteral("--folder"), scans});
    QVERIFY2(embedded.Code == 0, qPrintable(embedded.Out + embedded.Err));

    // Print is used where the formatted text matters, such as 1/125 or -1/3, and Num where a plain
    // number is expected.
    const TExifToolTags first = ReadTagsWithExifTool(scans + QStringLiteral("/scan1.jpg"));
    QVERIFY2(first.Error.isEmpty(), qPrintable(first.Error));
    QCOMPARE(first.Print("IFD0:Make"), QStringLiteral("Olympus"));
    QCOMPARE(first.Print("IFD0:Model"), QStringLiteral("OM-2n"));
    QCOMPARE(first.Print("ExifIFD:ExposureTime"), QStringLiteral("1/125"));
    QCOMPARE(first.Num("ExifIFD:FNumber"), QStringLiteral("8"));
    QCOMPARE(first.Num("ExifIFD:FocalLength"), QStringLiteral("50"));
    QCOMPARE(first.Print("ExifIFD:LensModel"), QStringLiteral("Olympus Zuiko 50mm f/1.8"));
    QCOMPARE(first.Print("ExifIFD:DateTimeOriginal"), QStringLiteral("2024:05:01 09:20:00"));
    QCOMPARE(first.Num("ExifIFD:ISO"), QStringLiteral("400"));
    QCOMPARE(first.Num("GPS:GPSLatitudeRef"), QStringLiteral("N"));
    // GPS coordinates are compared within 1e-4 degrees, because they come back from EXIF rationals
    // rather than as the exact decimal values.
    QVERIFY(qAbs(first.Num("GPS:GPSLatitude").toDouble() - 60.16952) < 1e-4);
    QVERIFY(qAbs(first.Num("GPS:GPSLongitude").toDouble() - 24.93545) < 1e-4);

    const TExifToolTags second = ReadTagsWithExifTool(scans + QStringLiteral("/scan2.jpg"));
    QVERIFY2(second.Error.isEmpty(), qPrintable(second.Error));
    QCOMPARE(second.Num("ExifIFD:ExposureTime"), QStringLiteral("2"));
    QCOMPARE(second.Num("ExifIFD:FNumber"), QStringLiteral("2.8"));
    QCOMPARE(second.Print("ExifIFD:ExposureCompensation"), QStringLiteral("-1/3"));
    QCOMPARE(second.Num("ExifIFD:Flash"), QStringLiteral("1"));
    QCOMPARE(second.Print("ExifIFD:DateTimeOriginal"), QStringLiteral("2024:05:01 21:05:30"));
    QCOMPARE(second.Print("IFD0:ImageDescription"), QStringLiteral("Tripod, bridge\nlong exposure"));
    QCOMPARE(second.Print("ExifIFD:LensModel"), QStringLiteral("<none>"));
}

QTEST_GUILESS_MAIN(TestLogbookCli)
#include "tst_logbook_cli.moc"
