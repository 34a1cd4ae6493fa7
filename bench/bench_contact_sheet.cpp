// A contact sheet of a 36-frame roll of 24-megapixel JPEGs, made here, against
// making the same scans' thumbnails alone with the image manager (target: the
// sheet within twice the thumbnails' time), and the size of the PDF.
//
//   bench_contact_sheet [--frames N] [--keep DIR]

#include "app/contact_sheet/contact_sheet_data.h"
#include "app/contact_sheet/contact_sheet_writer.h"
#include "app/library/film_database.h"
#include "images/image_manager.h"
#include "images/image_roll_files.h"

#include "scan_like_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int frames = 36;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--frames"))
            frames = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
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
