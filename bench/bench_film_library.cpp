// A library of 100,000 films and 3,600,000 frames, each figure against a
// bare baseline measured in the same run:
//  1. halvex-cli films against the same query in the sqlite3 shell (time and
//     peak memory of each process);
//  2. the film grid's first screen against a bare query reading those rows;
//  3. a year filter against a bare query of the same statement;
//  4. a jump to the last film against a bare forward read of every row, and
//     this process's memory before and after it;
//  5. selecting a film to its frames against a bare frame query.
// The library is built once by SQL inside SQLite, in the library's own
// schema, and kept in the build folder ("bench-data") for later runs.

#include "app/library/film_database.h"
#include "app/library/film_list_sql.h"
#include "app/library/sql_grid_model.h"
#include "cameras/camera_class_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

constexpr int kFilms = 100000;
constexpr int kFramesPerFilm = 36;
constexpr int kVisibleRows = 30;
constexpr int kRuns = 3; // best of
// Programs take a few hundred milliseconds; more runs steady their best on a
// busy machine.
constexpr int kProgramRuns = 9;

QTextStream out(stdout);

[[noreturn]] void Die(const QString &What)
{
    out << "bench_film_library: " << What << "\n";
    out.flush();
    std::exit(1);
}

void Exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        Die(query.lastError().text() + QStringLiteral(" in ") + sql.left(80));
}

qint64 Scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        Die(query.lastError().text());
    return query.value(0).toLongLong();
}

// Films every 8,000 s from 2001 (about 25 years), three cameras, a few
// archived, a quarter embedded; 36 frames each with the usual columns.
void BuildLibrary(QSqlDatabase db)
{
    out << "building the library (once) ...\n";
    out.flush();
    Exec(db, QStringLiteral("BEGIN TRANSACTION"));
    // Modulo is written "% n" (with a blank) so that QString::arg leaves it alone.
    Exec(db, QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1), "
                 "f AS (SELECT i, strftime('%Y-%m-%d %H:%M:%f', '2001-01-01', '+' || (i*8000) || ' seconds') AS dl "
                 "FROM n), t(k, tag) AS (VALUES (0,'F100'),(1,'N90s'),(2,'F5')) "
                 "INSERT INTO films (camera_type_tag,camera_name,camera_short_name,camera_number,film_number,"
                 "film_number_int,iso,download_date,shoot_start_date,shoot_end_date,frame_count,raw_data,notes,"
                 "archived,sync_date,sync_folder,image_file_order) "
                 "SELECT t.tag, 'Nikon ' || t.tag, t.tag, CASE WHEN i % 7=0 THEN '2' END, CAST(i % 1000 AS TEXT),"
                 " i % 1000, CASE WHEN i % 2 THEN 400 ELSE 100 END, dl, dl, dl, %2, randomblob(128),"
                 " CASE WHEN i % 5=0 THEN 'roll notes of film ' || i END, CASE WHEN i % 50=0 THEN 1 ELSE 0 END,"
                 " CASE WHEN i % 4=0 THEN dl END, CASE WHEN i % 4=0 THEN '/scans/roll' || i END,"
                 " CASE WHEN i % 4=0 THEN 'scan1.jpg|scan2.jpg|scan3.jpg' ELSE '' END "
                 "FROM f JOIN t ON t.k = f.i % 3 ORDER BY f.i")
                 .arg(kFilms)
                 .arg(kFramesPerFilm));
    Exec(db, QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                 "INSERT INTO frames (film_id,frame_number,is_bulb,shutter_speed_exif,shutter_speed_text,aperture_exif,"
                 "aperture_text,focal_length_exif,focal_length_text,metering_mode_exif,metering_mode_text,"
                 "exposure_mode_exif,exposure_mode_text,exposure_mode_letter,flash_exif,exp_comp_exif,exp_comp_text,"
                 "frame_date,raw_data,lens,ev_diff,sync) "
                 "SELECT f.id, n.i, 0, '1/250', '1/250', '56/10', 'F5.6', '50/1', '50mm', '5', 'Matrix', '2', "
                 "'Program', 'P', '0', '0/1', '0.0', f.download_date, randomblob(24), 'AF Nikkor 50mm f/1.8D', "
                 "'+0.3', 1 FROM films f, n")
                 .arg(kFramesPerFilm));
    Exec(db, QStringLiteral("COMMIT"));
    Exec(db, QStringLiteral("ANALYZE"));
}

double Msec(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 ResidentKB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

struct TChildRun {
    double Msec = 0;
    qint64 PeakKB = 0;
};

// A process's peak resident memory so far, from /proc (0 once it is gone).
qint64 PeakKBOf(pid_t Pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Runs a program with its output into /dev/null: wall time and peak memory.
// The peak is read from /proc while the child runs: its rusage would also
// count this process's memory, which the child has until it executes.
TChildRun RunChild(const QStringList &Args, const QByteArray &DataDir)
{
    std::vector<QByteArray> bytes;
    for (const QString &arg : Args)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    // vfork: this process waits until the child has its own memory, so
    // every reading below is the child program's (HALVEX_DATA_DIR is ours).
    Q_UNUSED(DataDir);
    const int null = open("/dev/null", O_WRONLY);
    const pid_t pid = vfork();
    if (pid == 0) {
        dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(null);
    int status = 0;
    qint64 peak = 0;
    double elapsed = 0;
    for (;;) {
        // Read before reaping: a zombie has no memory left to show.
        peak = std::max(peak, PeakKBOf(pid));
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            elapsed = Msec(timer);
            break;
        }
        usleep(500);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Die(QStringLiteral("%1 failed").arg(Args.first()));
    return {elapsed, peak};
}

TChildRun BestOf(const QStringList &Args, const QByteArray &DataDir)
{
    TChildRun best{1e18, 0};
    for (int run = 0; run < kProgramRuns; ++run) {
        const TChildRun r = RunChild(Args, DataDir);
        best.Msec = std::min(best.Msec, r.Msec);
        best.PeakKB = std::max(best.PeakKB, r.PeakKB);
    }
    return best;
}

// Reads what a grid shows of rows [first, first + count).
void ReadScreen(QAbstractItemModel &model, int first, int count)
{
    for (int row = first; row < first + count; ++row) {
        while (row >= model.rowCount() && model.canFetchMore({}))
            model.fetchMore({});
        if (row >= model.rowCount())
            return;
        for (int column = 0; column < model.columnCount(); ++column)
            model.index(row, column).data();
    }
}

// A bare forward-only query of SQL reading Rows rows (all when -1): the rows read.
int BareRead(QSqlDatabase db, const QString &sql, const QList<QPair<QString, QVariant>> &params, int rows = -1)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const auto &[name, value] : params)
        query.bindValue(QLatin1Char(':') + name, value);
    if (!query.exec())
        Die(query.lastError().text());
    const int fields = query.record().count();
    int read = 0;
    while ((rows < 0 || read < rows) && query.next()) {
        for (int i = 0; i < fields; ++i)
            query.value(i);
        ++read;
    }
    return read;
}

template <typename F> double Best(F &&f)
{
    double best = 1e18;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, Msec(timer));
    }
    return best;
}

QString Figure(double value, double baseline, const char *unit)
{
    return QStringLiteral("%1 %3 against %2 %3 (%4 x)")
        .arg(value, 0, 'f', 2)
        .arg(baseline, 0, 'f', 2)
        .arg(QLatin1String(unit))
        .arg(value / std::max(baseline, 1e-6), 0, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString dataDir = QDir(binDir + QStringLiteral("/../bench-data/film_library")).absolutePath();
    QDir().mkpath(dataDir);
    qputenv("HALVEX_DATA_DIR", dataDir.toUtf8());
    const QString dbPath = dataDir + QStringLiteral("/filmdata.db");

    TScopedDbConnection connection(halvex::openUserFilmDatabase(QStringLiteral("bench_library")));
    QSqlDatabase db = connection.db();
    if (Scalar(db, QStringLiteral("SELECT count(*) FROM films")) != kFilms
        || Scalar(db, QStringLiteral("SELECT count(*) FROM frames")) != qint64(kFilms) * kFramesPerFilm) {
        Exec(db, QStringLiteral("DELETE FROM frames"));
        Exec(db, QStringLiteral("DELETE FROM films"));
        BuildLibrary(db);
    }
    out << "library: " << kFilms << " films, " << qint64(kFilms) * kFramesPerFilm << " frames, "
        << QFileInfo(dbPath).size() / (1024 * 1024) << " MB\n";

    // 1. halvex-cli films and the sqlite3 shell, as separate processes.
    const TChildRun sqliteShell =
        BestOf({QStringLiteral("/usr/bin/sqlite3"), dbPath,
                QStringLiteral("SELECT id, camera_type_tag, film_number, frame_count, download_date, sync_date, "
                               "film_stock FROM films ORDER BY id")},
               dataDir.toUtf8());
    const TChildRun cli = BestOf({binDir + QStringLiteral("/halvex-cli"), QStringLiteral("films")}, dataDir.toUtf8());
    out << "halvex-cli films, time:             " << Figure(cli.Msec, sqliteShell.Msec, "ms") << "\n";
    const TChildRun floor =
        BestOf({binDir + QStringLiteral("/halvex-cli"), QStringLiteral("films"), QStringLiteral("--help")},
               dataDir.toUtf8());
    out << "halvex-cli films, peak memory:      "
        << Figure(cli.PeakKB / 1024.0, sqliteShell.PeakKB / 1024.0, "MB") << "\n";
    // The listing runs without Qt; a command in the module pays for Qt's libraries.
    out << "  a command in the Qt module (films --help): " << QString::number(floor.PeakKB / 1024.0, 'f', 2)
        << " MB, " << QString::number(floor.Msec, 'f', 2) << " ms\n";

    const TCameraClassList classes;
    const qint64 residentBefore = ResidentKB();

    // 2. First screen of the list as the window opens it (no sort yet).
    const TFilmListStatement all = BuildFilmListStatement({}, classes);
    const double bareFirst = Best([&] { BareRead(db, all.SQL, all.Params, kVisibleRows); });
    const double modelFirst = Best([&] {
        TSqlGridModel model;
        model.SetColumns(FilmGridColumns());
        model.SetRecordStatement(QStringLiteral("id"), all.RecordSQL);
        model.Open(db, all.SQL, all.Params);
        ReadScreen(model, 0, kVisibleRows);
    });
    out << "first film screen:                  " << Figure(modelFirst, bareFirst, "ms") << "\n";

    // 3. One year's films.
    TFilmListFilter year;
    year.ImportedAfter = year.ImportedBefore = true;
    year.AfterDate = QDate(2016, 1, 1);
    year.BeforeDate = QDate(2016, 12, 31);
    const TFilmListStatement yearly = BuildFilmListStatement(year, classes);
    int yearRows = 0;
    const double bareYear = Best([&] { yearRows = BareRead(db, yearly.SQL, yearly.Params); });
    const double modelYear = Best([&] {
        TSqlGridModel model;
        model.SetColumns(FilmGridColumns());
        model.Open(db, yearly.SQL, yearly.Params);
        model.FetchAll();
        ReadScreen(model, 0, kVisibleRows);
    });
    // The same year through date(), which no index serves: for comparison.
    const double dateFunctionYear = Best([&] {
        BareRead(db,
                 QStringLiteral("select id from films WHERE (archived=0) AND (date(download_date)>=date(:A)) "
                                "AND (date(download_date)<=date(:B))"),
                 {{QStringLiteral("A"), QStringLiteral("2016-01-01")}, {QStringLiteral("B"), QStringLiteral("2016-12-31")}});
    });
    out << "year filter (" << yearRows << " films):         " << Figure(modelYear, bareYear, "ms")
        << "; through date(): " << QString::number(dateFunctionYear, 'f', 2) << " ms\n";

    // 4. Jump to the last film, sorted as a click on "Imported" sorts.
    TFilmListFilter sorted;
    sorted.SortClause = FilmSortClause(4, false);
    const TFilmListStatement bySort = BuildFilmListStatement(sorted, classes);
    int listed = 0;
    const double bareAll = Best([&] { listed = BareRead(db, bySort.SQL, bySort.Params); });
    TSqlGridModel films;
    films.SetColumns(FilmGridColumns());
    films.SetRecordStatement(QStringLiteral("id"), bySort.RecordSQL);
    double jump = 1e18;
    qint64 residentAfter = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        films.Open(db, bySort.SQL, bySort.Params);
        ReadScreen(films, 0, kVisibleRows);
        ReadScreen(films, listed - kVisibleRows, kVisibleRows);
        jump = std::min(jump, Msec(timer));
        residentAfter = std::max(residentAfter, ResidentKB());
    }
    if (films.rowCount() != listed)
        Die(QStringLiteral("the list has %1 rows, the query %2").arg(films.rowCount()).arg(listed));
    out << "jump to the last film (" << listed << "):    " << Figure(jump, bareAll, "ms") << "\n";
    out << "memory after the jump:              "
        << Figure(residentAfter / 1024.0, residentBefore / 1024.0, "MB") << " (this process, before the list)\n";

    // 5. The last film selected: its whole row, then its frames.
    const QString frameSQL =
        QStringLiteral("select * from frames where film_id=:FILM_ID order by sync desc,frame_number asc");
    QVariant filmID;
    const double selection = Best([&] {
        const QSqlRecord film = films.Record(listed - 1);
        filmID = film.value(QStringLiteral("id"));
        TSqlGridModel frames;
        frames.SetColumns({{QStringLiteral("#"), QStringLiteral("frame_number"), 30, {}}});
        frames.Open(db, frameSQL, {{QStringLiteral("FILM_ID"), filmID}});
        ReadScreen(frames, 0, kFramesPerFilm);
    });
    const double bareSelection =
        Best([&] { BareRead(db, frameSQL, {{QStringLiteral("FILM_ID"), filmID}}); });
    out << "film selection to frames:           " << Figure(selection, bareSelection, "ms") << "\n";
    return 0;
}
