// Where the time of embedding one scan goes: each step of the safe path
// timed on its own (keyword read, facts read, work copy, exiv2, check,
// attributes, flush, rename), per scan, over a roll of TIFFs.
//
//   bench_embed_steps [--tiffs N] [--megapixels M] [--format tif|jpg] [--route memory|program]

#include "images/exif_embedder.h"
#include "images/exif_metadata.h"
#include "images/exiv2_process.h"
#include "images/scan_files.h"
#include "images/scan_memory_write.h"
#include "images/written_scan_check.h"

#include "scan_like_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

#include <cmath>
#include <map>
#include <unistd.h>

// Builds one master image and copies it to every scan, then embeds each scan and times every step.
// The program exits with 1 at the first failed copy, tool run, memory write or check, and prints
// an error only for the last two.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 6;
    double megapixels = 24.0;
    QString format = QStringLiteral("tif");
    bool program = false;
    const QStringList args = app.arguments();
    // Arguments are read in pairs from index 1, and a flag left without a value at the end is
    // ignored. For "--tiffs 10 --route program", i=1 sets count to 10 and i=3 chooses the program
    // route. Any other route value keeps the memory route.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--tiffs"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--megapixels"))
            megapixels = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--format"))
            format = args[i + 1];
        else if (args[i] == QLatin1String("--route"))
            program = args[i + 1] == QLatin1String("program");
    }
    QTextStream out(stdout);
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-steps-XXXXXX"));
    // For a 3:2 frame, w·(2w/3) = M·1e6, so w = sqrt(1.5·M·1e6). With 24 MP that gives sqrt(36e6)
    // = 6000 wide and 4000 high.
    const int width = int(std::sqrt(megapixels * 1e6 * 3 / 2));
    const QString master = work.filePath(QStringLiteral("master.") + format);
    ScanLikeImage(width, width * 2 / 3, 7, 20).save(master, nullptr, 92);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << work.filePath(QStringLiteral("scan%1.%2").arg(i).arg(format));
        // Each scan is a byte copy of the master, so every embed starts from identical content.
        QFile::copy(master, files.last());
    }
    ::sync();
    halvex::TEXIFEmbedder embedder;
    std::map<QString, QList<qint64>> steps;
    QStringList order;
    QElapsedTimer timer;
    // Stores the microseconds since the last lap under the step's name and keeps names in
    // first-seen order for the report. Restarting the timer means each step measures only itself.
    auto lap = [&](const char *step) {
        const QString name = QLatin1String(step);
        if (!order.contains(name))
            order << name;
        steps[name] << timer.nsecsElapsed() / 1000;
        timer.restart();
    };
    for (const QString &file : files) {
        halvex::TEmbedSource source;
        source.Film = {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")}, {QStringLiteral("iso"), 400}};
        source.Frame = {{QStringLiteral("exif_title"), QStringLiteral("Frame")},
                        {QStringLiteral("lens"), QStringLiteral("AF Nikkor 50mm f/1.4D")},
                        {QStringLiteral("exif_keywords"), QStringLiteral("lake, evening")},
                        {QStringLiteral("latitude"), 47.3717}, {QStringLiteral("longitude"), 8.5423}};
        // Filling the source happens before the timer starts, so it counts toward no step.
        timer.start();
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(file);
        lap("keyword read");
        halvex::ReadExifFacts(file);
        lap("facts read");
        const QByteArray commands = embedder.ComposeCommands(source).toUtf8();
        QTemporaryFile commandFile(halvex::CommandFileTemplate());
        commandFile.open();
        commandFile.write(commands);
        commandFile.close();
        // The "commands" step covers composing and writing the command file on both routes, even
        // though only the program route passes the file on.
        lap("commands");
        halvex::TScanWorkCopy copy(file);
        QString error;
        // The program route makes a work copy and runs the exiv2 tool on it with a 60000 ms limit.
        // The memory route only reserves the work path and writes the edited scan there.
        if (program) {
            if (!copy.Create(error))
                return 1;
            lap("work copy");
            const halvex::TToolRun run = halvex::RunToolInOwnGroup(
                embedder.Exiv2Path(), {QStringLiteral("-m"), commandFile.fileName(), copy.Path()}, 60000);
            if (!run.ExitedZero())
                return 1;
            lap("exiv2");
        } else {
            if (!copy.Reserve(error))
                return 1;
            lap("reserve");
            if (!halvex::WriteScanFromMemory(file, embedder.Edits(), copy.Path(), error)) {
                out << error << Qt::endl;
                return 1;
            }
            lap("libexiv2 write");
        }
        const QString damage = halvex::CheckWrittenScan(file, copy.Path(), embedder.ExpectedTags());
        if (!damage.isEmpty()) {
            out << damage << Qt::endl;
            return 1;
        }
        lap("check");
        // These three calls ignore their errors. Their laps time them either way.
        halvex::CopyFileAttributes(file, copy.Path(), error);
        lap("attributes");
        halvex::SyncFile(copy.Path(), error);
        lap("flush");
        halvex::ReplaceFile(copy.Path(), file, error);
        lap("rename");
    }
    ::sync();
    // Measures the write-back left after the loop. It is lapped only once, so its median equals
    // its total.
    lap("final sync");
    qint64 total = 0;
    for (const QString &name : order) {
        QList<qint64> v = steps[name];
        // Sorting gives the median at index size/2. With 6 scans that is index 3, the upper of the
        // two middle values. Values are microseconds, printed as milliseconds.
        std::sort(v.begin(), v.end());
        qint64 sum = 0;
        for (qint64 x : v)
            sum += x;
        total += sum;
        out << name.leftJustified(14) << " median " << v.at(v.size() / 2) / 1000.0 << " ms, total " << sum / 1000.0 << " ms"
            << Qt::endl;
    }
    out << "total " << total / 1000.0 << " ms, " << total / 1000.0 / count << " ms per scan" << Qt::endl;
    return 0;
}
