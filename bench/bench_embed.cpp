// Embedding a roll: 36 JPEGs of about 7 MB and 12 TIFFs of about 70 MB, made
// here, each written with the full set of tags the way a run writes them:
// the embedder hands each scan to the scan writer process, which reads it,
// applies the model with libexiv2 to a work copy, checks the picture and the
// values and renames the copy over the scan. Baselines in the same run, over
// fresh copies of the same files: ExifTool writing exactly the tags of our
// model in one batch process (exiftool -@ ARGFILE, its options repeated for
// every file, since -execute resets them), and a plain copy of the files.
// Every batch ends with a sync, so none leaves its writing to the next. The
// ways take turns in rounds, each round starting with another, and the
// medians are reported. The scan writer's peak memory (VmHWM, counted from
// its exec) is compared with the largest TIFF. Targets: ratio to ExifTool
// <= 1.0; peak memory <= 2.2 x the largest TIFF.
//
//   bench_embed [--jpegs N] [--tiffs N] [--megapixels M] [--rounds R]
// Defaults: 36, 12, 24, 3. HALVEX_BENCH_SMALL=1 runs 6 JPEGs and 2 TIFFs of
// 4 megapixels (a quick check, not the measure).

#include "images/exif_embedder.h"
#include "images/exif_metadata.h"
#include "images/scan_metadata.h"
#include "images/scan_writer_client.h"

#include "scan_like_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace {

// Shared by every report below; each line ends with Qt::endl so the text is flushed before a slow
// step or a child process runs.
QTextStream out(stdout);

// Takes the list by value and sorts the copy; for an even count it returns the upper of the two
// middle values (4 values: index 2), and for an empty list a default T, so 0 for numbers.
template <typename T>
T Median(QList<T> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.isEmpty() ? T() : Values.at(Values.size() / 2);
}

// Clamps the divisor to 1 so a batch that finished within the same millisecond gives a finite
// ratio instead of a division by zero.
double Ratio(qint64 A, qint64 B)
{
    return double(A) / double(qMax<qint64>(1, B));
}

// Names the copies scan01, scan02 and so on with the master's suffix, in the same Folder each
// time, so the embedding and ExifTool ways work on the same paths.
QStringList CopiesOf(const QString &Master, const QString &Folder, int Count)
{
    QDir().mkpath(Folder);
    QStringList files;
    for (int i = 1; i <= Count; ++i) {
        const QString file = QDir(Folder).filePath(QStringLiteral("scan%1.%2").arg(i, 2, 10, QLatin1Char('0'))
                                                        .arg(QFileInfo(Master).suffix()));
        // QFile::copy does not overwrite an existing file, so any copy left from an earlier call
        // is removed first.
        QFile::remove(file);
        QFile::copy(Master, file);
        files << file;
    }
    return files;
}

// The values are the same for every frame except the title, which carries the frame number; the
// description's CRLF is there so the line-break handling of both ways is exercised.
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

// ExifTool's name of one of our keys ("Exif.Photo.ExposureBiasValue" ->
// "ExifIFD:ExposureCompensation").
QString ExifToolName(const QString &Key)
{
    // Exact keys are looked up first; only keys missing here fall through to the rule below, which
    // derives the ExifTool group from the key's first two parts.
    static const QMap<QString, QString> kRenamed = {
        {QStringLiteral("Exif.Photo.ExposureBiasValue"), QStringLiteral("ExifIFD:ExposureCompensation")},
        {QStringLiteral("Exif.Photo.ISOSpeedRatings"), QStringLiteral("ExifIFD:ISO")},
        {QStringLiteral("Exif.Photo.PixelXDimension"), QStringLiteral("ExifIFD:ExifImageWidth")},
        {QStringLiteral("Exif.Photo.PixelYDimension"), QStringLiteral("ExifIFD:ExifImageHeight")},
        {QStringLiteral("Exif.Image.ExposureBiasValue"), QStringLiteral("IFD0:ExposureCompensation")},
        {QStringLiteral("Exif.Image.ISOSpeedRatings"), QStringLiteral("IFD0:ISO")},
        {QStringLiteral("Iptc.Application2.Caption"), QStringLiteral("IPTC:Caption-Abstract")},
        {QStringLiteral("Iptc.Application2.Byline"), QStringLiteral("IPTC:By-line")},
        {QStringLiteral("Iptc.Application2.SubLocation"), QStringLiteral("IPTC:Sub-location")},
        {QStringLiteral("Iptc.Application2.ProvinceState"), QStringLiteral("IPTC:Province-State")},
        {QStringLiteral("Iptc.Application2.CountryName"), QStringLiteral("IPTC:Country-PrimaryLocationName")},
        {QStringLiteral("Iptc.Application2.Copyright"), QStringLiteral("IPTC:CopyrightNotice")},
        {QStringLiteral("Iptc.Envelope.CharacterSet"), QStringLiteral("IPTC:CodedCharacterSet")},
        {QStringLiteral("Xmp.exif.ExposureBiasValue"), QStringLiteral("XMP-exif:ExposureCompensation")},
        {QStringLiteral("Xmp.exif.ISOSpeedRatings"), QStringLiteral("XMP-exif:ISO")},
        {QStringLiteral("Xmp.exif.Flash/exif:Fired"), QStringLiteral("XMP-exif:FlashFired")},
        {QStringLiteral("Xmp.exif.Flash/exif:Return"), QStringLiteral("XMP-exif:FlashReturn")},
        {QStringLiteral("Xmp.exif.Flash/exif:Mode"), QStringLiteral("XMP-exif:FlashMode")},
        {QStringLiteral("Xmp.exif.Flash/exif:Function"), QStringLiteral("XMP-exif:FlashFunction")},
        {QStringLiteral("Xmp.exif.Flash/exif:RedEyeMode"), QStringLiteral("XMP-exif:FlashRedEyeMode")},
        {QStringLiteral("Xmp.exif.Flash"), QStringLiteral("XMP-exif:Flash")},
    };
    if (kRenamed.contains(Key))
        return kRenamed.value(Key);
    // The name keeps every part after the second, joined again with dots, so names with dots in
    // them survive the split.
    const QStringList parts = Key.split(QLatin1Char('.'));
    const QString &family = parts.value(0);
    const QString &group = parts.value(1);
    const QString name = parts.mid(2).join(QLatin1Char('.'));
    // Image goes to IFD0, GPSInfo to GPS and every other Exif group to ExifIFD;
    // "Exif.GPSInfo.GPSLatitude" gives "GPS:GPSLatitude".
    if (family == QLatin1String("Exif"))
        return (group == QLatin1String("Image") ? QStringLiteral("IFD0:")
                : group == QLatin1String("GPSInfo") ? QStringLiteral("GPS:")
                                                    : QStringLiteral("ExifIFD:"))
               + name;
    // The IPTC record name (Application2, Envelope) is dropped, so keys that map differently must
    // be in the table above.
    if (family == QLatin1String("Iptc"))
        return QStringLiteral("IPTC:") + name;
    // Any other family is taken as XMP with its group as the namespace prefix: "Xmp.dc.title"
    // gives "XMP-dc:title".
    return QStringLiteral("XMP-%1:%2").arg(group, name);
}

// A rational text ("28/10", "48/1 51/1 302/10") as the number ExifTool's -n takes.
QString Decimal(const QString &Text, bool Degrees)
{
    // With Degrees each later part is divided by 60 more: "48/1 51/1 302/10" is 48 + 51/60 +
    // 30.2/3600, about 48.858389; without Degrees the parts are summed, so "28/10" is 2.8. A part
    // without a slash is divided by 1.
    double total = 0;
    double scale = 1;
    for (const QString &part : Text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fraction = part.split(QLatin1Char('/'));
        const double value = fraction.value(0).toDouble() / (fraction.size() > 1 ? fraction.value(1).toDouble() : 1.0);
        total += value / scale;
        scale *= Degrees ? 60 : 1;
    }
    return QString::number(total, 'g', 10);
}

// The value of a tag as ExifTool's -n takes it.
QString ExifToolValue(const halvex::TScanTag &Tag, const QString &Value)
{
    using halvex::TScanValueType;
    // The checks run in this order, and the order matters: the XMP date check must come before the
    // generic Xmp.exif fraction check below, since a key may match both.
    if (Tag.Key == QLatin1String("Iptc.Envelope.CharacterSet"))
        return QStringLiteral("UTF8");
    // Only keys naming GPSLatitude or GPSLongitude are read as degrees, minutes and seconds; other
    // rationals are a single fraction or a plain sum.
    if (Tag.Type == TScanValueType::Rational || Tag.Type == TScanValueType::SRational)
        return Decimal(Value, Tag.Key.contains(QLatin1String("GPSLatitude")) || Tag.Key.contains(QLatin1String("GPSLongitude")));
    // Drops the first space-separated word and keeps the rest, so 'charset=Ascii some text' passes
    // on "some text".
    if (Tag.Type == TScanValueType::Comment)
        return Value.section(QLatin1Char(' '), 1);
    // The value is a list of byte numbers; each becomes one character, so "48 50" gives the text
    // "02".
    if (Tag.Key.endsWith(QLatin1String("Version")) && Tag.Type == TScanValueType::Undefined) {
        QString text;
        for (const QString &byte : Value.split(QLatin1Char(' ')))
            text += QChar(byte.toInt());
        return text;
    }
    if (Tag.Key == QLatin1String("Xmp.exif.GPSLatitude") || Tag.Key == QLatin1String("Xmp.exif.GPSLongitude")) {
        // "DDD,MM.mmmmmmR" as signed degrees.
        const QString ref = Value.right(1);
        // "47,22.302N": 47 + 22.302 / 60 = 47.3717; the trailing letter is cut off before the
        // minutes are parsed, and S or W makes the result negative.
        const double degrees = Value.section(QLatin1Char(','), 0, 0).toDouble()
                               + Value.section(QLatin1Char(','), 1).chopped(1).toDouble() / 60.0;
        return QString::number(ref == QLatin1String("S") || ref == QLatin1String("W") ? -degrees : degrees, 'g', 10);
    }
    if (Tag.Key.startsWith(QLatin1String("Xmp.")) && Tag.Key.contains(QLatin1String("Date"))) {
        // "2016-04-12T14:05:09+02:00" in ExifTool's form "2016:04:12 14:05:09+02:00".
        QString date = Value;
        // Replaces the characters at positions 4, 7 and 10, so the date must begin with the full
        // "YYYY-MM-DDT" form; the time and zone after it are left as they are.
        date.replace(4, 1, QLatin1Char(':')).replace(7, 1, QLatin1Char(':')).replace(10, 1, QLatin1Char(' '));
        return date;
    }
    // Any other XMP exif fraction becomes a decimal, so "1/250" is 0.004.
    if (Tag.Key.startsWith(QLatin1String("Xmp.exif.")) && Value.contains(QLatin1Char('/')))
        return Decimal(Value, false);
    return Value;
}

// ExifTool's config for the film-scan namespace, which it cannot write
// without one.
const char kExifToolConfig[] = R"(%Image::ExifTool::UserDefined = (
    'Image::ExifTool::XMP::Main' => {
        AnalogExif => { SubDirectory => { TagTable => 'Image::ExifTool::UserDefined::AnalogExif' } },
    },
);
%Image::ExifTool::UserDefined::AnalogExif = (
    GROUPS => { 0 => 'XMP', 1 => 'XMP-AnalogExif', 2 => 'Image' },
    NAMESPACE => { 'AnalogExif' => 'http://analogexif.sourceforge.net/ns/' },
    WRITABLE => 'string',
    Film => {}, FilmMaker => {}, FilmType => {}, DevelopProcess => {}, Developer => {},
    DeveloperDilution => {}, DevelopTime => {}, Lab => {}, LabAddress => {}, Scanner => {},
    ScannerMaker => {}, RollId => {}, ExposureNumber => {},
);
1;
)";

// Exactly the tags of our model for the file, in ExifTool's argument-file
// form: a removal as "-TAG=", each item of a list as one "-TAG=item".
QStringList ExifToolArgs(const halvex::TScanMetadata &Model)
{
    // The argument file holds one argument a line, so line breaks inside a value are turned into
    // spaces and carriage returns dropped; otherwise a multi-line description would become several
    // arguments.
    QStringList args;
    for (const halvex::TScanTag &tag : Model.Tags()) {
        const QString name = QLatin1Char('-') + ExifToolName(tag.Key) + QLatin1Char('=');
        // A removal is written as an empty assignment, which ExifTool takes as deleting the tag.
        if (tag.Action == halvex::TScanTag::TAction::Remove) {
            args << name;
            continue;
        }
        for (const QString &value : tag.Values)
            args << name + QString(ExifToolValue(tag, value)).replace(QLatin1Char('\n'), QLatin1Char(' '))
                                .remove(QLatin1Char('\r'));
    }
    return args;
}

// Our way: per image the embedder, which hands it to the scan writer
// process. Peak: the writer's peak memory in kB after the roll.
qint64 EmbedOurWay(const QStringList &Files, qint64 *PeakKb = nullptr)
{
    // One embedder for the whole roll, so the same scan writer process serves every file and its
    // peak memory covers the roll.
    halvex::TEXIFEmbedder embedder;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Files.size(); ++i) {
        // Keywords are reset for each file so they do not pile up from one image to the next.
        embedder.ClearKeywords();
        embedder.AddKeyword(QStringLiteral("halvex"));
        if (!embedder.EmbedData(Source(i + 1), Files.at(i))) {
            out << "embedding failed on " << Files.at(i) << ": " << embedder.LastErrorMessage() << Qt::endl;
            return -1;
        }
    }
    ::sync();
    const qint64 elapsed = timer.elapsed();
    if (PeakKb) {
        // Read after the roll while the embedder, and with it the writer process, still exists;
        // the "VmHWM:   12345 kB" line yields 12345. If the file cannot be read, the caller's
        // value stays as it was.
        QFile status(QStringLiteral("/proc/%1/status").arg(embedder.WriterPid()));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    *PeakKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return elapsed;
}

// The models our way writes, one per file, composed from the files as they
// are before writing (for ExifTool's arguments).
QList<halvex::TScanMetadata> Models(const QStringList &Files)
{
    // A fresh embedder per file, given "halvex" plus the keywords already in the file, mirrors
    // what our way adds; the models must be built before any writing changes the files.
    QList<halvex::TScanMetadata> models;
    for (int i = 0; i < Files.size(); ++i) {
        halvex::TEXIFEmbedder embedder;
        embedder.AddKeyword(QStringLiteral("halvex"));
        const halvex::TImageKeywords present = halvex::ReadImageKeywords(Files.at(i));
        embedder.AddKeywords(present.XPKeywords);
        embedder.AddKeywords(present.IptcKeywords);
        halvex::TEmbedSource source = Source(i + 1);
        source.Latin1Iptc = present.Latin1Iptc;
        source.IptcDeclaredUtf8 = present.IptcDeclaredUtf8;
        models << embedder.Compose(source, halvex::ReadExifFacts(Files.at(i)));
    }
    return models;
}

qint64 EmbedWithExifTool(const QStringList &Files, const QList<halvex::TScanMetadata> &Models, const QString &Folder)
{
    // The config and the argument file are written before the timer starts, so ExifTool's time
    // covers only its own run and the sync.
    const QString argFile = QDir(Folder).filePath(QStringLiteral("args.txt"));
    const QString config = QDir(Folder).filePath(QStringLiteral("analogexif.config"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(kExifToolConfig) < 0)
            return -1;
    }
    {
        QFile file(argFile);
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        QTextStream text(&file);
        for (int i = 0; i < Files.size(); ++i) {
            // -execute resets the options: each file gets them again.
            text << "-n\n-overwrite_original\n-charset\niptc=UTF8\n";
            for (const QString &arg : ExifToolArgs(Models.at(i)))
                text << arg << "\n";
            text << Files.at(i) << "\n";
            if (i + 1 < Files.size())
                text << "-execute\n";
        }
    }
    QElapsedTimer timer;
    timer.start();
    QProcess exiftool;
    // The config is passed first because ExifTool reads -config only as the first option.
    exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-config"), config, QStringLiteral("-@"), argFile});
    if (!exiftool.waitForFinished(-1) || exiftool.exitCode() != 0) {
        out << "exiftool failed: " << exiftool.readAllStandardError() << Qt::endl;
        return -1;
    }
    // Warnings do not fail the run; only the first 400 bytes are printed.
    const QByteArray warnings = exiftool.readAllStandardError();
    if (!warnings.trimmed().isEmpty())
        out << "exiftool: " << warnings.left(400) << Qt::endl;
    ::sync();
    return timer.elapsed();
}

qint64 PlainCopy(const QStringList &Files, const QString &Folder)
{
    // The destination is removed by the caller before each call, since QFile::copy refuses to
    // overwrite and would make this return -1.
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

// Name heads the printed report, Format is the suffix of the master and its copies, and a Count of
// zero or less skips the roll.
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
    // The small preset is applied before the arguments, so explicit options still override it.
    if (qEnvironmentVariableIntValue("HALVEX_BENCH_SMALL") == 1) {
        jpegs = 6;
        tiffs = 2;
        megapixels = 4.0;
    }
    const QStringList args = app.arguments();
    // Options are read in pairs, each flag followed by its value; an unknown flag also skips the
    // token after it.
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
    // Without the scan writer our way cannot run at all, so the bench stops before making any
    // files.
    if (halvex::TScanWriterClient::Locate().isEmpty()) {
        out << "the scan writer is not built" << Qt::endl;
        return 1;
    }
    // The work folder is made under the current directory and removed when the program ends.
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-embed-XXXXXX"));
    // For a 3:2 picture width times height is width squared times 2/3, so the width is the square
    // root of megapixels x 1e6 x 3/2: 24 gives 6000 x 4000, 4 gives 2449 x 1632.
    const int width = int(std::sqrt(megapixels * 1e6 * 3 / 2));
    const int height = width * 2 / 3;
    out << "Scans of " << width << " x " << height << " pixels, in " << work.path() << Qt::endl;
    const QImage picture = ScanLikeImage(width, height, 7, 20);

    bool targetsMet = true;
    for (const TRoll &roll : {TRoll{"JPEG", "jpg", jpegs}, TRoll{"TIFF", "tif", tiffs}}) {
        if (roll.Count <= 0)
            continue;
        const QString master = work.filePath(QStringLiteral("master.") + QLatin1String(roll.Format));
        // The format follows the file's suffix; 92 is the quality, used by the JPEG writer.
        if (!picture.save(master, nullptr, 92)) {
            out << "cannot write " << master << Qt::endl;
            return 1;
        }
        const bool tiff = QLatin1String(roll.Format) == QLatin1String("tif");
        const QString folder = work.filePath(QStringLiteral("scans"));
        const QStringList ways = {QStringLiteral("ours"), QStringLiteral("exiftool"), QStringLiteral("copy")};
        // The models come from one set of fresh copies made before any round; the rounds remove
        // and remake those copies, which matches them because every copy is of the same master.
        const QList<halvex::TScanMetadata> models = Models(CopiesOf(master, folder, roll.Count));
        // Overwritten each time our way runs in this roll, so the figure reported is the last
        // round's reading for this format only.
        qint64 peakKb = 0;
        QMap<QString, QList<qint64>> times;
        QList<double> toExifTool;
        QList<double> toCopy;
        for (int round = 0; round < rounds; ++round) {
            QMap<QString, qint64> ms;
            // Each way starts first in turn, on fresh copies flushed to the disk.
            for (int w = 0; w < ways.size(); ++w) {
                // The start shifts by one each round: round 0 runs ours, exiftool, copy; round 1
                // exiftool, copy, ours; round 2 copy, ours, exiftool.
                const QString &way = ways.at((w + round) % ways.size());
                QDir(folder).removeRecursively();
                QDir(work.filePath(QStringLiteral("copy-target"))).removeRecursively();
                // Every way starts from untouched copies; the sync keeps the copying's pending
                // writes out of the next way's timed sync.
                const QStringList files = CopiesOf(master, folder, roll.Count);
                ::sync();
                if (way == QLatin1String("ours"))
                    ms[way] = EmbedOurWay(files, &peakKb);
                else if (way == QLatin1String("exiftool"))
                    ms[way] = EmbedWithExifTool(files, models, work.path());
                else
                    ms[way] = PlainCopy(files, work.filePath(QStringLiteral("copy-target")));
                if (ms[way] < 0)
                    return 1;
                times[way] << ms[way];
            }
            // Ratios are taken within each round, so the reported ratio is the median of per-round
            // ratios and not the ratio of the two medians.
            toExifTool << Ratio(ms[QStringLiteral("ours")], ms[QStringLiteral("exiftool")]);
            toCopy << Ratio(ms[QStringLiteral("ours")], ms[QStringLiteral("copy")]);
        }
        QDir(folder).removeRecursively();
        QDir(work.filePath(QStringLiteral("copy-target"))).removeRecursively();
        auto line = [&](const QString &what, const QList<qint64> &ms) {
            const qint64 median = Median(ms);
            // The time per image uses integer division of the median by the file count.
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
        line(QStringLiteral("scan writer process, checked, renamed (ours):"), times[QStringLiteral("ours")]);
        line(QStringLiteral("ExifTool, one batch:"), times[QStringLiteral("exiftool")]);
        line(QStringLiteral("plain copy:"), times[QStringLiteral("copy")]);
        ratios("ratio to ExifTool", toExifTool, " (target <= 1.0)");
        ratios("ratio to the copy", toCopy, "");
        targetsMet = targetsMet && Median(toExifTool) <= 1.0;
        if (tiff) {
            // All copies are the size of the master, so the master stands for the largest TIFF;
            // peakKb is in kB, hence the factor 1024.
            const double ratio = double(peakKb) * 1024.0 / double(QFileInfo(master).size());
            out << "  scan writer's peak memory: " << peakKb / 1024 << " MB, "
                << QString::number(ratio, 'f', 2) << " x the largest TIFF (target <= 2.2)" << Qt::endl;
            targetsMet = targetsMet && ratio <= 2.2;
        }
    }
    // Missed targets are only reported; the exit status is 0 either way and is non-zero only when
    // a step fails.
    out << (targetsMet ? "Targets met." : "Targets missed.") << Qt::endl;
    return 0;
}
