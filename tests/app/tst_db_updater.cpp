#include "app/db_updater.h"

#include <QtTest>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Column name -> declared type of a table.
QMap<QString, QString> columnsOf(QSqlDatabase &db, const QString &table)
{
    // QMap keeps its keys sorted by code unit, so capitals sort first: "Latitude" comes before
    // "id".
    QMap<QString, QString> columns;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        while (q.next())
            columns.insert(q.value(QStringLiteral("name")).toString(), q.value(QStringLiteral("type")).toString());
    return columns;
}

TScopedDbConnection memoryDb(const QStringList &schema)
{
    // Each call gets its own connection name, and each ":memory:" connection is a separate empty
    // database, so tests never share tables.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), halvex::uniqueConnectionName(QStringLiteral("upd")));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    for (const QString &sql : schema) {
        QSqlQuery q(db);
        // A failing schema statement only logs a warning, so the test goes on and its column
        // checks catch the problem.
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
    }
    return TScopedDbConnection(db);
}

} // namespace

class TestDBUpdater : public QObject {
    Q_OBJECT
private slots:
    void notConnected()
    {
        {
            // The connection is added but never opened, so the constructor is expected to throw.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed"));
            try {
                TDBUpdater updater(db);
                // Reaching this line means the constructor accepted a closed connection.
                QFAIL("a closed connection must be refused");
            } catch (const EDBUpdater &e) {
                QCOMPARE(e.message(), QStringLiteral("Database not connected"));
            }
        }
        // This runs after the inner scope has destroyed db, because Qt reports removing a
        // connection that a live QSqlDatabase still refers to as a connection in use.
        QSqlDatabase::removeDatabase(QStringLiteral("closed"));
    }

    void olderSchemaGetsRealColumnsOnce()
    {
        // frames starts with id and lens, so the expected size of 4 after the update means exactly
        // latitude and longitude were added.
        TScopedDbConnection conn = memoryDb({QStringLiteral("CREATE TABLE frames (id INTEGER PRIMARY KEY, lens TEXT)"),
                                             QStringLiteral("CREATE TABLE films (id INTEGER PRIMARY KEY)")});
        TDBUpdater(conn.db()).UpdateDB();
        const auto columns = columnsOf(conn.db(), QStringLiteral("frames"));
        QCOMPARE(columns.value(QStringLiteral("latitude")), QStringLiteral("REAL"));
        QCOMPARE(columns.value(QStringLiteral("longitude")), QStringLiteral("REAL"));
        QCOMPARE(columns.size(), 4);
        const auto filmColumns = columnsOf(conn.db(), QStringLiteral("films"));
        QCOMPARE(filmColumns.value(QStringLiteral("incomplete")), QStringLiteral("INTEGER"));
        // A second run finds them all and adds nothing (a duplicate ADD COLUMN would fail).
        TDBUpdater(conn.db()).UpdateDB();
        // Whole maps are compared, so the second run changed no column name or type.
        QCOMPARE(columnsOf(conn.db(), QStringLiteral("frames")), columns);
        QCOMPARE(columnsOf(conn.db(), QStringLiteral("films")), filmColumns);
    }

    void existingColumnInOtherCaseCounts()
    {
        // The existing "Latitude" satisfies latitude under its own spelling, so only longitude is
        // added.
        TScopedDbConnection conn = memoryDb({QStringLiteral("CREATE TABLE frames (id INTEGER PRIMARY KEY, Latitude REAL)"),
                                             QStringLiteral("CREATE TABLE films (id INTEGER PRIMARY KEY)")});
        TDBUpdater(conn.db()).UpdateDB();
        const auto columns = columnsOf(conn.db(), QStringLiteral("frames"));
        // In code-unit order 'L' sorts before 'i', which gives Latitude, id, longitude.
        QCOMPARE(columns.keys(), (QStringList{QStringLiteral("Latitude"), QStringLiteral("id"), QStringLiteral("longitude")}));
    }

    void ensureColumnsSpecs_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::addColumn<QStringList>("added");
        // "Note=text" yields a column "note" of type "TEXT": the name is lower-cased and the type
        // upper-cased.
        QTest::newRow("name and type") << QStringList{QStringLiteral("Note=text")} << QString()
                                       << QStringList{QStringLiteral("note TEXT")};
        // These four rows show that a spec needs exactly one '=' with a non-empty name and type.
        // Each one throws "Invalid column spec".
        QTest::newRow("no equals") << QStringList{QStringLiteral("latitude")} << QStringLiteral("Invalid column spec") << QStringList();
        QTest::newRow("two equals") << QStringList{QStringLiteral("a=b=c")} << QStringLiteral("Invalid column spec") << QStringList();
        QTest::newRow("empty name") << QStringList{QStringLiteral("=real")} << QStringLiteral("Invalid column spec") << QStringList();
        QTest::newRow("empty type") << QStringList{QStringLiteral("x=")} << QStringLiteral("Invalid column spec") << QStringList();
        // Specs before the bad one are applied, later ones are not.
        QTest::newRow("bad after good") << QStringList{QStringLiteral("a=integer"), QStringLiteral("bad"), QStringLiteral("b=real")}
                                        << QStringLiteral("Invalid column spec") << QStringList{QStringLiteral("a INTEGER")};
    }

    void ensureColumnsSpecs()
    {
        QFETCH(QStringList, specs);
        QFETCH(QString, error);
        QFETCH(QStringList, added);
        // t holds only id, so every other column read back was added by EnsureColumns.
        TScopedDbConnection conn = memoryDb({QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")});
        TDBUpdater updater(conn.db());
        QString raised;
        try {
            updater.EnsureColumns(QStringLiteral("t"), specs);
        } catch (const EDBUpdater &e) {
            // raised stays empty when nothing is thrown, which matches the empty error of the
            // successful rows.
            raised = e.message();
        }
        QCOMPARE(raised, error);
        QStringList got;
        const auto columns = columnsOf(conn.db(), QStringLiteral("t"));
        // id is skipped, and map order lists added columns alphabetically, so "a INTEGER" alone is
        // left in the bad-after-good row.
        for (auto it = columns.begin(); it != columns.end(); ++it)
            if (it.key() != QLatin1String("id"))
                got << it.key() + QLatin1Char(' ') + it.value();
        QCOMPARE(got, added);
    }

    void missingTableIsAnError()
    {
        // With no tables at all, UpdateDB has nothing to alter and must throw EDBUpdater.
        TScopedDbConnection conn = memoryDb({});
        QVERIFY_THROWS_EXCEPTION(EDBUpdater, TDBUpdater(conn.db()).UpdateDB());
    }
};

QTEST_GUILESS_MAIN(TestDBUpdater)
#include "tst_db_updater.moc"
