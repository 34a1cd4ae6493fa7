// Stored date-times as the films listing shows them: the fast path must give
// exactly what the full conversion through the local zone gives, including
// the days around daylight-saving changes, and decline what it cannot tell.
#include "common/local_date_text.h"
#include "common/sql_text.h"

#include <QtTest>
#include <ctime>

class TestLocalDateText : public QObject {
    Q_OBJECT
private slots:
    // This runs once before all tests of the class and fixes the zone the expected strings depend
    // on.
    void initTestCase()
    {
        // A zone with daylight saving, whatever the machine's.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // This fails early if the zone has no daylight saving, since the transition rows would
        // then test nothing.
        QVERIFY(QTimeZone::systemTimeZone().hasDaylightTime());
    }

    void sameAsTheFullConversion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown"); // empty: only compared with the full conversion
        QTest::addColumn<bool>("fast");      // written without the full conversion
        // The fraction is dropped, so the output is always whole seconds.
        QTest::newRow("stored form") << "2016-01-02 10:00:00.000" << "2016-01-02 10:00:00" << true;
        QTest::newRow("long fraction") << "2016-01-02 10:00:59.99999" << "2016-01-02 10:00:59" << true;
        QTest::newRow("no fraction") << "2016-07-02 23:59:59" << "2016-07-02 23:59:59" << true;
        // A missing seconds field is padded to ":00", and "T" is accepted as the separator.
        QTest::newRow("no seconds, T") << "2016-07-02T08:15" << "2016-07-02 08:15:00" << true;
        QTest::newRow("date only") << "2016-07-02" << "2016-07-02 00:00:00" << true;
        // This wall time does not exist in the zone, so the full conversion is invalid and
        // expected falls back to the stored text. The fast path still accepts the row and must
        // write the text unchanged.
        QTest::newRow("in the spring gap") << "2016-03-27 02:30:00.000" << "2016-03-27 02:30:00.000" << true;
        QTest::newRow("before the spring gap") << "2016-03-27 01:59:00.000" << "2016-03-27 01:59:00" << true;
        QTest::newRow("autumn's double hour") << "2016-10-30 02:30:00.000" << "2016-10-30 02:30:00" << true;
        // A zone suffix makes the fast path decline. The full conversion shifts the time: 10:00Z
        // becomes 11:00 at the winter offset of +1, and 10:00+05:30 becomes 04:30 UTC, which is
        // 06:30 at the summer offset of +2.
        QTest::newRow("UTC") << "2016-01-02 10:00:00Z" << "2016-01-02 11:00:00" << false;
        QTest::newRow("offset") << "2016-07-02 10:00:00+05:30" << "2016-07-02 06:30:00" << false;
        // Years outside the fast path's range are declined. A null shown value skips the final
        // comparison.
        QTest::newRow("old year") << "1960-05-01 12:00:00.000" << QString() << false;
        QTest::newRow("far year") << "2099-05-01 12:00:00.000" << QString() << false;
        QTest::newRow("blank around") << " 2016-01-02 10:00:00.000 " << QString() << false;
        // A day past the month's end, hour 24 and stray letters are invalid for both paths, so the
        // expected text is the stored text.
        QTest::newRow("no such day") << "2016-02-30 10:00:00.000" << "2016-02-30 10:00:00.000" << false;
        QTest::newRow("hour 24") << "2016-02-03 24:00:00.000" << "2016-02-03 24:00:00.000" << false;
        QTest::newRow("letters") << "2016-0a-03 10:00:00.000" << "2016-0a-03 10:00:00.000" << false;
        QTest::newRow("fraction with a letter") << "2016-01-02 10:00:00.0x0" << "2016-01-02 10:00:00.0x0" << false;
        // The empty string is not null, so the final check still runs here: "" is compared with
        // "".
        QTest::newRow("empty") << "" << "" << false;
    }
    void sameAsTheFullConversion()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, fast);
        const QDateTime full = halvex::dbTextToDateTime(stored);
        // Input the full conversion cannot read is shown as stored, and that is what the fast path
        // must copy.
        const QString expected = full.isValid() ? full.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stored;
        halvex::TLocalDateText dates;
        // Twice: the second time the year's transitions are known.
        for (int pass = 0; pass < 2; ++pass) {
            // The "x" prefix proves Append adds to the string rather than replacing it, and that a
            // declined call leaves the string untouched.
            std::string written = "x";
            QCOMPARE(dates.Append(stored.toStdString(), written), fast);
            if (fast)
                QCOMPARE(QString::fromStdString(written.substr(1)), expected);
            else
                QCOMPARE(written, std::string("x"));
        }
        // isNull tells QString() apart from "", so only rows with a real shown value are checked.
        if (!shown.isNull())
            QCOMPARE(expected, shown);
    }

    // Every quarter hour of a year with daylight saving, and the seconds
    // around its changes: the fast path writes each as the full conversion.
    void aYearInZones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("New York") << QByteArray("America/New_York");
        // Half-hour daylight saving tests offsets that are not whole hours. Kolkata has no
        // transitions at all.
        QTest::newRow("Lord Howe, half-hour saving") << QByteArray("Australia/Lord_Howe");
        QTest::newRow("Kolkata, none") << QByteArray("Asia/Kolkata");
    }
    void aYearInZones()
    {
        QFETCH(QByteArray, zone);
        // TZ is saved here so it can be restored after the loop and later rows keep the zone set
        // in initTestCase.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // A fresh object per zone means nothing learned under another zone is reused.
        halvex::TLocalDateText dates;
        QStringList declined;
        // The loop steps through a calendar year of UTC quarter hours, 900 s apart: 35040 steps,
        // each checked twice.
        for (QDateTime quarter(QDate(2021, 1, 1), QTime(0, 0), QTimeZone::utc()); quarter.date().year() == 2021;
             quarter = quarter.addSecs(900)) {
            // The second before each quarter hour catches the last second before a transition.
            for (const QDateTime &at : {quarter, quarter.addSecs(-1)}) {
                // The text carries no zone, so both paths read it as local wall time. Some of
                // these times fall in the spring gap or the doubled autumn hour.
                const QString stored = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                const QDateTime full = halvex::dbTextToDateTime(stored);
                const QString expected =
                    full.isValid() ? full.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stored;
                std::string written;
                // Every string is in the stored form and inside the year range, so any decline is
                // a failure, reported together at the end.
                if (!dates.Append(stored.toStdString(), written))
                    declined << stored;
                else if (QString::fromStdString(written) != expected)
                    QFAIL(qPrintable(stored + QStringLiteral(" gave ") + QString::fromStdString(written)));
            }
        }
        qputenv("TZ", before);
        tzset();
        QCOMPARE(declined, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestLocalDateText)
#include "tst_local_date_text.moc"
