// Thumbnails of an uncached roll: 36 JPEGs of 24 megapixels and 12 TIFFs of
// 72 MB, made here. Baseline: ImageMagick "convert -thumbnail 640x480" over
// the same files, two processes at a time (our pool has two threads), with
// "-define jpeg:size=1280x960" for JPEG. Also the longest stall of the event
// loop while the roll's thumbnails come in, as the window would see it.
//
//   bench_thumbnails [--convert PATH] [--jpegs N] [--tiffs N] [--keep DIR]
// (bench/run_thumbnails.sh installs ImageMagick when missing and runs this.)

#include "images/image_manager.h"

#include "scan_like_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

QTextStream out(stdout);

// Writes one file and copies it under the other names (each path is its own
// cache entry, so every copy is uncached).
QStringList MakeFiles(const QString &folder, const QString &pattern, int count, const QImage &image,
                      const char *format)
{
    const QString first = QDir(folder).filePath(pattern.arg(1, 2, 10, QLatin1Char('0')));
    QImageWriter writer(first, format);
    if (QByteArray(format) == "jpg")
        writer.setQuality(92);
    if (!writer.write(image)) {
        out << "cannot write " << first << ": " << writer.errorString() << Qt::endl;
        return {};
    }
    QStringList files{first};
    for (int i = 2; i <= count; ++i) {
        const QString copy = QDir(folder).filePath(pattern.arg(i, 2, 10, QLatin1Char('0')));
        QFile::copy(first, copy);
        files << copy;
    }
    return files;
}

// ImageMagick over the files, Parallel processes at a time; milliseconds.
double RunConvert(const QString &convert, const QStringList &files, const QStringList &preOptions,
                  const QString &outFolder, int Parallel)
{
    QElapsedTimer timer;
    timer.start();
    QList<QProcess *> running;
    int next = 0;
    int failures = 0;
    while (next < files.size() || !running.isEmpty()) {
        while (running.size() < Parallel && next < files.size()) {
            auto *process = new QProcess;
            const QString target = QDir(outFolder).filePath(QStringLiteral("im_%1.jpg").arg(next));
            process->start(convert, preOptions + QStringList{files.at(next), QStringLiteral("-thumbnail"),
                                                              QStringLiteral("640x480"), target});
            running << process;
            ++next;
        }
        QProcess *first = running.takeFirst();
        first->waitForFinished(-1);
        if (first->exitStatus() != QProcess::NormalExit || first->exitCode() != 0)
            ++failures;
        delete first;
    }
    if (failures)
        out << "  ImageMagick failed on " << failures << " files" << Qt::endl;
    return double(timer.nsecsElapsed()) / 1e6;
}

struct TRollRun {
    double Msec = 0;
    double LongestStallMsec = 0;
    int Ready = 0;
    int Failed = 0;
};

// Requests every thumbnail as the image roll does and turns each into a
// pixmap on the event loop, while a timer measures the loop's longest gap.
TRollRun LoadRoll(const QStringList &files)
{
    TImageManager manager;
    TRollRun run;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(2);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.LongestStallMsec = qMax(run.LongestStallMsec, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QEventLoop loop;
    const auto done = [&] {
        if (run.Ready + run.Failed == files.size())
            loop.quit();
    };
    QList<QPixmap> tiles;
    QObject::connect(&manager, &TImageManager::ThumbnailReady, [&](const QString &, const QImage &image) {
        tiles << QPixmap::fromImage(image);
        ++run.Ready;
        done();
    });
    QObject::connect(&manager, &TImageManager::ThumbnailFailed, [&](const QString &file, const QString &message) {
        out << "  failed: " << message << Qt::endl;
        ++run.Failed;
        done();
    });
    clock.start();
    sinceTick.start();
    ticker.start();
    for (const QString &file : files)
        manager.RequestThumbnail(file);
    loop.exec();
    run.Msec = double(clock.nsecsElapsed()) / 1e6;
    ticker.stop();
    // The first gap includes the requests themselves, as the window's would.
    return run;
}

void Report(const char *name, const QStringList &files, const TRollRun &ours, double magick)
{
    const double n = files.size();
    out << QStringLiteral("%1: %2 files, ours %3 ms (%4 ms each), ImageMagick %5 ms (%6 ms each)")
               .arg(QLatin1String(name))
               .arg(files.size())
               .arg(ours.Msec, 0, 'f', 0)
               .arg(ours.Msec / n, 0, 'f', 1)
               .arg(magick, 0, 'f', 0)
               .arg(magick / n, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("  ratio ours/ImageMagick: %1 (target <= 1.0)").arg(ours.Msec / magick, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("  longest event-loop stall while the roll loads: %1 ms (target < 100 ms)")
               .arg(ours.LongestStallMsec, 0, 'f', 1)
        << Qt::endl;
    if (ours.Failed)
        out << "  " << ours.Failed << " thumbnails failed" << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString convert = QStringLiteral("convert");
    int jpegCount = 36;
    int tiffCount = 12;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--convert"))
            convert = args[i + 1];
        else if (args[i] == QLatin1String("--jpegs"))
            jpegCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--tiffs"))
            tiffCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }

    QTemporaryDir work;
    const QString root = keep.isEmpty() ? work.path() : keep;
    const QString scans = QDir(root).filePath(QStringLiteral("scans"));
    const QString magickOut = QDir(root).filePath(QStringLiteral("magick"));
    QDir().mkpath(scans);
    QDir().mkpath(magickOut);
    // Our cache goes into the work folder, fresh for each run.
    qputenv("HALVEX_DATA_DIR", QDir(root).filePath(QStringLiteral("data")).toLocal8Bit());

    out << "Making " << jpegCount << " JPEGs of 6000x4000 and " << tiffCount << " TIFFs of 6000x4000 (72 MB)..."
        << Qt::endl;
    const QImage picture = ScanLikeImage(6000, 4000, 42);
    const QStringList jpegs = MakeFiles(scans, QStringLiteral("scan%1.jpg"), jpegCount, picture, "jpg");
    const QStringList tiffs = MakeFiles(scans, QStringLiteral("scan%1.tif"), tiffCount, picture, "tif");
    if (jpegs.isEmpty() || tiffs.isEmpty())
        return 1;
    out << "  JPEG " << QFileInfo(jpegs.first()).size() / 1000000.0 << " MB, TIFF "
        << QFileInfo(tiffs.first()).size() / 1000000.0 << " MB" << Qt::endl;

    QProcess probe;
    probe.start(convert, {QStringLiteral("-version")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
        out << "ImageMagick's convert (" << convert << ") cannot be run; use bench/run_thumbnails.sh" << Qt::endl;
        return 1;
    }
    out << "Baseline: " << QString::fromLocal8Bit(probe.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0)
        << Qt::endl;

    const double magickJpeg =
        RunConvert(convert, jpegs, {QStringLiteral("-define"), QStringLiteral("jpeg:size=1280x960")}, magickOut, 2);
    const TRollRun oursJpeg = LoadRoll(jpegs);
    Report("JPEG roll", jpegs, oursJpeg, magickJpeg);

    const double magickTiff = RunConvert(convert, tiffs, {}, magickOut, 2);
    const TRollRun oursTiff = LoadRoll(tiffs);
    Report("TIFF roll", tiffs, oursTiff, magickTiff);
    return 0;
}
