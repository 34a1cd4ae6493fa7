// Opening and scrolling a library of 30,000 films in the film grid's model.
//  1. Baseline: every row read before the first screen shows (a plain
//     full-load model).
//  2. The film grid's model, which reads rows in batches as the grid
//     scrolls: time to the first screen, then twenty pages of scrolling.
// Both run the film list's own statement, sorted as a header click sorts.

#include "app/library/film_database.h"
#include "app/library/film_list_sql.h"
#include "app/library/sql_grid_model.h"
#include "cameras/camera_class_list.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kFilms = 30000;
constexpr int kVisibleRows = 30;
constexpr int kPages = 20;

void FillLibrary(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO films (camera_type_tag,camera_name,camera_short_name,camera_number,film_number,"
        "film_number_int,iso,download_date,frame_count,notes) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    const QDateTime start(QDate(2001, 1, 1), QTime(9, 0));
    for (int i = 0; i < kFilms; ++i) {
        const bool f100 = i % 3 != 0;
        insert.addBindValue(f100 ? QStringLiteral("F100") : QStringLiteral("N90s"));
        insert.addBindValue(f100 ? QStringLiteral("Nikon F100") : QStringLiteral("Nikon N90s"));
        insert.addBindValue(f100 ? QStringLiteral("F100") : QStringLiteral("N90s"));
        insert.addBindValue(i % 7 == 0 ? QVariant(QStringLiteral("2")) : QVariant());
        insert.addBindValue(QString::number(i % 1000));
        insert.addBindValue(i % 1000);
        insert.addBindValue(i % 2 ? 400 : 100);
        insert.addBindValue(halvex::dateTimeToDbText(start.addSecs(qint64(i) * 3600)));
        insert.addBindValue(36);
        insert.addBindValue(QStringLiteral("roll notes of film %1").arg(i));
        insert.exec();
    }
    db.commit();
}

// Reads what a grid shows of rows [first, first + count).
int ReadScreen(QAbstractItemModel &model, int first, int count)
{
    int cells = 0;
    for (int row = first; row < first + count; ++row) {
        while (row >= model.rowCount() && model.canFetchMore({}))
            model.fetchMore({});
        if (row >= model.rowCount())
            break;
        for (int column = 0; column < model.columnCount(); ++column)
            cells += model.index(row, column).data().toString().isEmpty() ? 0 : 1;
    }
    return cells;
}

double Msec(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir home;
    qputenv("HALVEX_DATA_DIR", home.path().toUtf8());
    TScopedDbConnection connection(halvex::openUserFilmDatabase(QStringLiteral("bench_films")));
    QSqlDatabase db = connection.db();
    FillLibrary(db);

    const TCameraClassList classes;
    TFilmListFilter filter;
    filter.SortClause = FilmSortClause(4, false); // "Imported", newest first
    const TFilmListStatement statement = BuildFilmListStatement(filter, classes);

    // 1. Baseline: all rows read up front.
    QElapsedTimer timer;
    timer.start();
    double baselineOpen = 0;
    {
        TSqlGridModel full;
        full.SetColumns(FilmGridColumns());
        full.Open(db, statement.SQL, statement.Params);
        full.FetchAll();
        ReadScreen(full, 0, kVisibleRows);
        baselineOpen = Msec(timer);
        if (full.rowCount() != kFilms) {
            out << "unexpected row count " << full.rowCount() << "\n";
            return 1;
        }
    }

    // 2. The grid's model: first screen, then scrolling page by page.
    timer.restart();
    TSqlGridModel lazy;
    lazy.SetColumns(FilmGridColumns());
    lazy.Open(db, statement.SQL, statement.Params);
    ReadScreen(lazy, 0, kVisibleRows);
    const double lazyOpen = Msec(timer);
    const int rowsAfterOpen = lazy.rowCount();
    timer.restart();
    for (int page = 1; page <= kPages; ++page)
        ReadScreen(lazy, page * kVisibleRows, kVisibleRows);
    const double scroll = Msec(timer);
    timer.restart();
    ReadScreen(lazy, kFilms - kVisibleRows, kVisibleRows); // a jump to the end reads the rest
    const double toEnd = Msec(timer);

    out << "films in library:                 " << kFilms << "\n";
    out << "baseline, full load to screen:    " << QString::number(baselineOpen, 'f', 1) << " ms\n";
    out << "grid model, open to first screen: " << QString::number(lazyOpen, 'f', 1) << " ms ("
        << rowsAfterOpen << " rows read)\n";
    out << "grid model, " << kPages << " pages scrolled:      " << QString::number(scroll, 'f', 1) << " ms\n";
    out << "grid model, jump to the last row: " << QString::number(toEnd, 'f', 1) << " ms\n";
    out << "ratio baseline / grid model open: " << QString::number(baselineOpen / std::max(lazyOpen, 0.001), 'f', 1)
        << "x\n";
    return 0;
}
