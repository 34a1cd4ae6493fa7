#include "app/library/db_updater.h"
#include "app/library/film_database.h"
#include "support/test_env.h"

#include <QtTest>
#include <QSqlError>
#include <QSqlQuery>
#include <QDir>
#include <QFile>

namespace {

// Column name -> declared type of a table.
QMap<QString, QString> columnsOf(QSqlDatabase &db, const QString &table)
{
    QMap<QString, QString> columns;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        while (q.next())
            columns.insert(q.value(QStringLiteral("name")).toString(), q.value(QStringLiteral("type")).toString());
    return columns;
}

// The films columns the upgrade reads.
const QString kFilms = QStringLiteral("CREATE TABLE films (id INTEGER PRIMARY KEY, camera_type_tag TEXT, raw_data BLOB)");

// Each call opens its own private ":memory:" database, so tests never share tables. A schema
// statement that fails is only logged, and the remaining statements still run.
TScopedDbConnection memoryDb(const QStringList &schema)
{
    // The unique name keeps connections open at the same time, such as conn and kept, from
    // replacing one another in Qt's named-connection registry.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), halvex::uniqueConnectionName(QStringLiteral("upd")));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    for (const QString &sql : schema) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
    }
    return TScopedDbConnection(db);
}

} // namespace

class TestDBUpdater : public QObject {
    Q_OBJECT
private slots:
    // A database that was added but never opened must make the constructor throw, with exactly
    // this message.
    void notConnected()
    {
        {
            // The inner scope ends this QSqlDatabase handle before removeDatabase, because Qt
            // warns when a connection is removed while a handle to it is still alive.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed"));
            try {
                TDBUpdater updater(db);
                // Reaching this line means the constructor accepted an unopened connection.
                QFAIL("a closed connection must be refused");
            } catch (const EDBUpdater &e) {
                QCOMPARE(e.message(), QStringLiteral("Database not connected"));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("closed"));
    }

    // frames starts with four columns (id, film_id, frame_date, lens). The upgrade must add
    // latitude, longitude, altitude and date_origin with these exact types.
    void olderSchemaGetsRealColumnsOnce()
    {
        TScopedDbConnection conn = memoryDb({kFilms, QStringLiteral("CREATE TABLE frames (id INTEGER PRIMARY KEY, "
                                                                    "film_id INTEGER, frame_date DATETIME, lens TEXT)")});
        TDBUpdater(conn.db()).UpdateDB();
        const auto columns = columnsOf(conn.db(), QStringLiteral("frames"));
        QCOMPARE(columns.value(QStringLiteral("latitude")), QStringLiteral("REAL"));
        QCOMPARE(columns.value(QStringLiteral("longitude")), QStringLiteral("REAL"));
        QCOMPARE(columns.value(QStringLiteral("altitude")), QStringLiteral("REAL"));
        QCOMPARE(columns.value(QStringLiteral("date_origin")), QStringLiteral("TEXT"));
        // Four original columns plus four added ones give 8, so nothing else was added to frames.
        QCOMPARE(columns.size(), 8);
        const auto filmColumns = columnsOf(conn.db(), QStringLiteral("films"));
        QCOMPARE(filmColumns.value(QStringLiteral("incomplete")), QStringLiteral("INTEGER"));
        QCOMPARE(filmColumns.value(QStringLiteral("start_frame")), QStringLiteral("INTEGER"));
        QCOMPARE(filmColumns.value(QStringLiteral("embed_date")), QStringLiteral("DATETIME"));
        // A second run finds them all and adds nothing (a duplicate ADD COLUMN would fail).
        TDBUpdater(conn.db()).UpdateDB();
        // Whole maps are compared, so both names and types must be unchanged after the second run.
        QCOMPARE(columnsOf(conn.db(), QStringLiteral("frames")), columns);
        QCOMPARE(columnsOf(conn.db(), QStringLiteral("films")), filmColumns);
    }

    // frames already holds "Latitude". SQLite column names are case-insensitive, so adding
    // "latitude" again would fail as a duplicate; the upgrade must count the existing column as
    // present.
    void existingColumnInOtherCaseCounts()
    {
        TScopedDbConnection conn = memoryDb({kFilms, QStringLiteral("CREATE TABLE frames (id INTEGER PRIMARY KEY, "
                                                                    "film_id INTEGER, frame_date DATETIME, Latitude REAL)")});
        TDBUpdater(conn.db()).UpdateDB();
        const auto columns = columnsOf(conn.db(), QStringLiteral("frames"));
        // There are seven keys: four existing columns plus longitude, altitude and date_origin.
        // "Latitude" sorts first because uppercase letters order before lowercase in QString
        // comparison.
        QCOMPARE(columns.keys(), (QStringList{QStringLiteral("Latitude"), QStringLiteral("altitude"),
                                              QStringLiteral("date_origin"), QStringLiteral("film_id"),
                                              QStringLiteral("frame_date"), QStringLiteral("id"),
                                              QStringLiteral("longitude")}));
    }

    // A spec has the form "name=type". The good row shows the name lowercased and the type
    // uppercased, so "Note=text" becomes a column read back as "note TEXT".
    void ensureColumnsSpecs_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::addColumn<QStringList>("added");
        QTest::newRow("name and type") << QStringList{QStringLiteral("Note=text")} << QString()
                                       << QStringList{QStringLiteral("note TEXT")};
        // Each of the four malformed forms (no '=', two '=', empty name, empty type) is rejected
        // with the same message.
        QTest::newRow("no equals") << QStringList{QStringLiteral("latitude")} << QStringLiteral("Invalid column spec") << QStringList();
        QTest::newRow("two equals") << QStringList{QStringLiteral("a=b=c")} << QStringLiteral("Invalid column spec") << QStringList();
        QTest::newRow("empty name") << QStringList{QStringLiteral("=real")} << QStringLiteral("Invalid column spec") << QStringList();
        QTest::newRow("empty type") << QStringList{QStringLiteral("x=")} << QStringLiteral("Invalid column spec") << QStringList();
        // Specs before the bad one are applied, later ones are not.
        QTest::newRow("bad after good") << QStringList{QStringLiteral("a=integer"), QStringLiteral("bad"), QStringLiteral("b=real")}
                                        << QStringLiteral("Invalid column spec") << QStringList{QStringLiteral("a INTEGER")};
    }

    // Every row runs on a fresh table t holding only id. The test records the thrown message, if
    // any, then lists every other column as "name TYPE" in key order and compares that list with
    // the expected additions.
    void ensureColumnsSpecs()
    {
        QFETCH(QStringList, specs);
        QFETCH(QString, error);
        QFETCH(QStringList, added);
        TScopedDbConnection conn = memoryDb({QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")});
        TDBUpdater updater(conn.db());
        // This stays empty when nothing is thrown, which matches the empty error column of the
        // successful rows.
        QString raised;
        try {
            updater.EnsureColumns(QStringLiteral("t"), specs);
        } catch (const EDBUpdater &e) {
            raised = e.message();
        }
        QCOMPARE(raised, error);
        QStringList got;
        const auto columns = columnsOf(conn.db(), QStringLiteral("t"));
        for (auto it = columns.begin(); it != columns.end(); ++it)
            if (it.key() != QLatin1String("id"))
                got << it.key() + QLatin1Char(' ') + it.value();
        QCOMPARE(got, added);
    }

    // A library from an older template gets the indexes the film list and
    // the frame grid read through; a table lacking their columns is left alone.
    void olderLibraryGetsItsIndexes()
    {
        // films has the archived and download_date columns that the listing index covers. frames
        // has fewer columns here, and the test expects no index on it.
        TScopedDbConnection conn = memoryDb(
            {QStringLiteral("CREATE TABLE films (id INTEGER PRIMARY KEY, camera_type_tag TEXT, raw_data BLOB, archived INTEGER, "
                            "download_date DATETIME)"),
             QStringLiteral("CREATE TABLE frames (id INTEGER PRIMARY KEY, film_id INTEGER, frame_date DATETIME)")});
        TDBUpdater(conn.db()).UpdateDB();
        // Running twice must still leave a single index, so a repeated run neither duplicates the
        // index nor fails.
        TDBUpdater(conn.db()).UpdateDB();
        QSqlQuery q(conn.db());
        // An INTEGER PRIMARY KEY is the rowid and creates no sqlite_master index, so only indexes
        // that the upgrade created are listed.
        QVERIFY(q.exec(QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type='index' ORDER BY name")));
        QStringList indexes;
        while (q.next())
            indexes << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        QCOMPARE(indexes, QStringList{QStringLiteral("films_listing films")});
        // Column 3 of an EXPLAIN QUERY PLAN row is SQLite's detail text. It must name
        // films_listing for the archived-plus-date-range query the film list runs.
        QVERIFY(q.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM films WHERE archived=0 AND "
                                      "download_date>='2016-01-01' AND download_date<'2017-01-01'")));
        QVERIFY(q.next());
        QVERIFY2(q.value(3).toString().contains(QStringLiteral("films_listing")), qPrintable(q.value(3).toString()));
    }

    // A library of the version before the film data: the current template
    // without the new columns, holding films and frames, opened the way the
    // program opens it at start.
    void previousVersionLibraryUpgradesInPlace()
    {
        // The library file goes under data.path(). openUserFilmDatabase later takes no path, and
        // the kept copy is then expected beside this file.
        TestDataDir data;
        QVERIFY(QDir().mkpath(data.path()));
        const QString path = data.path() + QStringLiteral("/filmdata.db");
        QVERIFY(QFile::copy(testBinDir() + QStringLiteral("/Database/filmdata_template.db"), path));
        // QFile::copy carries over the source file's permissions, so owner write access is set so
        // that the columns can be dropped and the file upgraded.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // These film columns are dropped to rebuild the previous version, and each one must be
        // present again after the upgrade.
        const QStringList newFilmColumns = {
            "film_stock", "film_maker", "box_speed", "exposure_index", "film_type", "film_process", "developer",
            "developer_dilution", "develop_time", "lab", "lab_address", "scanner_maker", "scanner_model", "time_zone",
            "embed_date", "change_count"};
        // The twelve selected columns cover the existing film and frame data. The rows, ordered by
        // frame id, are captured before and after the upgrade to show that no stored value
        // changed.
        const QString everyFrame = QStringLiteral(
            "SELECT f.id, f.film_id, f.frame_number, f.shutter_speed_exif, f.frame_date, f.exif_title, f.latitude, "
            "f.longitude, m.camera_type_tag, m.film_number, m.notes, m.sync_date FROM frames f JOIN films m ON "
            "m.id = f.film_id ORDER BY f.id");
        QList<QStringList> rowsBefore;
        {
            // The scope closes this connection before the upgrade opens the same file.
            TScopedDbConnection old(halvex::openFilmDatabase(path, halvex::uniqueConnectionName(QStringLiteral("old"))));
            QSqlQuery q(old.db());
            for (const QString &column : newFilmColumns)
                QVERIFY2(q.exec(QStringLiteral("ALTER TABLE films DROP COLUMN ") + column), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE frames DROP COLUMN date_origin")));
            // The positions came with the version before.
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE frames ADD COLUMN latitude REAL")));
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE frames ADD COLUMN longitude REAL")));
            // An F100 (no clock), an F5 at recording level 1 (no clock) and 3
            // (dated), and an F6 (dated).
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO films (id, camera_type_tag, film_number, download_date, raw_data, notes, sync_date) VALUES "
                "(1, 'F100', '12', '2020-05-01 10:00:00.000', NULL, 'harbour', '2020-06-01 08:00:00.000'),"
                "(2, 'F5', '3', '2020-05-02 10:00:00.000', x'00030501', NULL, NULL),"
                "(3, 'F5', '4', '2020-05-02 10:00:00.000', x'00040503', NULL, NULL),"
                "(4, 'F6', '7', '2020-05-03 10:00:00.000', NULL, NULL, NULL)")));
            // Six frames cover films 1 to 4. The last frame of film 4 has no date, and the
            // expected date_origin for it is NULL.
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO frames (film_id, frame_number, shutter_speed_exif, frame_date, exif_title, latitude, "
                "longitude) VALUES "
                "(1, 1, '1/250', '2020-05-01 10:00:01.000', 'Quay', 47.1, 8.2),"
                "(1, 2, '1/125', '2020-05-01 10:00:01.000', NULL, NULL, NULL),"
                "(2, 1, '1/60', '2020-05-02 10:00:02.000', NULL, NULL, NULL),"
                "(3, 1, '1/30', '2020-04-20 09:15:00.000', NULL, NULL, NULL),"
                "(4, 1, '1/500', '2020-04-25 16:40:00.000', 'Tram', NULL, NULL),"
                "(4, 2, '1/500', NULL, NULL, NULL, NULL)")));
            QVERIFY(q.exec(everyFrame));
            while (q.next()) {
                QStringList row;
                // 12 is the number of columns in everyFrame.
                for (int i = 0; i < 12; ++i)
                    row << q.value(i).toString();
                rowsBefore << row;
            }
        }
        // All six inserted frames join to a film, so none are lost by the join.
        QCOMPARE(rowsBefore.size(), 6);

        // Twice: the second start finds everything in place.
        for (int start = 0; start < 2; ++start) {
            // This receives the path of the kept copy; it is expected empty when the start needed
            // no upgrade.
            QString copy;
            TScopedDbConnection upgraded(
                halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("new")), &copy));
            // The first start keeps the library as it was beside it.
            QCOMPARE(copy.isEmpty(), start == 1);
            if (start == 0) {
                // The kept copy sits in the library's own directory.
                QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(path).absolutePath());
                QVERIFY(QFileInfo(copy).fileName().startsWith(QStringLiteral("filmdata before upgrade ")));
                TScopedDbConnection kept(halvex::openFilmDatabase(copy, halvex::uniqueConnectionName(QStringLiteral("kept"))));
                // The copy lacks film_stock, so it still has the old schema, and it still holds
                // all 6 frames.
                QVERIFY(!columnsOf(kept.db(), QStringLiteral("films")).contains(QStringLiteral("film_stock")));
                QSqlQuery q(kept.db());
                QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM frames")) && q.next());
                QCOMPARE(q.value(0).toInt(), 6);
            }
            const auto films = columnsOf(upgraded.db(), QStringLiteral("films"));
            for (const QString &column : newFilmColumns)
                QVERIFY2(films.contains(column), qPrintable(column));
            // Besides being present, box_speed must carry the INTEGER type.
            QCOMPARE(films.value(QStringLiteral("box_speed")), QStringLiteral("INTEGER"));
            QSqlQuery q(upgraded.db());
            QVERIFY(q.exec(everyFrame));
            QList<QStringList> rowsAfter;
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < 12; ++i)
                    row << q.value(i).toString();
                rowsAfter << row;
            }
            // Every existing value in the twelve columns survives both starts unchanged.
            QCOMPARE(rowsAfter, rowsBefore);
            // Which dates were only the download time.
            QVERIFY(q.exec(QStringLiteral("SELECT film_id, frame_number, date_origin FROM frames ORDER BY id")));
            QStringList origins;
            while (q.next())
                origins << QStringLiteral("%1.%2 %3").arg(q.value(0).toString(), q.value(1).toString(),
                                                          q.isNull(2) ? QStringLiteral("-") : q.value(2).toString());
            // Films 1 (F100) and 2 (F5, level 1) get "download", films 3 and 4 get "camera", and
            // the undated frame 4.2 stays NULL.
            QCOMPARE(origins, (QStringList{"1.1 download", "1.2 download", "2.1 download", "3.1 camera", "4.1 camera",
                                           "4.2 -"}));
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM films WHERE film_stock IS NULL AND time_zone IS NULL")));
            QVERIFY(q.next());
            // All four films keep NULL in the new film_stock and time_zone columns, so the upgrade
            // fills in no values there.
            QCOMPARE(q.value(0).toInt(), 4);
            // The film embedded before remembers that embedding.
            QVERIFY(q.exec(QStringLiteral("SELECT group_concat(id || ' ' || embed_date) FROM films "
                                          "WHERE embed_date IS NOT NULL")));
            QVERIFY(q.next());
            // Only film 1 had a sync_date, and its embed_date takes that same value, 2020-06-01
            // 08:00:00.000.
            QCOMPARE(q.value(0).toString(), QStringLiteral("1 2020-06-01 08:00:00.000"));
            // Changes count from here on, in every film.
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger'")) && q.next());
            // Four triggers exist after both starts, so the second start adds no duplicates.
            QCOMPARE(q.value(0).toInt(), 4);
            QVERIFY(q.exec(QStringLiteral("SELECT group_concat(change_count) FROM films")) && q.next());
            // Counts start at 0. On the second pass film 1 reads 1, because the frame write at the
            // end of the first pass touched its frame 1.
            QCOMPARE(q.value(0).toString(), start == 0 ? QStringLiteral("0,0,0,0") : QStringLiteral("1,0,0,0"));
            // This write comes after the checks, so it only affects the second pass, and it shows
            // that a frame write counts toward its film.
            QVERIFY(q.exec(QStringLiteral("UPDATE frames SET sync=0 WHERE id=1")));
        }
    }

    // Asked to keep a copy: the library is changed only after the copy is
    // made (never over an existing file), and nothing needing a change makes none.
    void upgradeCopiesTheLibraryFirst()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("before.db"));
        // films has the 3 columns from kFilms and one row, which is what the kept copy must hold.
        TScopedDbConnection conn = memoryDb({kFilms, QStringLiteral("CREATE TABLE frames (id INTEGER PRIMARY KEY, film_id INTEGER, frame_date DATETIME)"),
                                             QStringLiteral("INSERT INTO films (id, camera_type_tag) VALUES (1, 'F5')")});
        {
            QFile taken(copy);
            // The file occupying the copy path must make the upgrade refuse.
            QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("taken") == 5);
        }
        QVERIFY_THROWS_EXCEPTION(EDBUpdater, TDBUpdater(conn.db()).UpdateDB(copy));
        // films still has 3 columns, so the refused upgrade changed nothing before failing.
        QCOMPARE(columnsOf(conn.db(), QStringLiteral("films")).size(), 3);
        QFile taken(copy);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        // The existing file keeps its 5 bytes; the refusal did not overwrite it.
        QCOMPARE(taken.readAll(), QByteArray("taken"));
        taken.remove();

        // With the path now free, UpdateDB makes the copy and returns true because it changed the
        // schema.
        QVERIFY(TDBUpdater(conn.db()).UpdateDB(copy));
        QVERIFY(columnsOf(conn.db(), QStringLiteral("films")).contains(QStringLiteral("change_count")));
        {
            TScopedDbConnection kept(halvex::openFilmDatabase(copy, halvex::uniqueConnectionName(QStringLiteral("kept"))));
            // The copy shows the pre-upgrade films table, 3 columns, with its row intact.
            QCOMPARE(columnsOf(kept.db(), QStringLiteral("films")).size(), 3);
            QSqlQuery q(kept.db());
            QVERIFY(q.exec(QStringLiteral("SELECT camera_type_tag FROM films WHERE id=1")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("F5"));
        }
        const QString again = dir.filePath(QStringLiteral("again.db"));
        // A library that needs nothing returns false and writes no copy file.
        QVERIFY(!TDBUpdater(conn.db()).UpdateDB(again));
        QVERIFY(!QFile::exists(again));
    }

    // A rule that fails undoes the rules before it, and no copy is left.
    void failedUpgradeChangesNothing()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("before.db"));
        // frames is a view, and ALTER TABLE cannot add columns to a view, so the frames step
        // fails. films still having 3 columns shows that the earlier changes were rolled back, and
        // no copy file may remain.
        TScopedDbConnection conn = memoryDb({kFilms, QStringLiteral("CREATE VIEW frames AS SELECT 1 AS id, 1 AS film_id")});
        QVERIFY_THROWS_EXCEPTION(EDBUpdater, TDBUpdater(conn.db()).UpdateDB(copy));
        QCOMPARE(columnsOf(conn.db(), QStringLiteral("films")).size(), 3);
        QVERIFY(!QFile::exists(copy));
    }

    void missingTableIsAnError()
    {
        // An empty database has neither films nor frames.
        TScopedDbConnection conn = memoryDb({});
        QVERIFY_THROWS_EXCEPTION(EDBUpdater, TDBUpdater(conn.db()).UpdateDB());
    }
};

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestDBUpdater)
#include "tst_db_updater.moc"
