/*
 * Tests how the Maxxum 7 and Maxxum 9 drivers find a data-saver card and import the film files on
 * it. Each test builds a card folder in a fresh temporary directory and lists it in the
 * environment variable named by halvex::kRemovableRootsVariable, which Probe reads as the
 * removable volumes. Once Probe succeeds, FilmDataPath is the card root and DownloadFilmData
 * imports the film files found in that model's folder layout into a test database. It reports how
 * many files were read and how many films were stored. cleanup clears the variable after each
 * test.
 */
#include "cameras/data_file_fixtures.h"
#include "cameras/drivers/maxxum/camera_maxxum_7.h"
#include "cameras/drivers/maxxum/camera_maxxum_9.h"
#include "cameras/test_cameras.h"
#include "link/removable_media.h"

#include <QtTest>

using namespace fixtures;

// Finding a data-saver card: the marker file, the folder layout each model
// writes, and Probe over the removable volumes.
class TestMaxxumCard : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Unsets the removable roots after every test so a later test never probes an earlier test's
    // card.
    void cleanup() { qunsetenv(halvex::kRemovableRootsVariable); }

    void markerSearch_data();
    void markerSearch();
    void maxxum7CardIsProbedAndImported();
    void maxxum9CardIsProbedAndImported();
    void probeWithoutCard();
    void errorAfterCommitKeepsCardFilmsCounted();

private:
    QString card(const QString &rel = QString()) const
    {
        // Returns the card root, or rel inside it; with no argument this is the folder a driver
        // should report after finding the marker.
        return FDir->path() + QStringLiteral("/card") + (rel.isEmpty() ? QString() : QLatin1Char('/') + rel);
    }
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestMaxxumCard::init()
{
    // A new temporary folder for each test, so no test sees another test's card; replacing the
    // pointer deletes the previous folder.
    FDir = std::make_unique<QTemporaryDir>();
    QLocale::setDefault(QLocale::c());
}

void TestMaxxumCard::markerSearch_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("found");
    // Columns: model, marker file placed at the card root, folder where the search starts relative
    // to the card, and whether the marker is found.
    QTest::newRow("M7 in the folder") << "7" << "NEXTAREA" << "" << true;
    QTest::newRow("M7 in the parent") << "7" << "NEXTAREA" << "ID0001" << true;
    // The Maxxum 7 search looks in the start folder and up to two parents; three levels up is too
    // far.
    QTest::newRow("M7 in the grandparent") << "7" << "NEXTAREA" << "ID0001/DATA0001" << true;
    QTest::newRow("M7 three levels up") << "7" << "NEXTAREA" << "ID0001/DATA0001/x" << false;
    // The marker name is matched in any letter case.
    QTest::newRow("M7 lower-case marker") << "7" << "nextarea" << "ID0001" << true;
    QTest::newRow("M7 other model's marker") << "7" << "NEXTDNO" << "" << false;
    QTest::newRow("M9 in the folder") << "9" << "NEXTDNO" << "" << true;
    QTest::newRow("M9 in the parent") << "9" << "NEXTDNO" << "FDATA001" << true;
    // The Maxxum 9 search goes only one level up; the grandparent is too far.
    QTest::newRow("M9 in the grandparent") << "9" << "NEXTDNO" << "FDATA001/x" << false;
    QTest::newRow("M9 other model's marker") << "9" << "NEXTAREA" << "" << false;
}

void TestMaxxumCard::markerSearch()
{
    QFETCH(QString, model);
    QFETCH(QString, marker);
    QFETCH(QString, start);
    QFETCH(bool, found);
    // An empty file serves as the marker.
    QVERIFY(writeBytes(card(marker), QByteArray()));
    QVERIFY(QDir().mkpath(card(start)));
    QString path = card(start);
    const bool result = model == QLatin1String("7") ? TCamera_Maxxum_7::CheckPathToFilmStorage(path)
                                                    : TCamera_Maxxum_9::CheckPathToFilmStorage(path);
    QCOMPARE(result, found);
    // On success, path is rewritten to the card root; on failure, it is left as passed.
    QCOMPARE(QDir(path), QDir(found ? card() : card(start)));
}

void TestMaxxumCard::maxxum7CardIsProbedAndImported()
{
    // Layout: the marker at the root, and film files in DATA folders under an ID folder.
    QVERIFY(writeBytes(card(QStringLiteral("NEXTAREA")), QByteArray()));
    const QStringList rows{maxxum7Row(1), maxxum7Row(2)};
    QVERIFY(writeLines(card(QStringLiteral("ID0001/DATA0001/DN000012.txt")),
                       maxxum7File(QStringLiteral("dn1-0012,ISO:100"), rows)));
    // Card readers show short names in upper case.
    QVERIFY(writeLines(card(QStringLiteral("ID0001/DATA0002/DN000013.TXT")),
                       maxxum7File(QStringLiteral("dn1-0013,ISO:400"), rows)));
    // Not where the data saver writes films: ignored.
    QVERIFY(writeLines(card(QStringLiteral("DN000099.txt")), maxxum7File(QStringLiteral("dn1-0099,ISO:100"), rows)));
    // Files in OTHER, under XX0001, or in the lower-case data0004 folder are skipped; only DATA
    // folders under an ID folder count.
    QVERIFY(writeLines(card(QStringLiteral("ID0001/OTHER/DN000098.txt")),
                       maxxum7File(QStringLiteral("dn1-0098,ISO:100"), rows)));
    QVERIFY(writeLines(card(QStringLiteral("XX0001/DATA0001/DN000097.txt")),
                       maxxum7File(QStringLiteral("dn1-0097,ISO:100"), rows)));
    QVERIFY(writeLines(card(QStringLiteral("ID0001/data0004/DN000096.txt")),
                       maxxum7File(QStringLiteral("dn1-0096,ISO:100"), rows)));
    // A broken film file is counted but not accepted.
    QVERIFY(writeLines(card(QStringLiteral("ID0001/DATA0003/DN000014.txt")),
                       maxxum7File(QStringLiteral("dn1-0014,ISO:100"), {maxxum7Row(1, "250", "X")})));

    const QString emptyReader = FDir->path() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(emptyReader));
    // Two volumes, an empty one first and then the card, so Probe must pass over a volume without
    // a marker.
    qputenv(halvex::kRemovableRootsVariable,
            (emptyReader + QDir::listSeparator() + card()).toLocal8Bit());

    TTestFilmDB db;
    TCamera_Maxxum_7 camera;
    camera.SetFilmDB(db.db());
    QVERIFY(camera.Probe());
    QCOMPARE(QDir(camera.FilmDataPath()), QDir(card()));
    QList<int> progress;
    // Called once per film file with the number of files done so far and the total.
    camera.OnFilmDataDownloadProgress = [&](int done, int total) { progress << done << total; };
    int downloaded = -1, accepted = -1;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    // Three files are read (0012, 0013 and the broken 0014), but only two are stored.
    QCOMPARE(downloaded, 3);
    QCOMPARE(accepted, 2);
    // Pairs of done and total, 1 of 3 through 3 of 3, including the rejected file.
    QCOMPARE(progress, (QList<int>{1, 3, 2, 3, 3, 3}));
    // Film numbers come from the header line: dn1-0012 gives 0012.
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(film_number) FROM (SELECT film_number FROM films "
                                      "ORDER BY film_number)"))
                 .toString(),
             QStringLiteral("0012,0013"));
    // Two stored films with two rows each give four frames.
    QCOMPARE(db.count(QStringLiteral("frames")), 4);

    // Again: the films exist, nobody allows replacing them.
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 3);
    // No OnFilmAlreadyExists handler is set, so each existing film is kept and none is accepted,
    // while the call still succeeds.
    QCOMPARE(accepted, 0);
    QCOMPARE(db.count(QStringLiteral("films")), 2);

    TCamera_Maxxum_9 other;
    // A Maxxum 9 driver does not recognise a Maxxum 7 card.
    QVERIFY(!other.Probe());
}

void TestMaxxumCard::maxxum9CardIsProbedAndImported()
{
    QVERIFY(writeBytes(card(QStringLiteral("NEXTDNO")), QByteArray()));
    const QStringList rows{maxxum9Row(1, "S", "off", "", "100")};
    QVERIFY(writeLines(card(QStringLiteral("FDATA001/DNO-0034.txt")), maxxum9File(QStringLiteral("DNO-0034"), rows)));
    QVERIFY(writeLines(card(QStringLiteral("FDATA002/DNO-0035.txt")), maxxum9File(QStringLiteral("DNO-0035"), rows)));
    // Only FDATA folders are searched, so the file at the root and the one in DATA001 are skipped,
    // leaving two.
    QVERIFY(writeLines(card(QStringLiteral("DNO-0036.txt")), maxxum9File(QStringLiteral("DNO-0036"), rows)));
    QVERIFY(writeLines(card(QStringLiteral("DATA001/DNO-0037.txt")), maxxum9File(QStringLiteral("DNO-0037"), rows)));
    qputenv(halvex::kRemovableRootsVariable, card().toLocal8Bit());

    TTestFilmDB db;
    TCamera_Maxxum_9 camera;
    camera.SetFilmDB(db.db());
    QVERIFY(camera.Probe());
    int downloaded = -1, accepted = -1;
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 2);
    QCOMPARE(accepted, 2);
    // Both films are stored under the camera type tag M9D.
    QCOMPARE(db.count(QStringLiteral("films"), QStringLiteral("camera_type_tag='M9D'")), 2);

    TCamera_Maxxum_7 other;
    QVERIFY(!other.Probe());
}

void TestMaxxumCard::probeWithoutCard()
{
    // No removable volume at all; then one without the marker.
    qputenv(halvex::kRemovableRootsVariable, QByteArray());
    TCamera_Maxxum_7 camera;
    QVERIFY(!camera.Probe());
    QStringList roots{QStringLiteral("stale")};
    // The stale entry is removed: the list is emptied, and false is returned when there are no
    // volumes.
    QVERIFY(!TCamera_Maxxum_Base::FindRemovableDrives(roots));
    QVERIFY(roots.isEmpty());

    // The folder layout alone, without a marker file, is not recognised as a card.
    QVERIFY(QDir().mkpath(card(QStringLiteral("ID0001/DATA0001"))));
    qputenv(halvex::kRemovableRootsVariable, card().toLocal8Bit());
    QVERIFY(!camera.Probe());
    int downloaded = -1, accepted = -1;
    // Download fails when no card has been found, and it reports zero files read.
    QVERIFY(!camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(downloaded, 0);
}

// An error after a film's COMMIT: the film stays stored and counted, the
// card import goes on and the user reads the error (as for a single file).
void TestMaxxumCard::errorAfterCommitKeepsCardFilmsCounted()
{
    QVERIFY(writeBytes(card(QStringLiteral("NEXTDNO")), QByteArray()));
    const QStringList rows{maxxum9Row(1, "S", "off", "", "100")};
    QVERIFY(writeLines(card(QStringLiteral("FDATA001/DNO-0034.txt")), maxxum9File(QStringLiteral("DNO-0034"), rows)));
    QVERIFY(writeLines(card(QStringLiteral("FDATA002/DNO-0035.txt")), maxxum9File(QStringLiteral("DNO-0035"), rows)));
    qputenv(halvex::kRemovableRootsVariable, card().toLocal8Bit());

    TTestFilmDB db;
    TCamera_Maxxum_9 camera;
    camera.SetFilmDB(db.db());
    // Throws a database error after each film has been stored and committed.
    camera.AfterAddFilm = [](int) { throw EFilmDBError(QStringLiteral("database or disk is full")); };
    QVERIFY(camera.Probe());
    int downloaded = -1, accepted = -1;
    // The error does not stop the card import: the call succeeds, and both films are accepted and
    // remain in the database.
    QVERIFY(camera.DownloadFilmData(downloaded, accepted));
    QCOMPARE(accepted, 2);
    QCOMPARE(db.count(QStringLiteral("films")), 2);
    // The errors are gathered into one message that names each film by its number.
    const QString message = camera.TakeLastErrorMessage();
    QVERIFY2(message.contains(QStringLiteral("Film 0034 was stored, but an error followed: database or disk is full"))
                 && message.contains(QStringLiteral("Film 0035 was stored")),
             qPrintable(message));
}

QTEST_GUILESS_MAIN(TestMaxxumCard)
#include "tst_maxxum_card.moc"
