// The film's change count: every write to a film or its frames counts, in
// whatever process it is made, and an embedding marks the film embedded only
// when nothing changed since the count was read.
#include "app/library/film_changes.h"
#include "app/library/film_database.h"
#include "app/library/film_list_sql.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// init gives each test a fresh user library. FFilm (F100) has sync_date equal to embed_date, and
// FOther (F5) has neither; each film has frames 1 and 2.
class TestFilmChanges : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The data directory is created before the connection, and cleanup resets the two in
        // reverse order, connection first.
        FData = std::make_unique<TestDataDir>();
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("changes"))));
        // The extra map sets sync_date and embed_date to the same time, so FFilm starts out
        // embedded.
        FFilm = InsertFilm(Db(), QStringLiteral("F100"), QStringLiteral("F100"), 1, QStringLiteral("7"), 400,
                           QStringLiteral("2023-04-01 10:00:00"),
                           {{QStringLiteral("sync_date"), QStringLiteral("2023-05-01 08:00:00.000")},
                            {QStringLiteral("embed_date"), QStringLiteral("2023-05-01 08:00:00.000")}});
        FOther = InsertFilm(Db(), QStringLiteral("F5"), QStringLiteral("F5"), 2, QStringLiteral("8"), 100,
                            QStringLiteral("2023-04-02 10:00:00"));
        for (int n = 1; n <= 2; ++n) {
            // A zero id from InsertFrame is treated as a failed insert.
            QVERIFY(InsertFrame(Db(), FFilm, n) != 0);
            QVERIFY(InsertFrame(Db(), FOther, n) != 0);
        }
    }
    void cleanup()
    {
        FConnection.reset();
        FData.reset();
    }

    // What the window, halvex-cli, imports and geotag write, as statements
    // on the library (from a second connection, as another process would).
    void everyWriteCounts_data()
    {
        QTest::addColumn<QString>("sql"); // FILM and OTHER stand for the ids
        QTest::addColumn<bool>("counts");
        QTest::newRow("roll notes") << "UPDATE films SET notes='harbour' WHERE id=FILM" << true;
        QTest::newRow("film data") << "UPDATE films SET film_stock='Portra 400', exposure_index=800 WHERE id=FILM"
                                   << true;
        QTest::newRow("re-embed required") << "UPDATE films SET sync_date=NULL WHERE id=FILM" << true;
        // An update without a WHERE clause reaches FFilm too, so it counts.
        QTest::newRow("all films' state") << "UPDATE films SET sync_date=NULL" << true;
        QTest::newRow("image order") << "UPDATE films SET image_file_order='b.jpg|a.jpg' WHERE id=FILM" << true;
        QTest::newRow("frame title") << "UPDATE frames SET exif_title='Quay' WHERE film_id=FILM AND frame_number=1"
                                     << true;
        QTest::newRow("frame excluded") << "UPDATE frames SET sync=0 WHERE film_id=FILM AND frame_number=2" << true;
        QTest::newRow("geotag") << "UPDATE frames SET latitude=47.1, longitude=8.2 WHERE film_id=FILM" << true;
        QTest::newRow("frame added") << "INSERT INTO frames (film_id, frame_number) VALUES (FILM, 3)" << true;
        QTest::newRow("frame deleted") << "DELETE FROM frames WHERE film_id=FILM AND frame_number=2" << true;
        // Moving a frame either out of or into FFilm counts, so both the old and the new film_id
        // of a frame matter.
        QTest::newRow("frame moved away") << "UPDATE frames SET film_id=OTHER WHERE film_id=FILM AND frame_number=2"
                                          << true;
        QTest::newRow("frame moved in") << "UPDATE frames SET film_id=FILM WHERE film_id=OTHER AND frame_number=2"
                                        << true;
        // Writes to FOther or its frames must leave FFilm's count as it was.
        QTest::newRow("another film") << "UPDATE films SET notes='x' WHERE id=OTHER" << false;
        QTest::newRow("another film's frame") << "UPDATE frames SET exif_title='x' WHERE film_id=OTHER" << false;
    }
    void everyWriteCounts()
    {
        QFETCH(QString, sql);
        QFETCH(bool, counts);
        // The count is read before the write, the way an embedding run would read it.
        const qint64 before = halvex::ReadFilmChangeCount(Db(), FFilm);
        {
            // The second connection closes at the end of this scope, before the count is read
            // again through Db().
            TScopedDbConnection other(halvex::openFilmDatabase(Db().databaseName(),
                                                               halvex::uniqueConnectionName(QStringLiteral("other"))));
            QSqlQuery query(other.db());
            QVERIFY2(query.exec(sql.replace(QStringLiteral("OTHER"), QString::number(FOther))
                                    .replace(QStringLiteral("FILM"), QString::number(FFilm))),
                     qPrintable(query.lastError().text()));
        }
        QCOMPARE(halvex::ReadFilmChangeCount(Db(), FFilm) != before, counts);
        // Marking succeeds only if the count still equals before. When the write counted, it must
        // return false.
        QCOMPARE(halvex::MarkFilmEmbedded(Db(), FFilm, before, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), !counts);
        const QVariantMap film = Film();
        // embed_date takes the given time whether or not the marking succeeds, but sync_date ends
        // up NULL exactly when the write counted, which makes the state text read "Changed since
        // ...".
        QCOMPARE(film.value(QStringLiteral("embed_date")).toString(), QStringLiteral("2024-01-02 03:04:05.000"));
        QCOMPARE(film.value(QStringLiteral("sync_date")).isNull(), counts);
        QCOMPARE(EmbeddedStateText(film.value(QStringLiteral("sync_date")),
                                           film.value(QStringLiteral("embed_date")), QLocale(QLocale::C))
                     .startsWith(QStringLiteral("Changed since ")),
                 counts);
    }

    // The marking is not an edit: a second run that reads the count after it
    // marks the film again.
    void markingIsNotAnEdit()
    {
        // first and second are read one on either side of the first marking, and marking with
        // either succeeds right after it is read.
        const qint64 first = halvex::ReadFilmChangeCount(Db(), FFilm);
        QVERIFY(halvex::MarkFilmEmbedded(Db(), FFilm, first, QDateTime::currentDateTime()));
        const qint64 second = halvex::ReadFilmChangeCount(Db(), FFilm);
        QVERIFY(halvex::MarkFilmEmbedded(Db(), FFilm, second, QDateTime::currentDateTime()));
        // The first run's count is stale now.
        QVERIFY(!halvex::MarkFilmEmbedded(Db(), FFilm, first, QDateTime::currentDateTime()));
        // FFilm + FOther + 100 exceeds both inserted ids, so no film matches, and reading its
        // count throws.
        QVERIFY_THROWS_EXCEPTION(EFilmDBError, halvex::ReadFilmChangeCount(Db(), FFilm + FOther + 100));
    }

private:
    QSqlDatabase Db() { return FConnection->db(); }
    // Returns an empty map when the query fails or FFilm has no row.
    QVariantMap Film()
    {
        QSqlQuery query(Db());
        QVariantMap row;
        if (query.exec(QStringLiteral("SELECT sync_date, embed_date FROM films WHERE id=%1").arg(FFilm)) && query.next())
            for (const QString &name : {QStringLiteral("sync_date"), QStringLiteral("embed_date")})
                row.insert(name, query.value(name));
        return row;
    }

    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
    // Both ids stay 0 until init inserts the films.
    qint64 FFilm = 0;
    qint64 FOther = 0;
};

QTEST_GUILESS_MAIN(TestFilmChanges)
#include "tst_film_changes.moc"
