// Frame times inside a daylight-saving gap (2016-03-27 02:30 does not exist
// in Europe/Berlin) are what the camera wrote: stored as written by every data
// file import, never a missing date, a rejected frame or a lost film.

#include "app/library/db_updater.h"
#include "cameras/data_file_fixtures.h"
#include "cameras/drivers/f6/camera_f6.h"
#include "cameras/drivers/lumu/camera_lumu.h"
#include "cameras/drivers/maxxum/camera_maxxum_7.h"
#include "cameras/test_cameras.h"
#include "common/sql_text.h"

#include <QtTest>

#include <ctime>

using namespace fixtures;

class TestDstGap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // TZ is set before tzset() so that the C library, which Qt's local time depends on, takes
        // up Berlin for the whole test process.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        // If 02:30 on that day is either invalid or moved to another time, the gap exists.
        // Otherwise the time zone change did not take effect, and every later check would pass for
        // the wrong reason.
        QVERIFY2(!QDateTime(QDate(2016, 3, 27), QTime(2, 30)).isValid()
                     || QDateTime(QDate(2016, 3, 27), QTime(2, 30)).time() != QTime(2, 30),
                 "the time zone has no gap here: the test would prove nothing");
    }

    void wallClockIsKeptAsWritten()
    {
        // Even inside the gap the value must be valid, and its database text must still read
        // 02:30, not a time shifted by the hour.
        const QDateTime gap = halvex::wallClockDateTime(QDate(2016, 3, 27), QTime(2, 30));
        QVERIFY(gap.isValid());
        QCOMPARE(halvex::dateTimeToDbText(gap), QStringLiteral("2016-03-27 02:30:00.000"));
        const QDateTime normal = halvex::wallClockDateTime(QDate(2016, 3, 27), QTime(3, 30));
        // Outside the gap, the value keeps ordinary local time.
        QCOMPARE(normal.timeSpec(), Qt::LocalTime);
        QCOMPARE(halvex::dateTimeToDbText(normal), QStringLiteral("2016-03-27 03:30:00.000"));
        // A date that does not exist in any time zone still gives an invalid value, so a bad date
        // is not hidden as a wall-clock time.
        QVERIFY(!halvex::wallClockDateTime(QDate(2016, 2, 30), QTime(2, 30)).isValid());
    }

    void importsStoreTheGapTime_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("Nikon F6 data file") << "F6";
        QTest::newRow("Maxxum 7") << "M7";
        QTest::newRow("Lumu") << "LUMU";
    }
    void importsStoreTheGapTime()
    {
        QFETCH(QString, driver);
        TTestFilmDB db;
        // The schema is brought up to date before the import writes any rows.
        TDBUpdater(db.db()).UpdateDB();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("N0001.TXT"));
        std::unique_ptr<TCameraBase> camera;
        if (driver == QLatin1String("F6")) {
            const QString frame = QStringLiteral("1,250,F5.6,50,F1.4,Color matrix,Programmed auto,,0.0,0.0,0.0,None,"
                                                 "None,AE Lock off,VR off,2016/03/27,2:30");
            // A minimal F6 data file: a header row, the film's speed, number and camera ID, the
            // frame header, and one frame dated on the gap day at 2:30.
            QVERIFY(writeLines(file, {QStringLiteral("Film speed,Film number,Camera ID"), QStringLiteral("100,5,0"),
                                      QStringLiteral("Frame No.,..."), frame}));
            camera = std::make_unique<TCamera_F6>(nullptr);
        } else if (driver == QLatin1String("M7")) {
            // The fixture row's own time, 9:01, is replaced by 2:30, so only the time of day moves
            // into the gap.
            QVERIFY(writeLines(file, maxxum7File(QStringLiteral("dn1-0012,ISO:100"),
                                                 {maxxum7Row(1, QStringLiteral("250"), QStringLiteral("P"),
                                                             QStringLiteral("16/3/27"))
                                                      .replace(QStringLiteral("9:01"), QStringLiteral("2:30"))})));
            camera = std::make_unique<TCamera_Maxxum_7>();
        } else {
            QVERIFY(writeLines(file, lumuFile(QStringLiteral("400\tPortra\tLeica M6"),
                                              {row({QStringLiteral("1"), QStringLiteral("1/250"), QStringLiteral("F5.6"),
                                                    QStringLiteral("2016/3/27"), QStringLiteral("2:30"), QString(),
                                                    QString(), QString(), QString(), QString(), QString()})})));
            camera = std::make_unique<TCamera_Lumu>();
        }
        camera->SetFilmDB(db.db());
        QVERIFY(camera->ImportDataFromFile(file));
        // Exactly one film must exist. A frame rejected for its time would leave no film, or a
        // film whose frame carries a NULL date.
        QCOMPARE(db.count(QStringLiteral("films")), 1);
        // The frame's date is compared as the stored text, which must be the wall-clock time as
        // written.
        QCOMPARE(db.scalar(QStringLiteral("SELECT frame_date FROM frames")).toString(),
                 QStringLiteral("2016-03-27 02:30:00.000"));
    }
};

QTEST_GUILESS_MAIN(TestDstGap)
#include "tst_dst_gap.moc"
