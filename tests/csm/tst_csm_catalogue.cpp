/*
 * Tests TCSMCatalogue's queries against a copy of the shipped csm.db with rows for the made-up
 * cameras TST and EMPTY added. initTestCase copies the file, makes it writable, inserts the
 * fixture through a separate named connection, closes that connection and only then opens the
 * catalogue. The tests cover group and function listing with their ordering, sub-function and
 * value rows, the driver's default-value SQL, refusal of writes, and the exception raised when the
 * database cannot be opened.
 */
#include "cameras/csm_function.h"
#include "cameras/csm_statements.h"
#include "csm/csm_catalogue.h"
#include "support/test_env.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows of a made-up camera "TST" (ids far from any shipped camera's):
//  group 901 "Shooting" (sort 2): A1 (sort 1), B1 and B0 (sort 5, code order
//    B0 before B1), Z9 with NULL data_int (never listed);
//    B1 has two sub-functions B1a, B1b.
//  group 902 "Display" (sort 1): D1 with value rows but none default;
//    D2 without value rows, value_int_default 4.
//  camera "EMPTY" has no groups.
const char *const kFixture[] = {
    "INSERT INTO camera_types (id,type_tag) VALUES (901,'TST'),(902,'EMPTY')",
    "INSERT INTO fgroups (id,camera_type_id,name,sort_order) VALUES (901,901,'Shooting',2),(902,901,'Display',1)",
    "INSERT INTO functions (id,fgroup_id,parent_function_id,code,description,sort_order,data_int,data_bin,display_as,"
    "value_int_default) VALUES"
    " (9001,901,NULL,'A1','Advance',1,65536,NULL,'value_list',NULL),"
    " (9002,901,NULL,'B1','Beep',5,131072,x'0102','checkbox_parent',NULL),"
    " (9003,901,NULL,'B0','Bank',5,196608,NULL,'dropdown',NULL),"
    " (9004,901,NULL,'Z9','Hidden',0,NULL,NULL,'checkbox',NULL),"
    " (9005,901,9002,'B1b','Beep volume',2,131073,NULL,'int_list',3),"
    " (9006,901,9002,'B1a','Beep tone',1,131074,NULL,'checkbox',NULL),"
    " (9007,902,NULL,'D1','Dim',1,262144,NULL,'value_list',NULL),"
    " (9008,902,NULL,'D2','Delay',2,327680,NULL,'int_list',4)",
    "INSERT INTO fvalues (id,function_id,name,data_int,is_default) VALUES"
    " (90003,9001,'Slow',2,0),(90001,9001,'Fast',1,1),(90002,9001,'Off',0,0),"
    " (90004,9007,'Low',0,0),(90005,9007,'High',1,0),"
    " (90006,9002,'Off',0,0),(90007,9002,'On',1,1)",
};

// The query is taken by value and read forward. The named column of every remaining row becomes a
// string, and NULL comes back as an empty string.
QStringList column(QSqlQuery query, const char *name)
{
    QStringList values;
    while (query.next())
        values << query.value(QString::fromLatin1(name)).toString();
    return values;
}

} // namespace

class TestCSMCatalogue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void groupsStartWithAllFunctions();
    void functionsOfGroupOrAll_data();
    void functionsOfGroupOrAll();
    void functionRowsCarryCountsAndAddresses();
    void valuesAndSubFunctions();
    void driverDefaultStatements();
    void catalogueIsReadOnly();
    void openingFailures_data();
    void openingFailures();

private:
    // Holds the copied csm.db and the broken.db files of openingFailures for the whole test case.
    QTemporaryDir FDir;
    QString FPath;
    // Opened once after the fixture is written and shared by all tests; cleanupTestCase releases
    // it.
    std::unique_ptr<TCSMCatalogue> FCatalogue;
};

void TestCSMCatalogue::initTestCase()
{
    // The shipped catalogue (schema and any cameras' rows) plus the fixture.
    FPath = FDir.path() + QStringLiteral("/csm.db");
    QVERIFY(QFile::copy(testBinDir() + QStringLiteral("/Database/csm.db"), FPath));
    // The copy may keep a read-only mode from the installed file, so owner write access is granted
    // before the fixture inserts.
    QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
    {
        // A named connection keeps the fixture writes apart from the default connection and from
        // the catalogue's own connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(FPath);
        QVERIFY(db.open());
        for (const char *sql : kFixture) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
        }
        // Closing inside the block lets the QSqlDatabase handle go out of scope before
        // removeDatabase. Qt warns if a handle is still alive when its connection is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    FCatalogue = std::make_unique<TCSMCatalogue>(FPath);
}

void TestCSMCatalogue::cleanupTestCase()
{
    FCatalogue.reset();
}

void TestCSMCatalogue::groupsStartWithAllFunctions()
{
    // The "All Functions" row with id 0 comes first. Groups follow by sort_order, so Display (1)
    // precedes Shooting (2).
    QCOMPARE(column(FCatalogue->Groups(QStringLiteral("TST")), "name"),
             (QStringList{"All Functions", "Display", "Shooting"}));
    QCOMPARE(column(FCatalogue->Groups(QStringLiteral("TST")), "id"), (QStringList{"0", "902", "901"}));
    // A camera with no groups still gets the "All Functions" row, as does a tag that differs only
    // in case.
    QCOMPARE(column(FCatalogue->Groups(QStringLiteral("EMPTY")), "name"), QStringList{"All Functions"});
    // The tag comparison is exact.
    QCOMPARE(column(FCatalogue->Groups(QStringLiteral("tst")), "name"), QStringList{"All Functions"});
}

void TestCSMCatalogue::functionsOfGroupOrAll_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("codes");
    // Group 901 lists A1 (sort 1) and then B0 and B1, which tie at sort 5 and are ordered by code.
    // Z9, with NULL data_int, and the sub-functions B1a and B1b are absent.
    QTest::newRow("one group, ties by code") << "TST" << 901 << QStringList{"A1", "B0", "B1"};
    QTest::newRow("other group") << "TST" << 902 << QStringList{"D1", "D2"};
    // Across all groups the order is function sort_order and then code, not group order: A1(1),
    // D1(1), D2(2), B0(5), B1(5).
    QTest::newRow("all functions") << "TST" << 0 << QStringList{"A1", "D1", "D2", "B0", "B1"};
    QTest::newRow("camera without groups") << "EMPTY" << 0 << QStringList{};
    // Group 901 belongs to TST, so asking for it under EMPTY yields no rows. The group filter is
    // bound to the camera tag.
    QTest::newRow("group of another camera") << "EMPTY" << 901 << QStringList{};
}

void TestCSMCatalogue::functionsOfGroupOrAll()
{
    QFETCH(QString, tag);
    QFETCH(int, group);
    QTEST(column(FCatalogue->Functions(tag, group), "code"), "codes");
}

void TestCSMCatalogue::functionRowsCarryCountsAndAddresses()
{
    QSqlQuery query = FCatalogue->Functions(QStringLiteral("TST"), 901);
    QMap<QString, QSqlRecord> rows;
    while (query.next())
        rows.insert(query.value(QStringLiteral("code")).toString(), query.record());
    // sub_cnt counts child functions, giving 2 for B1 (B1a, B1b) and 0 for A1. display_name joins
    // code and description, and parent_data_int is NULL for a top-level function.
    QCOMPARE(rows.value("B1").value("sub_cnt").toInt(), 2);
    QCOMPARE(rows.value("A1").value("sub_cnt").toInt(), 0);
    QCOMPARE(rows.value("B1").value("display_name").toString(), QStringLiteral("B1: Beep"));
    QVERIFY(rows.value("B1").isNull("parent_data_int"));

    // Init copies data_int 131072 and the blob x'0102' from the record. FHasParent is false
    // because parent_data_int is NULL.
    const TCSMFunction f = TCSMFunction::Init(rows.value("B1"));
    QCOMPARE(f.FFnDataInt, 131072);
    QCOMPARE(f.FFnDataBin.toByteArray(), QByteArray("\x01\x02"));
    QVERIFY(!f.FHasParent);
}

void TestCSMCatalogue::valuesAndSubFunctions()
{
    // Rows were inserted as Slow, Fast, Off, so the expected Fast, Off, Slow shows that the query
    // sorts them. B0 has no value rows at all.
    QCOMPARE(column(FCatalogue->Values(9001), "name"), (QStringList{"Fast", "Off", "Slow"}));
    QCOMPARE(column(FCatalogue->Values(9003), "name"), QStringList{});

    QSqlQuery subs = FCatalogue->SubFunctions(9002);
    QStringList codes;
    while (subs.next()) {
        codes << subs.value(QStringLiteral("code")).toString();
        QCOMPARE(subs.value(QStringLiteral("sub_cnt")).toInt(), 0);
        // Each sub-function row carries its parent B1's data_int, 131072, which Init keeps in
        // FParentFnDataInt.
        const TCSMFunction f = TCSMFunction::Init(subs);
        QVERIFY(f.FHasParent);
        QCOMPARE(f.FParentFnDataInt, 131072);
    }
    // B1a comes before B1b even though B1b was inserted first.
    QCOMPARE(codes, (QStringList{"B1a", "B1b"}));
}

void TestCSMCatalogue::driverDefaultStatements()
{
    QSqlDatabase db = FCatalogue->Database();
    // Binds :CTAG to TST and pairs fn_code with the requested column; a NULL value shows as
    // nothing after '='. The list is sorted so the statement's row order does not matter. A failed
    // exec only warns, and the comparison then fails on an empty list.
    auto run = [&](const char *sql, const char *col) {
        QSqlQuery q(db);
        q.prepare(QString::fromLatin1(sql));
        q.bindValue(QStringLiteral(":CTAG"), QStringLiteral("TST"));
        if (!q.exec())
            qWarning() << q.lastError().text();
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("fn_code")).toString() + QLatin1Char('=')
                       + q.value(QString::fromLatin1(col)).toString();
        out.sort();
        return out;
    };
    // D1 has value rows but no default: in none of them.
    QCOMPARE(run(csm_sql::kDefaultValues, "value_data_int"), (QStringList{"A1=1", "B1=1"}));
    // kAllDefaults lists every TST function, including Z9 and the sub-functions. value_int_default
    // is empty where the column is NULL, so only B1b=3 and D2=4 carry a value.
    QCOMPARE(run(csm_sql::kAllDefaults, "value_int_default"),
             (QStringList{"A1=", "B0=", "B1=", "B1a=", "B1b=3", "D2=4", "Z9="}));
    QCOMPARE(run(csm_sql::kAllDefaultsWithParent, "parent_data_int"),
             (QStringList{"A1=", "B0=", "B1=", "B1a=131072", "B1b=131072", "D2=", "Z9="}));

    // Returns the data_int of each TST function that has a parent: 131073 for B1b and 131074 for
    // B1a.
    QSqlQuery addresses(db);
    addresses.prepare(QString::fromLatin1(csm_sql::kSubFunctionAddresses));
    addresses.bindValue(QStringLiteral(":CTAG"), QStringLiteral("TST"));
    QVERIFY(addresses.exec());
    QStringList subs;
    while (addresses.next())
        subs << addresses.value(0).toString();
    subs.sort();
    QCOMPARE(subs, (QStringList{"131073", "131074"}));
}

void TestCSMCatalogue::catalogueIsReadOnly()
{
    QSqlQuery q(FCatalogue->Database());
    // The catalogue's connection must reject a DELETE on its tables.
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM fvalues")));
}

void TestCSMCatalogue::openingFailures_data()
{
    // An empty content value means no file is written at all.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a database") << QByteArray("this is not SQLite\n");
}

void TestCSMCatalogue::openingFailures()
{
    QFETCH(QByteArray, content);
    const QString path = FDir.path() + QStringLiteral("/broken.db");
    // Both rows share one path, so any file left by the previous row is removed first.
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The constructor must throw ECSMCatalogue; reaching QFAIL means the open succeeded.
    try {
        TCSMCatalogue catalogue(path);
        QFAIL("opened");
    } catch (const ECSMCatalogue &e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot open CSM information database. Please reinstall the program."));
    }
    // The failed open must neither create the missing file nor change the size of the non-SQLite
    // file.
    QVERIFY(!QFile::exists(path) || QFile(path).size() == content.size());
}

QTEST_GUILESS_MAIN(TestCSMCatalogue)
#include "tst_csm_catalogue.moc"
