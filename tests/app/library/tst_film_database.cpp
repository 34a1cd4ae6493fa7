/*
 * Tests for opening the film library and the statements and date conversions around it, each run
 * against a real SQLite file in a throwaway data folder from TestDataDir. Helpers in the anonymous
 * namespace read files, single query values and table columns, and turn an EFilmDBError into its
 * message so failing opens can be checked without try blocks. Every test opens its connection
 * through TScopedDbConnection and later checks that the named connection is gone. Worker-thread
 * tests build their own connection inside the thread from the main connection, because a Qt
 * database connection belongs to the thread that made it.
 */
#include "app/library/film_database.h"
#include "common/sql_text.h"
#include "common/app_paths.h"
#include "support/test_env.h"

#include <QtConcurrent>
#include <QtTest>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Gives an empty array when the file can't be opened, so a missing template compares equal before
// and after.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the first column of the first row; on a failed statement or an empty result it logs and
// returns an invalid QVariant, which toInt turns into 0.
QVariant scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        qWarning() << sql << q.lastError().text();
        return {};
    }
    return q.value(0);
}

// Each entry is "name TYPE", such as "latitude REAL", so one check covers both the column and its
// declared type; an unknown table gives an empty list.
QStringList columnNames(QSqlDatabase db, const QString &table)
{
    QStringList names;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next())
        names << q.value(QStringLiteral("name")).toString() + QLatin1Char(' ') + q.value(QStringLiteral("type")).toString();
    return names;
}

// Points the resource folder somewhere else for one test.
class ResourceDirOverride {
public:
    // Saves the current value so the destructor can put it back when the test ends, even after a
    // failed check.
    explicit ResourceDirOverride(const QString &dir) : FPrevious(qgetenv("HALVEX_RESOURCE_DIR"))
    {
        qputenv("HALVEX_RESOURCE_DIR", dir.toUtf8());
    }
    ~ResourceDirOverride()
    {
        // An empty saved value is treated as unset, so the variable is removed rather than set to
        // an empty string.
        if (FPrevious.isEmpty())
            qunsetenv("HALVEX_RESOURCE_DIR");
        else
            qputenv("HALVEX_RESOURCE_DIR", FPrevious);
    }

private:
    QByteArray FPrevious;
};

// Returns the EFilmDBError message, or an empty string when the open succeeds; other exception
// types are not caught and escape to the test runner.
QString failureOf(const std::function<void()> &open)
{
    try {
        open();
    } catch (const EFilmDBError &e) {
        return e.message();
    }
    return QString();
}

// One fixed connection name, so the tests can check with QSqlDatabase::contains that no connection
// outlives its scope or a failed open.
const QString kConn = QStringLiteral("films");

} // namespace

class TestFilmDatabase : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesLibrary();
    void existingLibraryIsKept();
    void missingTemplate();
    void notADatabaseFailsAndIsKept();
    void deletingFilmRemovesItsFrames();
    void frameStatementBuilders_data();
    void frameStatementBuilders();
    void builtStatementsExecute();
    void workerThreadConnection();
    void openReaderNeverBlocksCommit();
    void dateTimeText_data();
    void dateTimeText();
    void storedDateTimesWorkWithSqlDateFunctions();
};

void TestFilmDatabase::firstStartCreatesLibrary()
{
    TestDataDir data;
    // A nested, missing folder is created as a whole.
    const QString folder = data.root() + QStringLiteral("/deep/Tessaro Halvex");
    // The data folder points at a path that doesn't exist yet, so the open has to create every
    // missing level.
    qputenv("HALVEX_DATA_DIR", folder.toUtf8());
    const QString templatePath = halvex::resourceDir() + QLatin1String(halvex::kFilmDbTemplateRelPath);
    // Copied before the open so the test can prove that creating the library leaves the template
    // file unchanged.
    const QByteArray templateBefore = fileBytes(templatePath);
    {
        TScopedDbConnection conn(halvex::openUserFilmDatabase(kConn));
        QVERIFY(QFileInfo(folder + QStringLiteral("/filmdata.db")).isFile());
        const QStringList frames = columnNames(conn.db(), QStringLiteral("frames"));
        QVERIFY(frames.contains(QStringLiteral("latitude REAL")));
        QVERIFY(frames.contains(QStringLiteral("longitude REAL")));
        QCOMPARE(scalar(conn.db(), QStringLiteral("SELECT count(*) FROM films")).toInt(), 0);
        // These expected values are the connection settings the open applies; a reopened or copied
        // library must show them too.
        QCOMPARE(scalar(conn.db(), QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        QCOMPARE(scalar(conn.db(), QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
        QCOMPARE(scalar(conn.db(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(scalar(conn.db(), QStringLiteral("PRAGMA cache_size")).toInt(), 10000);
        // Defaults the program relies on.
        QVERIFY(QSqlQuery(conn.db()).exec(QStringLiteral("INSERT INTO films (film_number) VALUES ('1')")));
        // film_id 1 refers to the film inserted just above, which is the first row and gets id 1.
        QVERIFY(QSqlQuery(conn.db()).exec(QStringLiteral("INSERT INTO frames (film_id, frame_number) VALUES (1, 1)")));
        QCOMPARE(scalar(conn.db(), QStringLiteral("SELECT archived FROM films")).toInt(), 0);
        QCOMPARE(scalar(conn.db(), QStringLiteral("SELECT sync FROM frames")).toInt(), 1);
    }
    // The connection is removed when the scoped object is destroyed at the closing brace.
    QVERIFY(!QSqlDatabase::contains(kConn));
    QCOMPARE(fileBytes(templatePath), templateBefore);
    // Nothing but the library in the folder: no leftover partial copy.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("filmdata.db")});
}

void TestFilmDatabase::existingLibraryIsKept()
{
    TestDataDir data;
    QStringList columnsAfterFirst;
    {
        TScopedDbConnection conn(halvex::openUserFilmDatabase(kConn));
        QVERIFY(QSqlQuery(conn.db()).exec(QStringLiteral("INSERT INTO films (film_number) VALUES ('42')")));
        columnsAfterFirst = columnNames(conn.db(), QStringLiteral("frames"));
    }
    // Reusing kConn only works because the first scope already removed that connection.
    TScopedDbConnection conn(halvex::openUserFilmDatabase(kConn));
    QCOMPARE(scalar(conn.db(), QStringLiteral("SELECT film_number FROM films")).toString(), QStringLiteral("42"));
    // A second open must not rebuild or migrate the table, so the columns stay exactly as they
    // were.
    QCOMPARE(columnNames(conn.db(), QStringLiteral("frames")), columnsAfterFirst);
}

void TestFilmDatabase::missingTemplate()
{
    TestDataDir data;
    // An empty temporary folder used as the resource folder, so the template can't be found.
    QTemporaryDir emptyResources;
    ResourceDirOverride noTemplate(emptyResources.path());

    // First start: nothing to copy.
    QCOMPARE(failureOf([] { halvex::openUserFilmDatabase(kConn); }),
             QStringLiteral("Cannot copy template film database. Please reinstall the program."));
    QVERIFY(!QSqlDatabase::contains(kConn));
    // A failed copy must leave no empty or partial library behind.
    QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList());

    // Once the library exists the template is never needed.
    QVERIFY(QFile::copy(testBinDir() + QLatin1String(halvex::kFilmDbTemplateRelPath),
                        data.path() + QStringLiteral("/filmdata.db")));
    TScopedDbConnection conn(halvex::openUserFilmDatabase(kConn));
    QVERIFY(columnNames(conn.db(), QStringLiteral("frames")).contains(QStringLiteral("latitude REAL")));
}

void TestFilmDatabase::notADatabaseFailsAndIsKept()
{
    TestDataDir data;
    QVERIFY(QDir().mkpath(data.path()));
    const QString path = data.path() + QStringLiteral("/filmdata.db");
    // 8192 bytes of filler after a text line make a file SQLite can't read as a database.
    QByteArray garbage(8192, 'x');
    garbage.prepend("this is not a database\n");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    QVERIFY(!failureOf([] { halvex::openUserFilmDatabase(kConn); }).isEmpty());
    QVERIFY(!QSqlDatabase::contains(kConn));
    // A failed open must keep the user's file byte for byte and not replace it with a new library.
    QCOMPARE(fileBytes(path), garbage);

    // A missing file is not created by a plain open either.
    const QString missing = data.path() + QStringLiteral("/none.db");
    QVERIFY(!failureOf([&] { halvex::openFilmDatabase(missing, kConn); }).isEmpty());
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(!QSqlDatabase::contains(kConn));
}

void TestFilmDatabase::deletingFilmRemovesItsFrames()
{
    TestDataDir data;
    TScopedDbConnection conn(halvex::openUserFilmDatabase(kConn));
    QSqlQuery q(conn.db());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO films (film_number) VALUES ('1'), ('2')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO frames (film_id, frame_number) VALUES (1, 1), (1, 2), (2, 1)")));
    QVERIFY(q.prepare(QStringLiteral("DELETE FROM films WHERE id=:ID")));
    q.bindValue(QStringLiteral(":ID"), 1);
    QVERIFY(q.exec());
    // Deleting film 1 removes both of its frames through the foreign key, while film 2's frame
    // stays.
    QCOMPARE(scalar(conn.db(), QStringLiteral("SELECT count(*) FROM frames WHERE film_id=1")).toInt(), 0);
    QCOMPARE(scalar(conn.db(), QStringLiteral("SELECT count(*) FROM frames")).toInt(), 1);
}

void TestFilmDatabase::frameStatementBuilders_data()
{
    // Each row gives the column names and the exact text the two builders must produce.
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("update");
    // Each bound name is the column name in upper case after a colon, such as lens giving :LENS,
    // and both statements end in a space so a WHERE clause can be appended.
    QTest::newRow("one column") << QStringList{QStringLiteral("lens")}
                                << QStringLiteral("INSERT INTO frames (\nlens\n) values(\n:LENS\n) ")
                                << QStringLiteral("UPDATE frames SET \nlens=:LENS\n ");
    QTest::newRow("three columns") << QStringList{QStringLiteral("film_id"), QStringLiteral("frame_number"), QStringLiteral("ev_diff")}
                                   << QStringLiteral("INSERT INTO frames (\nfilm_id,frame_number,ev_diff\n) values(\n:FILM_ID,:FRAME_NUMBER,:EV_DIFF\n) ")
                                   << QStringLiteral("UPDATE frames SET \nfilm_id=:FILM_ID\n,\nframe_number=:FRAME_NUMBER\n,\nev_diff=:EV_DIFF\n ");
}

void TestFilmDatabase::frameStatementBuilders()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, insert);
    QFETCH(QString, update);
    QCOMPARE(halvex::BuildFrameInsertSQL(columns), insert);
    QCOMPARE(halvex::BuildFrameUpdateSQL(columns), update);
}

void TestFilmDatabase::builtStatementsExecute()
{
    TestDataDir data;
    TScopedDbConnection conn(halvex::openUserFilmDatabase(kConn));
    QSqlQuery q(conn.db());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO films (film_number) VALUES ('7')")));
    const QStringList columns{QStringLiteral("film_id"), QStringLiteral("frame_number"), QStringLiteral("lens"), QStringLiteral("raw_data")};
    QVERIFY2(q.prepare(halvex::BuildFrameInsertSQL(columns)), qPrintable(q.lastError().text()));
    q.bindValue(QStringLiteral(":FILM_ID"), 1);
    q.bindValue(QStringLiteral(":FRAME_NUMBER"), 3);
    q.bindValue(QStringLiteral(":LENS"), QStringLiteral("50mm f/1.4"));
    // The bytes include 0x00 and 0xFF, checking that the blob goes in whole and is not cut off at
    // the zero byte.
    q.bindValue(QStringLiteral(":RAW_DATA"), QByteArray("\x00\x01\xFF", 3));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    const qlonglong id = q.lastInsertId().toLongLong();
    QVERIFY(id > 0);

    // Only lens and raw_data are set, so frame_number must still read 3 afterwards.
    QVERIFY2(q.prepare(halvex::BuildFrameUpdateSQL({QStringLiteral("lens"), QStringLiteral("raw_data")}) + QStringLiteral(" WHERE id=:ID ")),
             qPrintable(q.lastError().text()));
    q.bindValue(QStringLiteral(":LENS"), QStringLiteral("85mm"));
    q.bindValue(QStringLiteral(":RAW_DATA"), QByteArray("\x02", 1));
    q.bindValue(QStringLiteral(":ID"), id);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("SELECT lens, raw_data, frame_number FROM frames")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("85mm"));
    QCOMPARE(q.value(1).toByteArray(), QByteArray("\x02", 1));
    QCOMPARE(q.value(2).toInt(), 3);
}

void TestFilmDatabase::workerThreadConnection()
{
    TestDataDir data;
    TScopedDbConnection main(halvex::openUserFilmDatabase(kConn));
    const QSqlDatabase mainDb = main.db();
    QString workerName;
    // mainDb is copied into the task, and the worker opens its own connection from it instead of
    // using the main one across threads.
    QFuture<QString> task = QtConcurrent::run([mainDb, &workerName]() -> QString {
        workerName = halvex::uniqueConnectionName(QStringLiteral("import"));
        TScopedDbConnection conn(halvex::openFilmDatabaseForThread(mainDb, workerName));
        QSqlQuery q(conn.db());
        if (!q.exec(QStringLiteral("BEGIN TRANSACTION"))
            || !q.exec(QStringLiteral("INSERT INTO films (film_number) VALUES ('from worker')"))
            || !q.exec(QStringLiteral("COMMIT")))
            return q.lastError().text();
        if (scalar(conn.db(), QStringLiteral("PRAGMA foreign_keys")).toInt() != 1)
            return QStringLiteral("pragmas not applied");
        return QString();
    });
    // result() waits for the task, so workerName is safe to read after this line.
    QCOMPARE(task.result(), QString());
    QVERIFY(!workerName.isEmpty());
    // The worker's scoped connection must be removed when the task ends.
    QVERIFY(!QSqlDatabase::contains(workerName));
    // The main connection sees the worker's committed row.
    QCOMPARE(scalar(main.db(), QStringLiteral("SELECT film_number FROM films")).toString(), QStringLiteral("from worker"));
}

// A grid reading rows lazily keeps its statement open on the window's
// connection; another connection still commits (the import task, halvex-cli).
void TestFilmDatabase::openReaderNeverBlocksCommit()
{
    TestDataDir data;
    TScopedDbConnection main(halvex::openUserFilmDatabase(kConn));
    QSqlQuery fill(main.db());
    // The 300 rows go in as one transaction, so the reader starts on a committed table.
    QVERIFY(fill.exec(QStringLiteral("BEGIN TRANSACTION")));
    for (int i = 0; i < 300; ++i)
        QVERIFY(fill.exec(QStringLiteral("INSERT INTO films (film_number) VALUES ('%1')").arg(i)));
    QVERIFY(fill.exec(QStringLiteral("COMMIT")));

    QSqlQuery reader(main.db());
    // Forward-only keeps a single statement stepping through the rows, so it stays open while the
    // writer runs.
    reader.setForwardOnly(true);
    QVERIFY(reader.exec(QStringLiteral("SELECT * FROM films ORDER BY id")));
    QVERIFY(reader.next());
    QVERIFY(reader.isActive());

    const QSqlDatabase mainDb = main.db();
    QFuture<QString> task = QtConcurrent::run([mainDb]() -> QString {
        TScopedDbConnection conn(halvex::openFilmDatabaseForThread(mainDb, halvex::uniqueConnectionName("writer")));
        QSqlQuery q(conn.db());
        if (!q.exec(QStringLiteral("BEGIN TRANSACTION"))
            || !q.exec(QStringLiteral("INSERT INTO films (film_number) VALUES ('while read')"))
            || !q.exec(QStringLiteral("COMMIT")))
            return q.lastError().text();
        return QString();
    });
    // An empty result means the writer committed even though the reader's statement was still
    // open.
    QCOMPARE(task.result(), QString());
    // The open reader still reads its own snapshot to the end.
    int rows = 1;
    while (reader.next())
        ++rows;
    // The reader still counts only the 300 rows it started with, not the writer's new row.
    QCOMPARE(rows, 300);
    // Closing the reader lets the next query see the newest committed data, so the count is 301.
    reader.finish();
    QCOMPARE(scalar(main.db(), QStringLiteral("SELECT count(*) FROM films")).toInt(), 301);
}

void TestFilmDatabase::dateTimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // One day for every valid row, so each case only changes the time part and the text form.
    const QDate d(2024, 3, 9);
    QTest::newRow("full") << "2024-03-09 14:05:07.123" << QDateTime(d, QTime(14, 5, 7, 123));
    QTest::newRow("no milliseconds") << "2024-03-09 14:05:07" << QDateTime(d, QTime(14, 5, 7));
    QTest::newRow("T separator") << "2024-03-09T14:05:07.500" << QDateTime(d, QTime(14, 5, 7, 500));
    // A one-digit fraction is tenths, so ".5" gives 500 ms.
    QTest::newRow("short fraction") << "2024-03-09 14:05:07.5" << QDateTime(d, QTime(14, 5, 7, 500));
    // Digits past milliseconds are dropped, so .123456 gives 123 ms and is not rounded.
    QTest::newRow("long fraction") << "2024-03-09 14:05:07.123456" << QDateTime(d, QTime(14, 5, 7, 123));
    QTest::newRow("minutes only") << "2024-03-09 14:05" << QDateTime(d, QTime(14, 5));
    QTest::newRow("date only") << "2024-03-09" << QDateTime(d, QTime(0, 0));
    QTest::newRow("utc marker") << "2024-03-09T14:05:07Z"
                                << QDateTime(d, QTime(14, 5, 7), QTimeZone::utc()).toLocalTime();
    // 14:05:07 at +02:00 is 12:05:07 UTC, and like the "Z" row it is compared in local time.
    QTest::newRow("offset") << "2024-03-09T14:05:07.000+02:00"
                            << QDateTime(d, QTime(12, 5, 7), QTimeZone::utc()).toLocalTime();
    QTest::newRow("garbage") << "yesterday" << QDateTime();
    QTest::newRow("bad month") << "2024-13-01 00:00:00" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestFilmDatabase::dateTimeText()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = halvex::dbTextToDateTime(text);
    // Invalid and valid results are compared first, so garbage input must give an invalid
    // QDateTime and nothing else.
    QCOMPARE(parsed.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(parsed, expected);
        // Writing a parsed value out and reading it back must give the same moment, whatever form
        // the input text had.
        QCOMPARE(halvex::dbTextToDateTime(halvex::dateTimeToDbText(parsed)), parsed);
    }
}

void TestFilmDatabase::storedDateTimesWorkWithSqlDateFunctions()
{
    TestDataDir data;
    TScopedDbConnection conn(halvex::openUserFilmDatabase(kConn));
    const QDateTime shot(QDate(1999, 12, 31), QTime(23, 59, 58, 7));
    // 7 ms is padded to three digits, ".007", which SQLite's date functions read as a fraction of
    // a second.
    QCOMPARE(halvex::dateTimeToDbText(shot), QStringLiteral("1999-12-31 23:59:58.007"));
    QSqlQuery q(conn.db());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO films (download_date, sync_date) VALUES (:DL_DATE, :DT)")));
    q.bindValue(QStringLiteral(":DL_DATE"), halvex::dateTimeToDbValue(shot));
    // An invalid QDateTime is bound through dateTimeToDbValue; the query below expects NULL in the
    // column.
    q.bindValue(QStringLiteral(":DT"), halvex::dateTimeToDbValue(QDateTime()));
    QVERIFY(q.exec());
    // strftime's %f prints seconds with three decimals, so it checks that the stored fraction
    // survives as milliseconds.
    QVERIFY(q.exec(QStringLiteral("SELECT date(download_date), strftime('%H:%M:%f', download_date), "
                                  "sync_date IS NULL, download_date FROM films")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1999-12-31"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("23:59:58.007"));
    QCOMPARE(q.value(2).toInt(), 1);
    // The text read back from SQLite parses to the same date-time that was stored.
    QCOMPARE(halvex::dbTextToDateTime(q.value(3).toString()), shot);
}

QTEST_GUILESS_MAIN(TestFilmDatabase)
#include "tst_film_database.moc"
