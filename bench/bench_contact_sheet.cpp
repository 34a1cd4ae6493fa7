// A contact sheet of a 36-frame roll of 24-megapixel JPEGs, made here, against
// making the same scans' thumbnails alone with the image manager (target: the
// sheet within twice the thumbnails' time), and the size of the PDF.
//
// With --dng: a sheet of 12 camera DNGs, each with a 6000 x 4000 JPEG preview
// stored as image strips, against exiftool extracting the previews and
// vipsthumbnail scaling them to the pixel size of the sheet's cells (target:
// at most their time), and the sheet's peak memory (measured in a process of
// its own, after the files are made).
//
//   bench_contact_sheet [--frames N] [--keep DIR] [--dng] [--exiftool PATH] [--vipsthumbnail PATH]

#include "app/contact_sheet/contact_sheet_data.h"
#include "app/contact_sheet/contact_sheet_painting.h"
#include "app/contact_sheet/contact_sheet_writer.h"
#include "app/library/film_database.h"
#include "images/image_manager.h"
#include "images/image_roll_files.h"

#include "images/image_fixtures.h"
#include "scan_like_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {

QTextStream out(stdout);

double Msec(const QElapsedTimer &Timer) { return double(Timer.nsecsElapsed()) / 1e6; }

// One scan written, copied under the other names (each its own file to read).
QStringList MakeScans(const QString &Folder, int Count)
{
    const QImage picture = ScanLikeImage(6000, 4000, 7);
    const QString first = QDir(Folder).filePath(QStringLiteral("scan01.jpg"));
    QImageWriter writer(first, "jpg");
    writer.setQuality(92);
    if (!writer.write(picture)) {
        out << "cannot write " << first << ": " << writer.errorString() << Qt::endl;
        return {};
    }
    QStringList files{first};
    for (int i = 2; i <= Count; ++i) {
        const QString copy = QDir(Folder).filePath(QStringLiteral("scan%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        QFile::copy(first, copy);
        files << copy;
    }
    return files;
}

bool Exec(QSqlQuery &Query, const QString &Sql)
{
    if (Query.exec(Sql))
        return true;
    out << "SQL failed: " << Query.lastError().text() << Qt::endl;
    return false;
}

// A film whose roll is the folder, one frame per scan.
qint64 MakeFilm(const QSqlDatabase &DB, const QString &Folder, const QStringList &Scans)
{
    QSqlQuery query(DB);
    QStringList names;
    for (const QString &scan : Scans)
        names << QFileInfo(scan).fileName();
    query.prepare(QStringLiteral("INSERT INTO films (camera_type_tag, camera_name, film_number, iso, download_date, "
                                 "notes, sync_folder, image_file_order) VALUES ('F100', 'Nikon F100', '1', 400, "
                                 "'2024-06-01 10:00:00', 'Benchmark roll', :FOLDER, :ORDER)"));
    query.bindValue(QStringLiteral(":FOLDER"), Folder);
    query.bindValue(QStringLiteral(":ORDER"), halvex::JoinImageOrder(Scans));
    if (!query.exec()) {
        out << "SQL failed: " << query.lastError().text() << Qt::endl;
        return 0;
    }
    const qint64 film = query.lastInsertId().toLongLong();
    for (int n = 1; n <= Scans.size(); ++n) {
        if (!Exec(query, QStringLiteral("INSERT INTO frames (film_id, frame_number, shutter_speed_text, aperture_text, "
                                        "focal_length_text, exp_comp_text, frame_date) VALUES (%1, %2, '1/250', "
                                        "'F/5.6', '50mm', '+0.3', '2024-06-01 12:00:00')")
                                 .arg(film)
                                 .arg(n)))
            return 0;
    }
    return film;
}

// DNGs as cameras write them: the preview a JPEG of a scan-like picture in strips.
QStringList MakeDngs(const QString &Folder, int Count)
{
    const QImage picture = ScanLikeImage(6000, 4000, 11);
    const QByteArray jpeg = imagefixtures::JpegBytes(picture, 92);
    QStringList files;
    for (int i = 1; i <= Count; ++i) {
        const QString file = QDir(Folder).filePath(QStringLiteral("cam%1.dng").arg(i, 2, 10, QLatin1Char('0')));
        if (!imagefixtures::WriteRawWithJpegs(file, {{picture.size(), jpeg}}, 0, true)) {
            out << "cannot write " << file << Qt::endl;
            return {};
        }
        files << file;
    }
    return files;
}

qint64 PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs a program; its time in ms, or a negative number when it failed.
double TimedRun(const QString &Program, const QStringList &Args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(Program, Args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out << Program << " failed: " << process.errorString() << Qt::endl;
        return -1;
    }
    return Msec(timer);
}

// The pixel size of a picture in a cell of the default sheet.
QSize CellPixels(const halvex::TContactSheetFilm &Film)
{
    const halvex::TContactSheetOptions options;
    const QSizeF page = halvex::ContactPageSize(options.Paper).size(QPageSize::Point);
    const halvex::TContactSheetGeometry geometry(page, options.Columns, halvex::contactsheet::HeaderHeight(Film));
    return halvex::TContactSheetGeometry::PixelLimit(geometry.ImageBox(0).size());
}

// The sheet of film 1 of the library, in this process: "ms peak-KB".
int SheetOnly(const QString &Pdf)
{
    TScopedDbConnection connection(halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("bench"))));
    QElapsedTimer timer;
    timer.start();
    try {
        halvex::WriteContactSheet(halvex::ReadContactSheetFilm(connection.db(), 1), {}, Pdf);
    } catch (const std::exception &e) {
        out << "contact sheet failed: " << e.what() << Qt::endl;
        return 1;
    }
    out << Msec(timer) << ' ' << PeakKilobytes() << Qt::endl;
    return 0;
}

int DngSheet(const QString &Root, int Frames, const QString &Exiftool, const QString &Vipsthumbnail)
{
    const QString scans = QDir(Root).filePath(QStringLiteral("scans"));
    QDir().mkpath(scans);
    out << "Making " << Frames << " DNGs with a 6000x4000 JPEG preview..." << Qt::endl;
    const QStringList files = MakeDngs(scans, Frames);
    if (files.isEmpty())
        return 1;
    out << "  " << QFileInfo(files.first()).size() / 1e6 << " MB each" << Qt::endl;
    QSize cell;
    {
        TScopedDbConnection connection(
            halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("bench"))));
        const qint64 film = MakeFilm(connection.db(), scans, files);
        if (film != 1) {
            out << "the film is not the library's first" << Qt::endl;
            return 1;
        }
        cell = CellPixels(halvex::ReadContactSheetFilm(connection.db(), film));
    }

    const QString previews = QDir(Root).filePath(QStringLiteral("previews"));
    const QString thumbs = QDir(Root).filePath(QStringLiteral("thumbs"));
    QDir().mkpath(previews);
    QDir().mkpath(thumbs);
    QStringList jpegs;
    for (const QString &file : files)
        jpegs << QDir(previews).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".jpg"));

    // Each side three times, taking turns, the best of each: a shared
    // machine's load then weighs on both alike.
    double sheet = 1e12;
    double extract = 1e12;
    double scale = 1e12;
    double peakMB = 0;
    for (int round = 0; round < 3; ++round) {
        // The sheet in a process of its own, so its peak memory is the sheet's.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--sheet-only"), QDir(Root).filePath(QStringLiteral("sheet.pdf"))});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            out << "the sheet failed" << Qt::endl;
            return 1;
        }
        const QStringList figures =
            QString::fromUtf8(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        sheet = qMin(sheet, figures.value(0).toDouble());
        peakMB = qMax(peakMB, figures.value(1).toDouble() / 1024);

        // Baseline: the previews taken out by exiftool, then scaled by
        // vipsthumbnail to the cells' pixel size.
        for (const QString &jpeg : std::as_const(jpegs))
            QFile::remove(jpeg);
        const double extracted = TimedRun(Exiftool, QStringList{QStringLiteral("-q"), QStringLiteral("-b"),
                                                                QStringLiteral("-PreviewImage"), QStringLiteral("-w"),
                                                                previews + QStringLiteral("/%f.jpg")} +
                                                        files);
        const double scaled =
            extracted < 0 ? -1
                          : TimedRun(Vipsthumbnail, QStringList{QStringLiteral("--size"),
                                                                QStringLiteral("%1x%2").arg(cell.width()).arg(cell.height()),
                                                                QStringLiteral("-o"), thumbs + QStringLiteral("/%s.jpg")} +
                                                        jpegs);
        if (scaled < 0)
            return 1;
        extract = qMin(extract, extracted);
        scale = qMin(scale, scaled);
    }
    const QImage made(QDir(thumbs).filePath(QStringLiteral("cam01.jpg")));
    out << QStringLiteral("Cells of %1x%2 pixels; vipsthumbnail made %3x%4")
               .arg(cell.width()).arg(cell.height()).arg(made.width()).arg(made.height())
        << Qt::endl;
    out << QStringLiteral("exiftool + vipsthumbnail: %1 ms (%2 + %3)")
               .arg(extract + scale, 0, 'f', 0).arg(extract, 0, 'f', 0).arg(scale, 0, 'f', 0)
        << Qt::endl;
    out << QStringLiteral("Contact sheet of %1 DNGs: %2 ms, peak memory %3 MB")
               .arg(Frames).arg(sheet, 0, 'f', 0).arg(peakMB, 0, 'f', 0)
        << Qt::endl;
    out << QStringLiteral("  ratio sheet/(exiftool + vipsthumbnail): %1 (target <= 1.0)")
               .arg(sheet / (extract + scale), 0, 'f', 2)
        << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int frames = 0;
    QString keep;
    bool dng = false;
    QString exiftool = QStringLiteral("exiftool");
    QString vipsthumbnail = QStringLiteral("vipsthumbnail");
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--sheet-only"))
        return SheetOnly(args.value(2));
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dng"))
            dng = true;
        else if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
            frames = args[++i].toInt();
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--exiftool") && i + 1 < args.size())
            exiftool = args[++i];
        else if (args[i] == QLatin1String("--vipsthumbnail") && i + 1 < args.size())
            vipsthumbnail = args[++i];
    }
    if (frames <= 0)
        frames = dng ? 12 : 36;
    if (dng) {
        QTemporaryDir work;
        const QString root = keep.isEmpty() ? work.path() : keep;
        QDir().mkpath(root);
        qputenv("HALVEX_DATA_DIR", QDir(root).filePath(QStringLiteral("data")).toLocal8Bit());
        return DngSheet(root, frames, exiftool, vipsthumbnail);
    }
    QTemporaryDir work;
    const QString root = keep.isEmpty() ? work.path() : keep;
    const QString scans = QDir(root).filePath(QStringLiteral("scans"));
    QDir().mkpath(scans);
    qputenv("HALVEX_DATA_DIR", QDir(root).filePath(QStringLiteral("data")).toLocal8Bit());

    out << "Making " << frames << " JPEGs of 6000x4000..." << Qt::endl;
    const QStringList files = MakeScans(scans, frames);
    if (files.isEmpty())
        return 1;
    out << "  " << QFileInfo(files.first()).size() / 1e6 << " MB each" << Qt::endl;

    // Baseline: the thumbnails alone, one after another on this thread as the
    // sheet works, and on the manager's pool of two as the roll asks for them.
    double thumbnailsOneThread = 0;
    double thumbnailsPool = 0;
    {
        TImageManager manager;
        QElapsedTimer timer;
        timer.start();
        for (const QString &file : files)
            manager.EnsureThumbnail(file);
        thumbnailsOneThread = Msec(timer);
        for (const QString &file : files)
            manager.DeleteThumbnails(file);
        timer.restart();
        for (const QString &file : files)
            manager.RequestThumbnail(file);
        manager.WaitForIdle();
        thumbnailsPool = Msec(timer);
    }

    TScopedDbConnection connection(halvex::openUserFilmDatabase(halvex::uniqueConnectionName(QStringLiteral("bench"))));
    const qint64 film = MakeFilm(connection.db(), scans, files);
    if (film == 0)
        return 1;
    const QString pdf = QDir(root).filePath(QStringLiteral("sheet.pdf"));
    QElapsedTimer timer;
    timer.start();
    try {
        halvex::WriteContactSheet(halvex::ReadContactSheetFilm(connection.db(), film), {}, pdf);
    } catch (const std::exception &e) {
        out << "contact sheet failed: " << e.what() << Qt::endl;
        return 1;
    }
    const double sheet = Msec(timer);

    out << QStringLiteral("Thumbnails alone: %1 ms on one thread, %2 ms on the pool of two")
               .arg(thumbnailsOneThread, 0, 'f', 0)
               .arg(thumbnailsPool, 0, 'f', 0)
        << Qt::endl;
    out << QStringLiteral("Contact sheet (A4, 6 a strip): %1 ms (%2 ms a frame)")
               .arg(sheet, 0, 'f', 0)
               .arg(sheet / frames, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("  ratio sheet/thumbnails: %1 against one thread, %2 against the pool (target <= 2.0)")
               .arg(sheet / thumbnailsOneThread, 0, 'f', 2)
               .arg(sheet / thumbnailsPool, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("  PDF size: %1 MB").arg(QFileInfo(pdf).size() / 1e6, 0, 'f', 2) << Qt::endl;
    return 0;
}
