// Embedding a roll: 36 JPEGs of about 7 MB and 12 TIFFs of about 70 MB, made
// here, each written with the full set of tags the way a run writes them:
// the keyword read, then the embedder (exiv2 on a hidden copy beside a JPEG,
// libexiv2 writing a TIFF's new file from memory), the check of the new
// file, and the rename over the scan. Baselines in the same run, over fresh
// copies of the same files: ExifTool writing the same tags in one batch
// process (exiftool -@ ARGFILE, which also writes a new file and renames
// it), a plain copy of the files, and the route the embedder does not take
// for the format (for the choice). Every batch ends with a sync, so none
// leaves its writing to the next. The ways take turns in rounds, each round
// starting with another, and the medians are reported (the page cache and
// the other work on the machine change from minute to minute). Targets:
// ratio to ExifTool <= 1.0; the ratio to the copy is reported.
//
//   bench_embed [--jpegs N] [--tiffs N] [--megapixels M] [--rounds R]
// Defaults: 36, 12, 24, 3. HALVEX_BENCH_SMALL=1 runs 6 JPEGs and 2 TIFFs of
// 4 megapixels (a quick check, not the measure).

#include "images/exif_embedder.h"
#include "images/exif_metadata.h"
#include "images/exiv2_process.h"
#include "images/scan_files.h"
#include "images/scan_memory_write.h"
#include "images/written_scan_check.h"

#include "scan_like_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace {

QTextStream out(stdout);

template <typename T>
T Median(QList<T> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.isEmpty() ? T() : Values.at(Values.size() / 2);
}

double Ratio(qint64 A, qint64 B)
{
    return double(A) / double(qMax<qint64>(1, B));
}

QStringList CopiesOf(const QString &Master, const QString &Folder, int Count)
{
    QDir().mkpath(Folder);
    QStringList files;
    for (int i = 1; i <= Count; ++i) {
        const QString file = QDir(Folder).filePath(QStringLiteral("scan%1.%2").arg(i, 2, 10, QLatin1Char('0'))
                                                        .arg(QFileInfo(Master).suffix()));
        QFile::remove(file);
        QFile::copy(Master, file);
        files << file;
    }
    return files;
}

halvex::TEmbedSource Source(int Frame)
{
    halvex::TEmbedSource source;
    source.Film = {{QStringLiteral("camera_name"), QStringLiteral("Nikon F100")}, {QStringLiteral("iso"), 400}};
    source.Frame = {
        {QStringLiteral("lens"), QStringLiteral("AF Nikkor 50mm f/1.4D")},
        {QStringLiteral("focal_length_exif"), QStringLiteral("50")},
        {QStringLiteral("shutter_speed_exif"), QStringLiteral("1/250")},
        {QStringLiteral("aperture_exif"), QStringLiteral("28/10")},
        {QStringLiteral("metering_mode_exif"), QStringLiteral("5")},
        {QStringLiteral("exposure_mode_exif"), QStringLiteral("3")},
        {QStringLiteral("flash_exif"), QStringLiteral("16")},
        {QStringLiteral("exp_comp_exif"), QStringLiteral("-2/3")},
        {QStringLiteral("exif_title"), QStringLiteral("Frame %1").arg(Frame)},
        {QStringLiteral("exif_description"), QStringLiteral("Evening light\r\nover the lake")},
        {QStringLiteral("exif_author_name"), QStringLiteral("Zoë Brändli")},
        {QStringLiteral("exif_sublocation"), QStringLiteral("Niederdorf")},
        {QStringLiteral("exif_city"), QStringLiteral("Zürich")},
        {QStringLiteral("exif_state"), QStringLiteral("ZH")},
        {QStringLiteral("exif_country"), QStringLiteral("Schweiz")},
        {QStringLiteral("exif_copyright_notice"), QStringLiteral("© 2016 Zoë Brändli")},
        {QStringLiteral("exif_credit_line"), QStringLiteral("Halvex")},
        {QStringLiteral("exif_contact"), QStringLiteral("zoe@example.com")},
        {QStringLiteral("exif_keywords"), QStringLiteral("lake, evening")},
        {QStringLiteral("latitude"), 47.3717},
        {QStringLiteral("longitude"), 8.5423},
        {QStringLiteral("frame_date"), QStringLiteral("2016-04-12 14:05:09.000")},
    };
    return source;
}

// The same tags in ExifTool's argument-file form (values as numbers, -n).
QStringList ExifToolArgs(int Frame)
{
    const QString title = QStringLiteral("Frame %1").arg(Frame);
    const QString rights = QStringLiteral("© 2016 Zoë Brändli");
    // An argument file holds one argument per line.
    const QString description = QStringLiteral("Evening light over the lake");
    QStringList args = {
        QStringLiteral("-Make=Nikon F100"), QStringLiteral("-Model=Nikon F100"),
        QStringLiteral("-ProcessingSoftware=Tessaro Halvex"), QStringLiteral("-Software=Tessaro Halvex"),
        QStringLiteral("-LensModel=AF Nikkor 50mm f/1.4D"), QStringLiteral("-FocalLength=50"),
        QStringLiteral("-ExposureTime=0.004"), QStringLiteral("-XMP-exif:ExposureTime=0.004"),
        QStringLiteral("-FNumber=2.8"), QStringLiteral("-XMP-exif:FNumber=2.8"),
        QStringLiteral("-MeteringMode=5"), QStringLiteral("-XMP-exif:MeteringMode=5"),
        QStringLiteral("-ExposureProgram=3"), QStringLiteral("-XMP-exif:ExposureProgram=3"),
        QStringLiteral("-Flash=16"), QStringLiteral("-XMP-exif:Flash=16"),
        QStringLiteral("-ExposureCompensation=-0.667"), QStringLiteral("-XMP-exif:ExposureCompensation=-0.667"),
        QStringLiteral("-XMP-dc:Title=") + title, QStringLiteral("-IPTC:Headline=") + title,
        QStringLiteral("-IPTC:ObjectName=") + title,
        QStringLiteral("-ImageDescription=") + description, QStringLiteral("-XMP-dc:Description=") + description,
        QStringLiteral("-IPTC:Caption-Abstract=") + description,
        QStringLiteral("-XMP-dc:Creator=Zoë Brändli"), QStringLiteral("-IPTC:By-line=Zoë Brändli"),
        QStringLiteral("-IPTC:Sub-location=Niederdorf"), QStringLiteral("-IPTC:City=Zürich"),
        QStringLiteral("-IPTC:Province-State=ZH"), QStringLiteral("-IPTC:Country-PrimaryLocationName=Schweiz"),
        QStringLiteral("-Copyright=") + rights, QStringLiteral("-XMP-dc:Rights=") + rights,
        QStringLiteral("-IPTC:CopyrightNotice=") + rights, QStringLiteral("-IPTC:Credit=Halvex"),
        QStringLiteral("-IPTC:Contact=zoe@example.com"), QStringLiteral("-IPTC:By-lineTitle=zoe@example.com"),
        QStringLiteral("-GPSVersionID=2 2 0 0"), QStringLiteral("-GPSLatitudeRef=N"),
        QStringLiteral("-GPSLatitude=47.3717"), QStringLiteral("-GPSLongitudeRef=E"),
        QStringLiteral("-GPSLongitude=8.5423"),
    };
    for (const char *keyword : {"evening", "halvex", "lake"}) {
        args << QStringLiteral("-XMP-dc:Subject=") + QLatin1String(keyword)
             << QStringLiteral("-IPTC:Keywords=") + QLatin1String(keyword);
    }
    args << QStringLiteral("-ModifyDate=2016:04:12 14:05:09") << QStringLiteral("-IFD0:DateTimeOriginal=2016:04:12 14:05:09")
         << QStringLiteral("-ExifIFD:DateTimeOriginal=2016:04:12 14:05:09") << QStringLiteral("-ISO=400")
         << QStringLiteral("-IPTC:CodedCharacterSet=UTF8");
    return args;
}

// Our way: per image the keyword read of a run, then the embedder (exiv2 on
// a copy for a JPEG, libexiv2 from memory for a TIFF).
qint64 EmbedOurWay(const QStringList &Files)
{
    halvex::TEXIFEmbedder embedder;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Files.size(); ++i) {
        embedder.ClearKeywords();
        embedder.AddKeyword(QStringLiteral("halvex"));
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(Files.at(i));
        embedder.AddKeywords(present.XPKeywords);
        embedder.AddKeywords(present.IptcKeywords);
        if (!embedder.EmbedData(Source(i + 1), Files.at(i))) {
            out << "embedding failed on " << Files.at(i) << ": " << embedder.LastErrorMessage() << Qt::endl;
            return -1;
        }
    }
    ::sync();
    return timer.elapsed();
}

// The route the embedder does not take for this format, with the same
// safety (new file checked, then renamed): the exiv2 program on a copy, or
// libexiv2 writing from memory.
qint64 EmbedOtherRoute(const QStringList &Files, bool Program)
{
    halvex::TEXIFEmbedder embedder;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Files.size(); ++i) {
        const QString &file = Files.at(i);
        embedder.ClearKeywords();
        embedder.AddKeyword(QStringLiteral("halvex"));
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(file);
        embedder.AddKeywords(present.XPKeywords);
        embedder.AddKeywords(present.IptcKeywords);
        halvex::ReadExifFacts(file);
        const QByteArray commands = embedder.ComposeCommands(Source(i + 1)).toUtf8();
        halvex::TScanWorkCopy work(file);
        QString error;
        if (Program) {
            QTemporaryFile commandFile(halvex::CommandFileTemplate());
            if (!commandFile.open() || commandFile.write(commands) != commands.size())
                return -1;
            commandFile.close();
            if (!work.Create(error)
                || !halvex::RunToolInOwnGroup(embedder.Exiv2Path(), {QStringLiteral("-m"), commandFile.fileName(), work.Path()},
                                              60000)
                        .ExitedZero())
                return -1;
        } else if (!work.Reserve(error) || !halvex::WriteScanFromMemory(file, embedder.Edits(), work.Path(), error)) {
            out << "libexiv2 failed on " << file << ": " << error << Qt::endl;
            return -1;
        }
        const QString damage = halvex::CheckWrittenScan(file, work.Path(), embedder.ExpectedTags());
        if (!damage.isEmpty() || !work.Replace(error)) {
            out << "check failed on " << file << ": " << damage << error << Qt::endl;
            return -1;
        }
    }
    ::sync();
    return timer.elapsed();
}

qint64 EmbedWithExifTool(const QStringList &Files, const QString &Folder)
{
    const QString argFile = QDir(Folder).filePath(QStringLiteral("args.txt"));
    {
        QFile file(argFile);
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        QTextStream text(&file);
        text << "-n\n-overwrite_original\n-charset\niptc=UTF8\n";
        for (int i = 0; i < Files.size(); ++i) {
            for (const QString &arg : ExifToolArgs(i + 1))
                text << arg << "\n";
            text << Files.at(i) << "\n";
            if (i + 1 < Files.size())
                text << "-execute\n";
        }
    }
    QElapsedTimer timer;
    timer.start();
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-@"), argFile});
    if (!exiftool.waitForFinished(-1) || exiftool.exitCode() != 0) {
        out << "exiftool failed: " << exiftool.readAllStandardError() << Qt::endl;
        return -1;
    }
    ::sync();
    return timer.elapsed();
}

qint64 PlainCopy(const QStringList &Files, const QString &Folder)
{
    QDir().mkpath(Folder);
    QElapsedTimer timer;
    timer.start();
    for (const QString &file : Files) {
        if (!QFile::copy(file, QDir(Folder).filePath(QFileInfo(file).fileName())))
            return -1;
    }
    ::sync();
    return timer.elapsed();
}

struct TRoll {
    const char *Name;
    const char *Format;
    int Count;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int jpegs = 36;
    int tiffs = 12;
    double megapixels = 24.0;
    int rounds = 3;
    if (qEnvironmentVariableIntValue("HALVEX_BENCH_SMALL") == 1) {
        jpegs = 6;
        tiffs = 2;
        megapixels = 4.0;
    }
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--jpegs"))
            jpegs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--tiffs"))
            tiffs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--megapixels"))
            megapixels = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[i + 1].toInt());
    }
    if (halvex::TEXIFEmbedder::LocateExiv2().isEmpty()) {
        out << "exiv2 is not installed" << Qt::endl;
        return 1;
    }
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-embed-XXXXXX"));
    const int width = int(std::sqrt(megapixels * 1e6 * 3 / 2));
    const int height = width * 2 / 3;
    out << "Scans of " << width << " x " << height << " pixels, in " << work.path() << Qt::endl;
    const QImage picture = ScanLikeImage(width, height, 7, 20);

    bool targetsMet = true;
    for (const TRoll &roll : {TRoll{"JPEG", "jpg", jpegs}, TRoll{"TIFF", "tif", tiffs}}) {
        if (roll.Count <= 0)
            continue;
        const QString master = work.filePath(QStringLiteral("master.") + QLatin1String(roll.Format));
        if (!picture.save(master, nullptr, 92)) {
            out << "cannot write " << master << Qt::endl;
            return 1;
        }
        const bool tiff = QLatin1String(roll.Format) == QLatin1String("tif");
        const QString folder = work.filePath(QStringLiteral("scans"));
        const QStringList ways = {QStringLiteral("ours"), QStringLiteral("exiftool"), QStringLiteral("copy"),
                                  QStringLiteral("other")};
        QMap<QString, QList<qint64>> times;
        QList<double> toExifTool;
        QList<double> toCopy;
        for (int round = 0; round < rounds; ++round) {
            QMap<QString, qint64> ms;
            // Each way starts first in turn, on fresh copies flushed to the disk.
            for (int w = 0; w < ways.size(); ++w) {
                const QString &way = ways.at((w + round) % ways.size());
                QDir(folder).removeRecursively();
                QDir(work.filePath(QStringLiteral("copy-target"))).removeRecursively();
                const QStringList files = CopiesOf(master, folder, roll.Count);
                ::sync();
                if (way == QLatin1String("ours"))
                    ms[way] = EmbedOurWay(files);
                else if (way == QLatin1String("exiftool"))
                    ms[way] = EmbedWithExifTool(files, work.path());
                else if (way == QLatin1String("copy"))
                    ms[way] = PlainCopy(files, work.filePath(QStringLiteral("copy-target")));
                else
                    ms[way] = EmbedOtherRoute(files, tiff);
                if (ms[way] < 0)
                    return 1;
                times[way] << ms[way];
            }
            toExifTool << Ratio(ms[QStringLiteral("ours")], ms[QStringLiteral("exiftool")]);
            toCopy << Ratio(ms[QStringLiteral("ours")], ms[QStringLiteral("copy")]);
        }
        QDir(folder).removeRecursively();
        QDir(work.filePath(QStringLiteral("copy-target"))).removeRecursively();
        auto line = [&](const QString &what, const QList<qint64> &ms) {
            const qint64 median = Median(ms);
            out << "  " << what.leftJustified(46) << median << " ms (" << median / roll.Count << " ms per image; rounds:";
            for (const qint64 t : ms)
                out << " " << t;
            out << ")" << Qt::endl;
        };
        auto ratios = [&](const char *what, const QList<double> &values, const char *target) {
            out << "  " << what << ": " << QString::number(Median(values), 'f', 2) << target << " (rounds:";
            for (const double v : values)
                out << " " << QString::number(v, 'f', 2);
            out << ")" << Qt::endl;
        };
        out << roll.Name << ": " << roll.Count << " files of " << QString::number(QFileInfo(master).size() / 1e6, 'f', 1)
            << " MB, median of " << rounds << " rounds" << Qt::endl;
        line(tiff ? QStringLiteral("libexiv2 from memory, checked, renamed (ours):")
                  : QStringLiteral("exiv2 on a checked copy, renamed (ours):"),
             times[QStringLiteral("ours")]);
        line(QStringLiteral("ExifTool, one batch:"), times[QStringLiteral("exiftool")]);
        line(QStringLiteral("plain copy:"), times[QStringLiteral("copy")]);
        line(tiff ? QStringLiteral("exiv2 on a checked copy, renamed:")
                  : QStringLiteral("libexiv2 from memory, checked, renamed:"),
             times[QStringLiteral("other")]);
        ratios("ratio to ExifTool", toExifTool, " (target <= 1.0)");
        ratios("ratio to the copy", toCopy, "");
        targetsMet = targetsMet && Median(toExifTool) <= 1.0;
    }
    out << (targetsMet ? "Targets met." : "Targets missed.") << Qt::endl;
    return 0;
}
