// Stored date-times as the films listing shows them: the fast path must give
// exactly what the full conversion through the local zone gives, including
// the days around daylight-saving changes.
#include "common/local_date_text.h"
#include "common/sql_text.h"

#include <QtTest>
#include <ctime>

class TestLocalDateText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A zone with daylight saving, whatever the machine's.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QVERIFY(QTimeZone::systemTimeZone().hasDaylightTime());
    }

    void sameAsTheFullConversion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown"); // empty: only compared with the full conversion
        QTest::newRow("stored form") << "2016-01-02 10:00:00.000" << "2016-01-02 10:00:00";
        QTest::newRow("long fraction") << "2016-01-02 10:00:59.99999" << "2016-01-02 10:00:59";
        QTest::newRow("no fraction") << "2016-07-02 23:59:59" << "2016-07-02 23:59:59";
        QTest::newRow("no seconds, T") << "2016-07-02T08:15" << "2016-07-02 08:15:00";
        QTest::newRow("date only") << "2016-07-02" << "2016-07-02 00:00:00";
        QTest::newRow("in the spring gap") << "2016-03-27 02:30:00.000" << "2016-03-27 02:30:00.000";
        QTest::newRow("before the spring gap") << "2016-03-27 01:59:00.000" << "2016-03-27 01:59:00";
        QTest::newRow("autumn's double hour") << "2016-10-30 02:30:00.000" << "2016-10-30 02:30:00";
        QTest::newRow("UTC") << "2016-01-02 10:00:00Z" << "2016-01-02 11:00:00";
        QTest::newRow("offset") << "2016-07-02 10:00:00+05:30" << "2016-07-02 06:30:00";
        QTest::newRow("old year") << "1960-05-01 12:00:00.000" << QString();
        QTest::newRow("far year") << "2099-05-01 12:00:00.000" << QString();
        QTest::newRow("blank around") << " 2016-01-02 10:00:00.000 " << QString();
        QTest::newRow("no such day") << "2016-02-30 10:00:00.000" << "2016-02-30 10:00:00.000";
        QTest::newRow("hour 24") << "2016-02-03 24:00:00.000" << "2016-02-03 24:00:00.000";
        QTest::newRow("letters") << "2016-0a-03 10:00:00.000" << "2016-0a-03 10:00:00.000";
        QTest::newRow("fraction with a letter") << "2016-01-02 10:00:00.0x0" << "2016-01-02 10:00:00.0x0";
        QTest::newRow("empty") << "" << "";
    }
    void sameAsTheFullConversion()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QDateTime full = halvex::dbTextToDateTime(stored);
        const QString expected = full.isValid() ? full.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stored;
        halvex::TLocalDateText dates;
        // Twice: the second time the year's transitions are known.
        QCOMPARE(dates.Format(stored), expected);
        QCOMPARE(dates.Format(stored), expected);
        if (!shown.isNull())
            QCOMPARE(dates.Format(stored), shown);
    }
};

QTEST_GUILESS_MAIN(TestLocalDateText)
#include "tst_local_date_text.moc"
