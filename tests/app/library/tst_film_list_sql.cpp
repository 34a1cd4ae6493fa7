// The film list's statement: computed columns, filters, caption and order,
// run against a real library; and the lazily read grid model behind it.
#include "app/library/date_time_formatter.h"
#include "app/library/film_database.h"
#include "app/library/film_list_sql.h"
#include "app/library/frame_grid_columns.h"
#include "app/library/sql_grid_model.h"
#include "cameras/camera_class_list.h"
#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/n90/camera_n90s.h"
#include "support/film_rows.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest>

// Lets TFilmListFilter be stored in a QVariant, which QTest data columns need.
Q_DECLARE_METATYPE(TFilmListFilter)

namespace {

// Fixed US locale so short dates show as M/d/yyyy and times with AM/PM, whatever the machine's
// settings are.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// The filters' CameraIndex counts in this order: 0 is the F100 class and 1 is the N90s class.
TCameraClassList TwoCameras()
{
    return TCameraClassList({&CameraClassOf<TCamera_F100>(), &CameraClassOf<TCamera_N90s>()});
}

// The grid's text of a column for every row, reading all rows.
QStringList ColumnTexts(TSqlGridModel &model, int column)
{
    // Reads every remaining batch first; otherwise rowCount covers only the rows fetched so far.
    model.FetchAll();
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, column)).toString();
    return texts;
}

} // namespace

class TestFilmListSql : public QObject {
    Q_OBJECT
private slots:
    // Made the default as well, so code that formats with the default locale matches the expected
    // texts.
    void initTestCase() { QLocale::setDefault(kUS); }

    void init()
    {
        // Each test function, and each data row, gets a fresh data folder and library, so inserted
        // films never carry over.
        FData = std::make_unique<TestDataDir>();
        // A unique name avoids a clash with a connection that is still registered under the
        // previous name.
        FConnection = std::make_unique<TScopedDbConnection>(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("films"))));
    }

    void cleanup()
    {
        // The connection is closed before its data folder is removed.
        FConnection.reset();
        FData.reset();
    }

    void shortDateSqliteFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("US") << kUS << QStringLiteral("%m/%d/%Y");
        // The locale's day.month.year short date becomes the matching strftime format for SQLite.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("%d.%m.%Y");
        QTest::newRow("ISO-like Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden) << QStringLiteral("%Y-%m-%d");
    }
    void shortDateSqliteFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(TDateTimeFormatter::ShortDateSqliteFormat(locale), expected);
    }

    void computedColumns()
    {
        QSqlDatabase db = FConnection->db();
        // The third argument is null here and "2" for the second film, which column 0 shows as
        // "F100 #2".
        InsertFilm(db, QStringLiteral("1V"), QStringLiteral("1V"), QVariant(), QStringLiteral("3"), 100,
                   QStringLiteral("2016-01-02 10:00:00.000"));
        InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QStringLiteral("2"), QStringLiteral("7"), 400,
                   QStringLiteral("2016-03-04 10:00:00.000"),
                   {{QStringLiteral("sync_date"), QStringLiteral("2016-05-06 12:00:00.000")},
                    {QStringLiteral("embed_date"), QStringLiteral("2016-05-06 12:00:00.000")}});
        // Embedded once, edited since: sync_date cleared, the embedding remembered.
        InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("8"), 400,
                   QStringLiteral("2016-03-05 10:00:00.000"),
                   {{QStringLiteral("embed_date"), QStringLiteral("2016-04-01 09:00:00.000")}});
        TSqlGridModel model;
        model.SetColumns(FilmGridColumns());
        const TFilmListStatement statement = BuildFilmListStatement({}, TwoCameras(), kUS);
        model.SetRecordStatement(QStringLiteral("id"), statement.RecordSQL);
        // Sorted by id, so the rows come out in insertion order and line up with the expected
        // lists.
        model.Open(db, statement.SQL + QStringLiteral(" order by id"), statement.Params);

        QCOMPARE(ColumnTexts(model, 0), (QStringList{"1V", "F100 #2", "F100"}));
        QCOMPARE(ColumnTexts(model, 2), (QStringList{"100DX", "400", "400"}));
        // The user's short date with a four-digit year; the time in the tooltip.
        QCOMPARE(ColumnTexts(model, 4), (QStringList{"1/2/2016", "3/4/2016", "3/5/2016"}));
        QCOMPARE(model.index(0, 4).data(Qt::ToolTipRole).toString(), QStringLiteral("Downloaded 1/2/2016 10:00 AM"));
        // No embed_date gives "Never", a sync_date gives that date, and an embed_date with no
        // sync_date gives "Changed since" that date.
        QCOMPARE(ColumnTexts(model, 5), (QStringList{"Never", "5/6/2016", "Changed since 4/1/2016"}));
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Embedded"));
        QVERIFY(model.index(2, 5).data(Qt::ToolTipRole).toString().startsWith(QLatin1String("Changed since")));
        // A value's tooltip is its full text.
        QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("100DX"));
        // Every films column stays reachable for the window's logic.
        QCOMPARE(model.Value(1, QStringLiteral("camera_type_tag")).toString(), QStringLiteral("F100"));
    }

    void filtersAndCaption_data()
    {
        QTest::addColumn<TFilmListFilter>("filter");
        QTest::addColumn<QStringList>("films");
        QTest::addColumn<QString>("caption");
        const QDate jan2(2016, 1, 2);
        const QDate mar4(2016, 3, 4);
        TFilmListFilter none;
        // Film 5 is archived and is in none of the expected lists, with or without filters.
        QTest::newRow("none") << none << QStringList{"1", "2", "3", "4"} << QStringLiteral("Films");
        TFilmListFilter camera;
        camera.LimitByCamera = true;
        camera.CameraIndex = 1;
        QTest::newRow("camera") << camera << QStringList{"3", "4"} << QStringLiteral("Films: Nikon N90s");
        TFilmListFilter unchecked = camera;
        unchecked.LimitByCamera = false;
        // With LimitByCamera false the camera index is ignored, and so is the caption's camera
        // part.
        QTest::newRow("camera unchecked") << unchecked << QStringList{"1", "2", "3", "4"} << QStringLiteral("Films");
        TFilmListFilter badIndex = camera;
        badIndex.CameraIndex = 9;
        // Index 9 is past the two classes, so the camera filter is dropped instead of matching
        // nothing.
        QTest::newRow("camera out of range") << badIndex << QStringList{"1", "2", "3", "4"} << QStringLiteral("Films");
        TFilmListFilter after;
        after.ImportedAfter = true;
        after.AfterDate = mar4;
        // Films 2 and 4 were both imported on 3/4/2016, one at midnight and one at 23:59:59, and
        // both count.
        QTest::newRow("after, same day counts") << after << QStringList{"2", "4"}
                                                << QStringLiteral("Films: imported after 3/4/2016");
        TFilmListFilter before;
        before.ImportedBefore = true;
        before.BeforeDate = jan2;
        // Films 1 and 3 both fall on 1/2/2016, including the one at 23:59:59, so "before" includes
        // the whole day.
        QTest::newRow("before, late on the day counts") << before << QStringList{"1", "3"}
                                                        << QStringLiteral("Films: imported before 1/2/2016");
        TFilmListFilter all = camera;
        all.ImportedAfter = true;
        all.AfterDate = jan2;
        all.ImportedBefore = true;
        all.BeforeDate = mar4;
        QTest::newRow("camera and both dates")
            << all << QStringList{"3", "4"} << QStringLiteral("Films: Nikon N90s, imported 1/2/2016 to 3/4/2016");
    }
    void filtersAndCaption()
    {
        QFETCH(TFilmListFilter, filter);
        QFETCH(QStringList, films);
        QFETCH(QString, caption);
        QSqlDatabase db = FConnection->db();
        InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                   QStringLiteral("2016-01-02 00:00:00.000"));
        InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("2"), 100,
                   QStringLiteral("2016-03-04 23:59:59.000"));
        InsertFilm(db, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("3"), 100,
                   QStringLiteral("2016-01-02 23:59:59.000"));
        InsertFilm(db, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("4"), 100,
                   QStringLiteral("2016-03-04 00:00:00.000"));
        InsertFilm(db, QStringLiteral("N90s"), QStringLiteral("N90s"), QVariant(), QStringLiteral("5"), 100,
                   QStringLiteral("2016-02-01 00:00:00.000"), {{QStringLiteral("archived"), 1}});
        // Ascending by film number makes the listed numbers in column 1 come out in a known order.
        filter.SortClause = FilmSortClause(1, true);
        const TFilmListStatement statement = BuildFilmListStatement(filter, TwoCameras(), kUS);
        TSqlGridModel model;
        model.SetColumns(FilmGridColumns());
        model.Open(db, statement.SQL, statement.Params);
        QCOMPARE(ColumnTexts(model, 1), films);
        QCOMPARE(statement.Caption, caption);
    }

    void sortClauses_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("clause");
        QTest::newRow("cam asc") << 0 << true << QStringLiteral(" order by camera_type_tag asc,id asc");
        // Column 1 sorts by film_number_int, and id breaks ties in the same direction so equal
        // keys keep a fixed order.
        QTest::newRow("film# desc") << 1 << false << QStringLiteral(" order by film_number_int desc,id desc");
        QTest::newRow("embedded") << 5 << true << QStringLiteral(" order by sync_date asc,id asc");
        // Column 6 is past the grid's six columns and -1 means no sort; both give no order clause.
        QTest::newRow("beyond") << 6 << true << QString();
        QTest::newRow("none") << -1 << true << QString();
    }
    void sortClauses()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QString, clause);
        QCOMPARE(FilmSortClause(column, ascending), clause);
    }

    // A large list opens with one batch read; scrolling reads on.
    void gridModelReadsLazily()
    {
        QSqlDatabase db = FConnection->db();
        // One transaction keeps the thousand inserts fast.
        db.transaction();
        for (int i = 1; i <= 1000; ++i)
            InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QString::number(i), 100,
                       QStringLiteral("2016-01-02 00:00:00.000"));
        db.commit();
        TSqlGridModel model;
        model.SetColumns(FilmGridColumns());
        const TFilmListStatement statement = BuildFilmListStatement({}, TwoCameras(), kUS);
        model.Open(db, statement.SQL + FilmSortClause(1, true), statement.Params);
        QVERIFY(model.rowCount() > 0);
        // Opening reads only a first batch, fewer than all 1000 rows.
        QVERIFY(model.rowCount() < 1000);
        QVERIFY(model.canFetchMore({}));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        const int firstBatch = model.rowCount();
        model.fetchMore({});
        QVERIFY(model.rowCount() > firstBatch);
        // One fetchMore adds one batch and sends a single rowsInserted signal.
        QCOMPARE(inserted.count(), 1);

        // FindRow reads further batches until it finds the value; sorted ascending, film 900 is at
        // row 899.
        QCOMPARE(model.FindRow(QStringLiteral("film_number"), QStringLiteral("900")), 899);
        // A value that isn't there makes FindRow read to the end, so all 1000 rows are loaded
        // afterwards.
        QCOMPARE(model.FindRow(QStringLiteral("film_number"), QStringLiteral("nope")), -1);
        QCOMPARE(model.rowCount(), 1000);
        QVERIFY(!model.canFetchMore({}));

        model.Refresh();
        // Refresh runs the statement again and goes back to one batch.
        QVERIFY(model.rowCount() < 1000);
        QCOMPARE(model.columnCount(), 6);
        model.Close();
        QCOMPARE(model.rowCount(), 0);
        // After Close, a record for any row is empty rather than an error.
        QVERIFY(model.Record(0).isEmpty());
    }

    // A stored date-time of the filter's day counts in whatever form it was
    // written; the neighbouring days do not.
    void dateFilterTakesTheWholeDay_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("listed");
        QTest::newRow("start of the day") << "2016-03-04 00:00:00.000" << true;
        QTest::newRow("end of the day") << "2016-03-04 23:59:59.999" << true;
        QTest::newRow("T separator") << "2016-03-04T23:59" << true;
        QTest::newRow("date only") << "2016-03-04" << true;
        QTest::newRow("day before") << "2016-03-03 23:59:59.999" << false;
        QTest::newRow("day after") << "2016-03-05" << false;
        // A film with no download date is never listed by a date filter.
        QTest::newRow("no date") << QString() << false;
    }
    void dateFilterTakesTheWholeDay()
    {
        QFETCH(QString, stored);
        QFETCH(bool, listed);
        QSqlDatabase db = FConnection->db();
        InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QStringLiteral("1"), 100,
                   stored);
        TFilmListFilter filter;
        filter.ImportedAfter = filter.ImportedBefore = true;
        filter.AfterDate = filter.BeforeDate = QDate(2016, 3, 4);
        const TFilmListStatement statement = BuildFilmListStatement(filter, TwoCameras(), kUS);
        TSqlGridModel model;
        model.SetColumns(FilmGridColumns());
        model.Open(db, statement.SQL, statement.Params);
        QCOMPARE(model.rowCount(), listed ? 1 : 0);

        // The listing index serves the range.
        QSqlQuery plan(db);
        QVERIFY(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.SQL));
        // Params holds name and value pairs; names have no colon, so one is added when binding.
        for (const auto &[name, value] : statement.Params)
            plan.bindValue(QLatin1Char(':') + name, value);
        QVERIFY(plan.exec() && plan.next());
        // Column 3 of EXPLAIN QUERY PLAN is the plan's detail text, which must name the
        // films_listing index.
        QVERIFY2(plan.value(3).toString().contains(QStringLiteral("films_listing")), qPrintable(plan.value(3).toString()));
    }

    // Far down a long list only the last batches stay: an early row is read
    // again when the grid returns to it (so it shows the database's current
    // value), and a film's whole row comes by its key.
    void gridModelKeepsABoundedWindow()
    {
        QSqlDatabase db = FConnection->db();
        // Two batches more than the model keeps, plus a partial batch of 7, so early batches must
        // be dropped and then read again.
        const int films = TSqlGridModel::kBatchRows * (TSqlGridModel::kKeptBatches + 2) + 7;
        db.transaction();
        for (int i = 1; i <= films; ++i)
            InsertFilm(db, QStringLiteral("F100"), QStringLiteral("F100"), QVariant(), QString::number(i), 100,
                       QStringLiteral("2016-01-02 00:00:00.000"), {{QStringLiteral("notes"), QStringLiteral("n%1").arg(i)}});
        db.commit();
        TSqlGridModel model;
        model.SetColumns(FilmGridColumns());
        const TFilmListStatement statement = BuildFilmListStatement({}, TwoCameras(), kUS);
        model.SetRecordStatement(QStringLiteral("id"), statement.RecordSQL);
        // Sorted by film number descending, row 0 is the highest number and the last row is film
        // 1.
        model.Open(db, statement.SQL + FilmSortClause(1, false), statement.Params);
        model.FetchAll();
        QCOMPARE(model.rowCount(), films);
        QCOMPARE(model.data(model.index(films - 1, 1)).toString(), QStringLiteral("1"));

        QSqlQuery change(db);
        // Changed after every row has been read, so row 0 can only show 99 if it is fetched from
        // the database again.
        QVERIFY(change.exec(QStringLiteral("UPDATE films SET frame_count=99 WHERE film_number='%1'").arg(films)));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString::number(films));
        // Column 3 shows frame_count.
        QCOMPARE(model.data(model.index(0, 3)).toInt(), 99);
        // Every row reads back in order, across dropped and kept batches.
        for (int row = films - 1; row >= 0; row -= 97)
            QCOMPARE(model.data(model.index(row, 1)).toString(), QString::number(films - row));
        QCOMPARE(model.Value(5, QStringLiteral("notes")).toString(), QStringLiteral("n%1").arg(films - 5));
        // Record fetches the whole row by its id through the record statement, including the
        // computed cam column.
        QCOMPARE(model.Record(5).value(QStringLiteral("cam")).toString(), QStringLiteral("F100"));
        // Film 3 is three rows from the end in descending order.
        QCOMPARE(model.FindRow(QStringLiteral("film_number"), QStringLiteral("3")), films - 3);
    }

    void badStatementRaises()
    {
        TSqlGridModel model;
        // A statement that fails to prepare raises EFilmDBError instead of giving an empty grid.
        QVERIFY_THROWS_EXCEPTION(EFilmDBError, model.Open(FConnection->db(), QStringLiteral("select * from nowhere")));
        // A failed Open leaves the model closed.
        QVERIFY(!model.IsOpen());
    }

    void frameGridFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Each row gives a column format, a stored value and the text the grid must show for it.
        QTest::newRow("include 1") << int(TColumnFormat::IncludeFlag) << QVariant(1) << QStringLiteral("Y");
        QTest::newRow("include 0") << int(TColumnFormat::IncludeFlag) << QVariant(0) << QStringLiteral("-");
        QTest::newRow("or N/A null") << int(TColumnFormat::OrNA) << QVariant() << QStringLiteral("N/A");
        QTest::newRow("or N/A value") << int(TColumnFormat::OrNA) << QVariant(QStringLiteral("x"))
                                      << QStringLiteral("x");
        // A null date-time shows as an empty cell, not as "N/A".
        QTest::newRow("local date-time null") << int(TColumnFormat::LocalDateTime) << QVariant() << QString();
        QTest::newRow("flash off") << int(TColumnFormat::FlashOnOff) << QVariant(0) << QStringLiteral("None");
        QTest::newRow("flash on") << int(TColumnFormat::FlashOnOff) << QVariant(16) << QStringLiteral("Flash On");
    }
    void frameGridFormats()
    {
        QFETCH(int, format);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // The format travels as an int in the data table and is cast back to TColumnFormat here.
        QCOMPARE(FormatFrameGridValue(TColumnFormat(format), value, kUS).toString(), text);
    }

    void frameGridLocalDateTime()
    {
        const QString shown = FormatFrameGridValue(TColumnFormat::LocalDateTime,
                                                   QStringLiteral("2016-01-02 13:05:00.000"), kUS).toString();
        // A four-digit year, and the time without seconds' fractions.
        QCOMPARE(shown, QStringLiteral("1/2/2016 1:05 PM"));
    }

private:
    // Held by unique_ptr so init and cleanup can create and destroy them for each test.
    std::unique_ptr<TestDataDir> FData;
    std::unique_ptr<TScopedDbConnection> FConnection;
};

QTEST_GUILESS_MAIN(TestFilmListSql)
#include "tst_film_list_sql.moc"
