// Embedding a roll: 36 JPEGs of about 7 MB and 12 TIFFs of about 70 MB, made
// here, each written with the full set of tags the way a run writes them:
// the keyword read, then one exiv2 process on a hidden copy beside the scan,
// the check of the copy, and the rename over the scan. Baselines in the same
// run, over copies of the same files: ExifTool writing the same tags in one
// batch process (exiftool -@ ARGFILE, which also writes a new file and
// renames it), and a plain copy of the files. For the choice of the way to
// write, two more: exiv2 rewriting the scan in place (the unsafe way, what
// the safety costs), and libexiv2 editing the scan in memory and writing it
// to a new file that is renamed over the scan. Every batch ends with a sync,
// so none leaves its writing to the next. Targets: ratio to ExifTool <= 1.0;
// the ratio to the copy is reported.
//
//   bench_embed [--jpegs N] [--tiffs N] [--megapixels M]
// Defaults: 36, 12, 24. HALVEX_BENCH_SMALL=1 runs 6 JPEGs and 2 TIFFs of
// 4 megapixels (a quick check, not the measure).

#include "images/exif_embedder.h"
#include "images/exif_metadata.h"
#include "images/scan_files.h"

#include "scan_like_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>

#include <exiv2/exiv2.hpp>
#include <unistd.h>

namespace {

QTextStream out(stdout);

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

// Our way: per image the keyword read of a run, then one exiv2 process.
qint64 EmbedWithExiv2(const QStringList &Files)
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
            out << "exiv2 failed on " << Files.at(i) << ": " << embedder.LastErrorMessage() << Qt::endl;
            return -1;
        }
    }
    ::sync();
    return timer.elapsed();
}

// exiv2 on the scan itself, as before the safe way: a kill or a full disk
// leaves a cut scan.
qint64 EmbedInPlace(const QStringList &Files, const QString &Folder)
{
    halvex::TEXIFEmbedder embedder;
    const QString exiv2 = halvex::TEXIFEmbedder::LocateExiv2();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Files.size(); ++i) {
        embedder.ClearKeywords();
        embedder.AddKeyword(QStringLiteral("halvex"));
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(Files.at(i));
        embedder.AddKeywords(present.IptcKeywords);
        const QString commandFile = QDir(Folder).filePath(QStringLiteral("commands.txt"));
        QFile file(commandFile);
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        file.write(embedder.ComposeCommands(Source(i + 1)).toUtf8());
        file.close();
        if (QProcess::execute(exiv2, {QStringLiteral("-m"), commandFile, Files.at(i)}) != 0)
            return -1;
    }
    ::sync();
    return timer.elapsed();
}

// One command file line applied with libexiv2 (enough of the syntax for the
// lines the embedder writes).
void ApplyCommand(Exiv2::Image &Image, const QString &Line)
{
    const QString command = Line.section(QLatin1Char(' '), 0, 0);
    const std::string key = Line.section(QLatin1Char(' '), 1, 1).toStdString();
    if (command == QLatin1String("del")) {
        if (key.rfind("Iptc.", 0) == 0) {
            Exiv2::IptcData &iptc = Image.iptcData();
            for (auto it = iptc.findKey(Exiv2::IptcKey(key)); it != iptc.end(); it = iptc.findKey(Exiv2::IptcKey(key)))
                iptc.erase(it);
        } else if (key.rfind("Xmp.", 0) == 0) {
            auto it = Image.xmpData().findKey(Exiv2::XmpKey(key));
            if (it != Image.xmpData().end())
                Image.xmpData().erase(it);
        }
        return;
    }
    const QString type = Line.section(QLatin1Char(' '), 2, 2);
    QString text = Line.section(QLatin1Char(' '), 3);
    text = text.mid(1, text.size() - 2).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::TypeInfo::typeId(type.toStdString()));
    value->read(text.toUtf8().toStdString());
    if (key.rfind("Exif.", 0) == 0)
        Image.exifData()[key] = *value;
    else if (key.rfind("Iptc.", 0) == 0 && command == QLatin1String("add"))
        Image.iptcData().add(Exiv2::IptcKey(key), value.get());
    else if (key.rfind("Iptc.", 0) == 0)
        Image.iptcData()[key] = *value;
    else if (key.rfind("Xmp.", 0) == 0)
        Image.xmpData().add(Exiv2::XmpKey(key), value.get());
}

// The other way: the scan read into memory, edited there with libexiv2,
// written to a new file beside it, flushed and renamed over it.
qint64 EmbedFromMemory(const QStringList &Files)
{
    halvex::TEXIFEmbedder embedder;
    Exiv2::XmpParser::initialize();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Files.size(); ++i) {
        embedder.ClearKeywords();
        embedder.AddKeyword(QStringLiteral("halvex"));
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(Files.at(i));
        embedder.AddKeywords(present.IptcKeywords);
        const QStringList lines = embedder.ComposeCommands(Source(i + 1)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QFile in(Files.at(i));
        if (!in.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = in.readAll();
        in.close();
        try {
            Exiv2::Image::AutoPtr image =
                Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
            image->readMetadata();
            for (const QString &line : lines)
                ApplyCommand(*image, line);
            image->writeMetadata();
            Exiv2::BasicIo &io = image->io();
            io.open();
            const Exiv2::byte *data = io.mmap();
            const QString temporary = Files.at(i) + QStringLiteral(".new");
            QFile out(temporary);
            if (!out.open(QIODevice::WriteOnly) || out.write(reinterpret_cast<const char *>(data), io.size()) != qint64(io.size()))
                return -1;
            out.close();
            io.munmap();
            io.close();
            QString error;
            if (!halvex::SyncFile(temporary, error) || !halvex::ReplaceFile(temporary, Files.at(i), error))
                return -1;
        } catch (const Exiv2::AnyError &e) {
            out << "libexiv2 failed on " << Files.at(i) << ": " << e.what() << Qt::endl;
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
        const double mb = QFileInfo(master).size() / 1e6;
        const QString format = QLatin1String(roll.Format);
        const QStringList ours = CopiesOf(master, work.filePath(QStringLiteral("ours-") + format), roll.Count);
        const QStringList theirs = CopiesOf(master, work.filePath(QStringLiteral("exiftool-") + format), roll.Count);
        const QStringList inPlace = CopiesOf(master, work.filePath(QStringLiteral("inplace-") + format), roll.Count);
        const QStringList memory = CopiesOf(master, work.filePath(QStringLiteral("memory-") + format), roll.Count);
        const QStringList originals = CopiesOf(master, work.filePath(QStringLiteral("copy-source")), roll.Count);
        ::sync();

        const qint64 oursMs = EmbedWithExiv2(ours);
        const qint64 exifToolMs = EmbedWithExifTool(theirs, work.path());
        const qint64 copyMs = PlainCopy(originals, work.filePath(QStringLiteral("copy-target")));
        const qint64 inPlaceMs = EmbedInPlace(inPlace, work.path());
        const qint64 memoryMs = EmbedFromMemory(memory);
        if (oursMs < 0 || exifToolMs < 0 || copyMs < 0 || inPlaceMs < 0 || memoryMs < 0)
            return 1;
        auto line = [&](const char *what, qint64 ms) {
            out << "  " << QString::fromLatin1(what).leftJustified(46) << ms << " ms (" << ms / roll.Count
                << " ms per image)" << Qt::endl;
        };
        auto ratio = [](qint64 a, qint64 b) { return double(a) / double(qMax<qint64>(1, b)); };
        out << roll.Name << ": " << roll.Count << " files of " << QString::number(mb, 'f', 1) << " MB" << Qt::endl;
        line("exiv2 on a checked copy, renamed (ours):", oursMs);
        line("ExifTool, one batch:", exifToolMs);
        line("plain copy:", copyMs);
        line("exiv2 in place (unsafe):", inPlaceMs);
        line("libexiv2 from memory, new file renamed:", memoryMs);
        const double toExifTool = ratio(oursMs, exifToolMs);
        out << "  ratio to ExifTool: " << QString::number(toExifTool, 'f', 2) << " (target <= 1.0)" << Qt::endl;
        out << "  ratio to the copy: " << QString::number(ratio(oursMs, copyMs), 'f', 2) << Qt::endl;
        out << "  ratio to exiv2 in place: " << QString::number(ratio(oursMs, inPlaceMs), 'f', 2) << Qt::endl;
        out << "  ratio to libexiv2 from memory: " << QString::number(ratio(oursMs, memoryMs), 'f', 2) << Qt::endl;
        targetsMet = targetsMet && toExifTool <= 1.0;
        for (const char *folder : {"inplace-", "memory-"})
            QDir(work.filePath(QLatin1String(folder) + format)).removeRecursively();
        QDir(work.filePath(QStringLiteral("copy-source"))).removeRecursively();
        QDir(work.filePath(QStringLiteral("copy-target"))).removeRecursively();
        // Room on the disk for the next roll.
        QDir(work.filePath(QStringLiteral("ours-") + QLatin1String(roll.Format))).removeRecursively();
        QDir(work.filePath(QStringLiteral("exiftool-") + QLatin1String(roll.Format))).removeRecursively();
    }
    out << (targetsMet ? "Targets met." : "Targets missed.") << Qt::endl;
    return 0;
}
