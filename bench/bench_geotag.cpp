// Geotagging a 36-frame film from a large GPX log.
//  Baseline: one plain QXmlStreamReader pass over the same file (every token
//  read, nothing kept).
//  Measured: reading the film's frames, the whole log and matching them.
// Each file size runs in a child process of its own, so that its peak
// resident memory (VmHWM) belongs to that size alone: the two sizes show
// whether memory grows with the log.
//   bench_geotag [POINTS...]      (default: 250000 1000000)

#include "app/library/film_database.h"
#include "app/geotag/film_geotag.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

// Frame count of the synthetic film; it must agree with the frame_count of 36 written into the
// films row in Measure, and with the "/36" shown in the report.
constexpr int kFrames = 36;
// Each timing is the smallest of three rounds, so a single slow round does not set the reported
// figure.
constexpr int kRounds = 3;
// Log point times and frame times are both offsets from this UTC instant, so frames land inside
// the log.
const QDateTime kStart(QDate(2024, 6, 1), QTime(6, 0), QTimeZone::utc());

// One point a second along a line; written in chunks, never held whole.
bool WriteLog(const QString &Path, qint64 Points)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
               "<trk><name>day</name><trkseg>\n");
    QByteArray chunk;
    for (qint64 i = 0; i < Points; ++i) {
        // f runs from 0 toward 1, so the track goes from 45,7 to just short of 46,9. With 250000
        // points, point 125000 has f = 0.5 and lies at 45.5, 8.0, 125000 s after kStart. Elevation
        // cycles through 300..799.
        const double f = double(i) / double(Points);
        chunk += "<trkpt lat=\"" + QByteArray::number(45.0 + f, 'f', 7) + "\" lon=\""
               + QByteArray::number(7.0 + 2 * f, 'f', 7) + "\"><ele>"
               + QByteArray::number(300 + i % 500) + "</ele><time>"
               + kStart.addSecs(i).toString(Qt::ISODate).toLatin1() + "</time></trkpt>\n";
        // The buffer is written out once it passes 1 MiB (1048576 bytes), so memory holds about a
        // megabyte plus one point, whatever the point count.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    // The closing tags go out with the remainder, so the last write carries both.
    chunk += "</trkseg></trk>\n</gpx>\n";
    return file.write(chunk) == chunk.size();
}

// Counts every token of one full read and keeps nothing; -1 when the reader ended on an error,
// which makes Measure give up.
qint64 PlainPass(const QString &Path)
{
    QFile file(Path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&file);
    qint64 tokens = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        ++tokens;
    }
    return xml.hasError() ? -1 : tokens;
}

// Returns the text after "VmHWM:" in this process's status file, e.g. "123456 kB", or "?" when the
// file cannot be opened or has no such line.
QString PeakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("?");
}

// Child: times one log, prints "points ms_plain ms_geotag positioned VmHWM".
int Measure(const QString &Path, qint64 Points)
{
    // The temporary directory is put in HALVEX_DATA_DIR before the user database is opened, and it
    // lives until Measure returns.
    QTemporaryDir home;
    qputenv("HALVEX_DATA_DIR", home.path().toUtf8());
    TScopedDbConnection connection(halvex::openUserFilmDatabase(QStringLiteral("bench_geotag")));
    QSqlDatabase db = connection.db();
    QSqlQuery query(db);
    // One film row; its id from lastInsertId ties the frames below to it.
    query.exec(QStringLiteral("INSERT INTO films (camera_type_tag,camera_name,camera_short_name,film_number,"
                              "film_number_int,download_date,frame_count) VALUES "
                              "('F100','Nikon F100','F100','1',1,'2024-06-02 10:00:00.000',36)"));
    const qint64 film = query.lastInsertId().toLongLong();
    query.prepare(QStringLiteral("INSERT INTO frames (film_id,frame_number,frame_date) VALUES (?,?,?)"));
    for (int n = 1; n <= kFrames; ++n) {
        query.addBindValue(film);
        query.addBindValue(n);
        // Spread over the log, between its points (wall clock in UTC).
        const QDateTime utc = kStart.addMSecs(qint64(double(Points) * 1000 * n / (kFrames + 1)) + 500);
        query.addBindValue(utc.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
        query.exec();
    }
    TGeotagOptions options;
    // Matches the UTC wall-clock frame times written above.
    options.Zone = QTimeZone::utc();

    // Starts above any real time, so the first round always replaces it.
    double plain = 1e300;
    double geotag = 1e300;
    int positioned = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Plain pass and plan are minimised separately, so the two best values may come from
        // different rounds.
        if (PlainPass(Path) < 0)
            return 1;
        plain = std::min(plain, double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        const TGeotagPlan plan = halvex::PlanFilmGeotag(db, film, {Path}, options);
        geotag = std::min(geotag, double(timer.nsecsElapsed()) / 1e6);
        positioned = plan.Positioned();
    }
    // Five space-separated fields, which the parent splits. VmHWM is the peak of the whole child,
    // covering every round of both passes.
    QTextStream(stdout) << Points << ' ' << plain << ' ' << geotag << ' ' << positioned << ' '
                        << PeakResidentKb().remove(QStringLiteral(" kB")) << '\n';
    return 0;
}

} // namespace

// "--measure PATH POINTS" runs one measurement as a child; any other arguments are log sizes for
// the parent.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--measure"))
        return Measure(args.value(2), args.value(3).toLongLong());

    // A non-numeric argument becomes 0 points.
    QList<qint64> sizes;
    for (const QString &arg : args.mid(1))
        sizes << arg.toLongLong();
    if (sizes.isEmpty())
        sizes = {250000, 1000000};
    QTextStream out(stdout);
    QTemporaryDir dir;
    out << "points     file MB  plain pass ms  geotag ms  ratio  frames positioned  peak RSS kB\n";
    for (const qint64 points : sizes) {
        const QString path = dir.path() + QStringLiteral("/log_%1.gpx").arg(points);
        if (!WriteLog(path, points)) {
            out << "cannot write " << path << "\n";
            return 1;
        }
        // The same executable in --measure mode, waited for without a timeout.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), path, QString::number(points)});
        child.waitForFinished(-1);
        // The last field keeps the trailing newline, hence the trim when it is printed.
        const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
        if (child.exitCode() != 0 || f.size() < 5) {
            out << "measurement failed: " << child.readAllStandardError() << "\n";
            return 1;
        }
        const double plain = f[1].toDouble();
        const double geotag = f[2].toDouble();
        // ratio = geotag / plain; e.g. 1200 ms over 900 ms prints 1.33, within the 1.5 target.
        // File size is bytes / 1e6.
        out << qSetFieldWidth(9) << Qt::left << points << qSetFieldWidth(0) << "  " << qSetFieldWidth(7)
            << QString::number(QFile(path).size() / 1e6, 'f', 1) << qSetFieldWidth(15)
            << QString::number(plain, 'f', 0) << qSetFieldWidth(11) << QString::number(geotag, 'f', 0)
            << qSetFieldWidth(7) << QString::number(geotag / plain, 'f', 2) << qSetFieldWidth(19)
            << QStringLiteral("%1/%2").arg(f[3]).arg(kFrames) << qSetFieldWidth(0) << f[4].trimmed() << "\n";
        out.flush();
        // Each log is removed before the next size is written, so at most one log is on disk at a
        // time.
        QFile::remove(path);
    }
    out << "targets: ratio <= 1.5; peak RSS the same for both sizes\n";
    return 0;
}
