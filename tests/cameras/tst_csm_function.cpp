/*
 * Tests TCSMFunction: its Empty and Init factories, building one from an SQL result row, and the
 * setters that switch the value type. initTestCase opens an in-memory SQLite connection named
 * "csm_fn", the dataset tests run their queries on it, and cleanupTestCase closes and removes it.
 * The setter test checks that each setter changes only FValueType and its own field, leaving
 * values of other kinds in place.
 */
#include "cameras/csm_function.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

class TestCSMFunction : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void constructors();
    void initFromDataset_data();
    void initFromDataset();
    void settersKeepOtherKinds();

private:
    QSqlDatabase FDB;
};

void TestCSMFunction::initTestCase()
{
    // A named connection keeps the test from replacing Qt's default connection.
    FDB = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("csm_fn"));
    FDB.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(FDB.open());
}

void TestCSMFunction::cleanupTestCase()
{
    FDB.close();
    // The member handle must be released before removeDatabase, or Qt reports the connection as
    // still in use.
    FDB = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("csm_fn"));
}

void TestCSMFunction::constructors()
{
    const TCSMFunction empty = TCSMFunction::Empty();
    QCOMPARE(empty.FValueType, TCSMValueType::None);
    QCOMPARE(empty.FFnDataInt, 0);
    QVERIFY(!empty.FHasParent);
    QCOMPARE(empty.FFnDataBin.Length(), 0);

    const TCSMFunction f = TCSMFunction::Init(0x0F03);
    QCOMPARE(f.FFnDataInt, 0x0F03);
    QVERIFY(!f.FHasParent);

    // The two-argument form takes a code and its parent code, and it marks the function as having
    // a parent.
    const TCSMFunction sub = TCSMFunction::Init(5, 9);
    QCOMPARE(sub.FFnDataInt, 5);
    QCOMPARE(sub.FParentFnDataInt, 9);
    QVERIFY(sub.FHasParent);
    QCOMPARE(sub.FValueType, TCSMValueType::None);
}

void TestCSMFunction::initFromDataset_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("dataInt");
    QTest::addColumn<QByteArray>("dataBin");
    QTest::addColumn<bool>("hasParent");
    QTest::addColumn<int>("parent");
    // "WHERE 0" yields no rows, so the query is not on a record and Init must fall back to all
    // defaults.
    QTest::newRow("empty dataset") << "SELECT 5 AS data_int, x'01' AS data_bin WHERE 0" << 0 << QByteArray() << false << 0;
    // 258 is 0x0102; the presence of a parent_data_int column sets FHasParent.
    QTest::newRow("full row") << "SELECT 258 AS data_int, x'0A0B' AS data_bin, 7 AS parent_data_int" << 258
                              << QByteArray("\x0a\x0b") << true << 7;
    // NULL columns and absent columns give 0, empty data and no parent.
    QTest::newRow("NULL data_bin") << "SELECT 3 AS data_int, NULL AS data_bin" << 3 << QByteArray() << false << 0;
    QTest::newRow("NULL data_int") << "SELECT NULL AS data_int, x'FF' AS data_bin" << 0 << QByteArray("\xff") << false << 0;
    QTest::newRow("NULL parent") << "SELECT 3 AS data_int, NULL AS data_bin, NULL AS parent_data_int" << 3 << QByteArray()
                                 << false << 0;
    QTest::newRow("no address columns") << "SELECT 1 AS other" << 0 << QByteArray() << false << 0;
}

void TestCSMFunction::initFromDataset()
{
    QFETCH(QString, sql);
    QSqlQuery query(FDB);
    QVERIFY(query.exec(sql));
    // The result of next() is not checked, so the empty-dataset row hands Init a query that is not
    // on a record.
    query.next();
    const TCSMFunction f = TCSMFunction::Init(query);
    QCOMPARE(f.FValueType, TCSMValueType::None);
    QTEST(f.FFnDataInt, "dataInt");
    QTEST(f.FFnDataBin.toByteArray(), "dataBin");
    QTEST(f.FHasParent, "hasParent");
    QTEST(f.FParentFnDataInt, "parent");
}

void TestCSMFunction::settersKeepOtherKinds()
{
    TCSMFunction f = TCSMFunction::Init(1);
    f.SetAsInteger(42);
    QCOMPARE(f.FValueType, TCSMValueType::Int);
    f.SetAsText(QStringLiteral("ABC"));
    QCOMPARE(f.FValueType, TCSMValueType::Text);
    // Switching to text keeps the integer set before.
    QCOMPARE(f.FAsInteger, 42);
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6));
    f.SetAsDateTime(when);
    QCOMPARE(f.FValueType, TCSMValueType::DateTime);
    QCOMPARE(f.FAsText, QStringLiteral("ABC"));

    TBinData source = TBinData::InitWithArrayOfByte({1, 2, 3});
    source.SetPosition(2);
    // The whole buffer is copied even though the source position is 2, and the copy's position
    // starts at 0.
    f.SetAsBinary(source);
    QCOMPARE(f.FValueType, TCSMValueType::Binary);
    QCOMPARE(f.FAsBinary.toByteArray(), QByteArray("\x01\x02\x03"));
    QCOMPARE(f.FAsBinary.Position(), 0);
    // Changing the source afterwards must leave the copy at 1, so the setter stores its own bytes.
    source.SetByte(0, 9);
    QCOMPARE(f.FAsBinary.GetByte(0), uint8_t(1));
    QCOMPARE(f.FAsDateTime, when);
}

QTEST_GUILESS_MAIN(TestCSMFunction)
#include "tst_csm_function.moc"
