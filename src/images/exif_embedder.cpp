// Builds exiv2 command files and runs exiv2 on one image at a time.
#include "images/exif_embedder.h"

#include "common/capture_time.h"
#include "common/sql_text.h"
#include "images/exiv2_process.h"
#include "images/scan_files.h"
#include "images/written_scan_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cmath>

namespace halvex {

namespace {

const TEXIFField kFieldMappings[] = {
    {"lens", "Exif.Photo.LensModel", "Ascii"},
    {"focal_length_exif", "Exif.Photo.FocalLength", "Rational"},
    {"shutter_speed_exif", "Exif.Photo.ExposureTime", "Rational"},
    {"shutter_speed_exif", "Xmp.exif.ExposureTime", "XmpText"},
    {"aperture_exif", "Exif.Photo.FNumber", "Rational"},
    {"aperture_exif", "Xmp.exif.FNumber", "XmpText"},
    {"metering_mode_exif", "Exif.Photo.MeteringMode", "Short"},
    {"metering_mode_exif", "Xmp.exif.MeteringMode", "XmpText"},
    {"exposure_mode_exif", "Exif.Photo.ExposureProgram", "Short"},
    {"exposure_mode_exif", "Xmp.exif.ExposureProgram", "XmpText"},
    {"flash_exif", "Exif.Photo.Flash", "Short"},
    {"exp_comp_exif", "Exif.Photo.ExposureBiasValue", "SRational"},
    {"exp_comp_exif", "Xmp.exif.ExposureBiasValue", "XmpText"},
    {"exif_title", "Xmp.dc.title", "LangAlt"},
    {"exif_title", "Iptc.Application2.Headline", "String"},
    {"exif_title", "Iptc.Application2.ObjectName", "String"},
    {"exif_description", "Exif.Image.ImageDescription", "Ascii"},
    {"exif_description", "Xmp.dc.description", "LangAlt"},
    {"exif_description", "Iptc.Application2.Caption", "String"},
    {"exif_author_name", "Xmp.dc.creator", "XmpSeq"},
    {"exif_author_name", "Iptc.Application2.Byline", "String"},
    {"exif_sublocation", "Iptc.Application2.SubLocation", "String"},
    {"exif_city", "Iptc.Application2.City", "String"},
    {"exif_state", "Iptc.Application2.ProvinceState", "String"},
    {"exif_country", "Iptc.Application2.CountryName", "String"},
    {"exif_copyright_notice", "Exif.Image.Copyright", "Ascii"},
    {"exif_copyright_notice", "Xmp.dc.rights", "LangAlt"},
    {"exif_copyright_notice", "Iptc.Application2.Copyright", "String"},
    {"exif_credit_line", "Iptc.Application2.Credit", "String"},
    {"exif_contact", "Iptc.Application2.Contact", "String"},
};

// Earlier versions wrote these into IFD0, where readers that follow the
// standard never look; they now live in the Exif IFD only.
const char *const kStaleImageTags[] = {
    "Exif.Image.ExposureTime",      "Exif.Image.FNumber", "Exif.Image.MeteringMode",
    "Exif.Image.ExposureProgram",   "Exif.Image.Flash",   "Exif.Image.ExposureBiasValue",
    "Exif.Image.ISOSpeedRatings",   "Exif.Image.DateTimeOriginal",
};

// The film-scan namespace that film-scan tools share, and which films
// column feeds each of its properties.
const char kAnalogExifPrefix[] = "AnalogExif";
const char kAnalogExifUri[] = "http://analogexif.sourceforge.net/ns/";
const std::pair<const char *, const char *> kAnalogExifFilmFields[] = {
    {"film_stock", "Film"},
    {"film_maker", "FilmMaker"},
    {"film_type", "FilmType"},
    {"film_process", "DevelopProcess"},
    {"developer", "Developer"},
    {"developer_dilution", "DeveloperDilution"},
    {"develop_time", "DevelopTime"},
    {"lab", "Lab"},
    {"lab_address", "LabAddress"},
    {"scanner_model", "Scanner"},
    {"scanner_maker", "ScannerMaker"},
    {"film_number", "RollId"},
};

const QString kSoftware = QStringLiteral("Tessaro Halvex");

// A sidecar has no EXIF or IPTC: what only they carry in a scan goes into
// the XMP properties photo managers read instead.
const std::pair<const char *, const char *> kSidecarMirrors[] = {
    {"Exif.Image.Make", "Xmp.tiff.Make"},
    {"Exif.Image.Model", "Xmp.tiff.Model"},
    {"Exif.Photo.LensModel", "Xmp.exifEX.LensModel"},
    {"Exif.Photo.FileSource", "Xmp.exif.FileSource"},
    {"Iptc.Application2.Headline", "Xmp.photoshop.Headline"},
    {"Iptc.Application2.SubLocation", "Xmp.iptc.Location"},
    {"Iptc.Application2.City", "Xmp.photoshop.City"},
    {"Iptc.Application2.ProvinceState", "Xmp.photoshop.State"},
    {"Iptc.Application2.CountryName", "Xmp.photoshop.Country"},
    {"Iptc.Application2.Credit", "Xmp.photoshop.Credit"},
};

bool IsNull(const QVariantMap &Row, const char *Column)
{
    const QVariant value = Row.value(QLatin1String(Column));
    return !value.isValid() || value.isNull();
}

// A stored date-time (text or value); invalid when NULL or unreadable.
QDateTime DateOf(const QVariantMap &Row, const char *Column)
{
    if (IsNull(Row, Column))
        return {};
    const QVariant value = Row.value(QLatin1String(Column));
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    return dbTextToDateTime(value.toString());
}

// 30.12.1899 00:00, what an empty date edit holds: no date at all.
bool IsEmptyDate(const QDateTime &Date)
{
    return Date.date() == QDate(1899, 12, 30) && Date.time() == QTime(0, 0);
}

int IntOf(const QVariantMap &Row, const char *Column)
{
    if (IsNull(Row, Column))
        return 0;
    return Row.value(QLatin1String(Column)).toInt();
}

QString TextOf(const QVariantMap &Row, const char *Column)
{
    if (IsNull(Row, Column))
        return {};
    return Row.value(QLatin1String(Column)).toString().trimmed();
}

QString Bool(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

// Degrees as XMP writes GPS coordinates: "DDD,MM.mmmmmmR".
QString XmpCoordinate(double Value, QChar Ref)
{
    const double a = std::fabs(Value);
    const int deg = int(std::trunc(a));
    const double minutes = (a - deg) * 60.0;
    return QStringLiteral("%1,%2%3").arg(deg).arg(minutes, 0, 'f', 6).arg(Ref);
}

// Exif versions compare as their four digits.
QString AtLeast(const QString &Present, const QString &Needed)
{
    return Present.size() == 4 && Present >= Needed ? Present : Needed;
}

QString VersionBytes(const QString &Version)
{
    QStringList bytes;
    for (const QChar c : Version)
        bytes << QString::number(c.unicode());
    return bytes.join(QLatin1Char(' '));
}

} // namespace

QString TEXIFEmbedder::LocateExiv2()
{
    const QString configured = qEnvironmentVariable(kExiv2Variable);
    if (!configured.isEmpty())
        return QFileInfo(configured).isFile() ? QFileInfo(configured).absoluteFilePath() : QString();
#ifdef Q_OS_WIN
    const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/Utilities/exiv2/exiv2.exe");
    return QFileInfo(bundled).isFile() ? QDir::toNativeSeparators(bundled) : QString();
#else
    return QStandardPaths::findExecutable(QStringLiteral("exiv2"));
#endif
}

TEXIFEmbedder::TEXIFEmbedder() : TEXIFEmbedder(LocateExiv2()) {}

TEXIFEmbedder::TEXIFEmbedder(const QString &Exiv2Path) : FExiv2Path(Exiv2Path)
{
#ifdef Q_OS_WIN
    FNewLine = QStringLiteral("\r\n");
#else
    // exiv2 keeps a CR in each value on these systems.
    FNewLine = QStringLiteral("\n");
#endif
    if (FExiv2Path.isEmpty() || !QFileInfo(FExiv2Path).isFile())
        throw EEXIFEmbedder(QString::fromLatin1(kMissingExiv2Message));
}

QList<TEXIFField> TEXIFEmbedder::FieldMappings()
{
    return QList<TEXIFField>(std::begin(kFieldMappings), std::end(kFieldMappings));
}

void TEXIFEmbedder::AddKeyword(const QString &Keyword)
{
    const QString keyword = Keyword.trimmed();
    if (keyword.isEmpty())
        return;
    const auto at = std::lower_bound(FKeywords.begin(), FKeywords.end(), keyword, [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    if (at != FKeywords.end() && QString::compare(*at, keyword, Qt::CaseInsensitive) == 0)
        return;
    FKeywords.insert(at, keyword);
}

void TEXIFEmbedder::AddKeywords(const QStringList &Keywords)
{
    for (const QString &keyword : Keywords)
        AddKeyword(keyword);
}

void TEXIFEmbedder::AddKeywords(const QString &Keywords)
{
    const QString text = Keywords.trimmed();
    if (text.isEmpty())
        return;
    const QChar separator = text.count(QLatin1Char(';')) > text.count(QLatin1Char(',')) ? QLatin1Char(';')
                                                                                        : QLatin1Char(',');
    AddKeywords(text.split(separator));
}

QString TEXIFEmbedder::EscapeValue(const QString &Value)
{
    // exiv2 reads one command per line and unescapes \\, \n, \r, \t and
    // \uXXXX in values: a raw line break would end the command and let the
    // rest of the value run as further commands.
    QString out;
    out.reserve(Value.size());
    for (const QChar c : Value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString TEXIFEmbedder::FixRationalValue(const QString &Type, const QString &Value)
{
    if (Type.compare(QLatin1String("Rational"), Qt::CaseInsensitive) == 0 && !Value.contains(QLatin1Char('/')))
        return Value + QStringLiteral("/1");
    return Value;
}

bool TEXIFEmbedder::DegreesToGPSRational(double Value, QString &Text)
{
    const double a = std::fabs(Value);
    if (!(a <= 180.0))
        return false;
    const int deg = int(std::trunc(a));
    const double m = (a - deg) * 60.0;
    const int min = int(std::trunc(m));
    const long long tenths = std::llround((m - min) * 60.0 * 10.0);
    Text = QStringLiteral("%1/1 %2/1 %3/10").arg(deg).arg(min).arg(tenths);
    return true;
}

bool TEXIFEmbedder::LatitudeToGPS(double Value, QString &Ref, QString &Text)
{
    if (!(std::fabs(Value) <= 90.0))
        return false;
    Ref = Value <= 0 ? QStringLiteral("S") : QStringLiteral("N");
    return DegreesToGPSRational(Value, Text);
}

bool TEXIFEmbedder::LongitudeToGPS(double Value, QString &Ref, QString &Text)
{
    if (!(std::fabs(Value) <= 180.0))
        return false;
    Ref = Value <= 0 ? QStringLiteral("W") : QStringLiteral("E");
    return DegreesToGPSRational(Value, Text);
}

void TEXIFEmbedder::NoteIptc(const QString &Key)
{
    if (Key.startsWith(QLatin1String("Iptc.")))
        FIptcWritten = true;
}

QString TEXIFEmbedder::CommandValue(const QString &Type, const QString &Value)
{
    // exiv2 reads a leading "lang=" or "type=" as a qualifier of the text;
    // an explicit language keeps the whole text as the value.
    if (Type == QLatin1String("LangAlt"))
        return QStringLiteral("lang=\"x-default\" ") + EscapeValue(Value);
    return EscapeValue(Value);
}

void TEXIFEmbedder::AddCommand(const QString &Command, const QString &Key, const QString &Type,
                               const QString &Value)
{
    NoteIptc(Key);
    FWrittenKeys.insert(Key);
    FExpected.append({Key, Type, Value});
    FCommands += Command + QLatin1Char(' ') + Key + QLatin1Char(' ') + Type + QStringLiteral(" \"")
                 + CommandValue(Type, Value) + QLatin1Char('"') + FNewLine;
    // What exiv2 reads once it has unescaped the command's value.
    FEdits.append({Command == QLatin1String("add") ? TMetadataEdit::TKind::Add : TMetadataEdit::TKind::Set, Key, Type,
                   Type == QLatin1String("LangAlt") ? QStringLiteral("lang=\"x-default\" ") + Value : Value});
}

void TEXIFEmbedder::AddSetCommand(const QString &Key, const QString &Type, const QString &Value)
{
    AddCommand(QStringLiteral("set"), Key, Type, Value);
}

void TEXIFEmbedder::AddAddCommand(const QString &Key, const QString &Type, const QString &Value)
{
    AddCommand(QStringLiteral("add"), Key, Type, Value);
}

void TEXIFEmbedder::AddDelCommand(const QString &Key)
{
    FWrittenKeys.insert(Key);
    FCommands += QStringLiteral("del ") + Key + FNewLine;
    FEdits.append({TMetadataEdit::TKind::Delete, Key, QString(), QString()});
}

std::pair<QString, QString> TEXIFEmbedder::SplitMakeModel(const QString &CameraName, const QString &Make,
                                                          const QString &Model)
{
    if (!Make.isEmpty()) // a driver knows the camera; no body name: no camera at all
        return Model.isEmpty() ? std::pair<QString, QString>() : std::pair{Make, Model};
    // A camera no driver knows: its name is the maker, a blank, the body.
    const QString name = CameraName.trimmed();
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {QString(), name};
    return {name.left(blank), name.mid(blank + 1).trimmed()};
}

QString TEXIFEmbedder::ComposeCommands(const TEmbedSource &Source)
{
    FCommands.clear();
    FEdits.clear();
    FIptcWritten = false;
    FExpected.clear();
    FWrittenKeys.clear();
    const QVariantMap &frame = Source.Frame;
    const QVariantMap &film = Source.Film;
    const QString ascii = QStringLiteral("Ascii");
    const QString xmpText = QStringLiteral("XmpText");
    const QString rational = QStringLiteral("Rational");
    const QString shortType = QStringLiteral("Short");
    const QString undefined = QStringLiteral("Undefined");

    FCommands += QStringLiteral("reg %1 %2").arg(QLatin1String(kAnalogExifPrefix), QLatin1String(kAnalogExifUri))
                 + FNewLine;
    FEdits.append({TMetadataEdit::TKind::Register, QLatin1String(kAnalogExifPrefix), QString(),
                   QLatin1String(kAnalogExifUri)});

    const auto [make, model] = SplitMakeModel(TextOf(film, "camera_name"), Source.Make, Source.Model);
    // A camera type no driver knows leaves the scanner's own values alone.
    if (!make.isEmpty())
        AddSetCommand(QStringLiteral("Exif.Image.Make"), ascii, make);
    if (!model.isEmpty())
        AddSetCommand(QStringLiteral("Exif.Image.Model"), ascii, model);
    AddSetCommand(QStringLiteral("Exif.Image.Software"), ascii, kSoftware);

    for (const char *key : kStaleImageTags)
        AddDelCommand(QLatin1String(key));

    for (const TEXIFField &field : kFieldMappings) {
        const QString value = TextOf(frame, field.Column);
        if (value.isEmpty())
            continue;
        const QString type = QLatin1String(field.FieldType);
        // "set" adds to an array that is there already.
        if (type == QLatin1String("XmpSeq") || type == QLatin1String("XmpBag"))
            AddDelCommand(QLatin1String(field.FieldName));
        AddSetCommand(QLatin1String(field.FieldName), type, FixRationalValue(type, value));
    }
    if (const QString focal = TextOf(frame, "focal_length_exif"); !focal.isEmpty())
        AddSetCommand(QStringLiteral("Xmp.exif.FocalLength"), xmpText, FixRationalValue(rational, focal));

    // XMP keeps the flash as the standard's structure; a bare number reads
    // as "No Flash" in some programs.
    bool flashOk = false;
    const int flash = TextOf(frame, "flash_exif").toInt(&flashOk);
    if (flashOk) {
        AddDelCommand(QStringLiteral("Xmp.exif.Flash"));
        AddSetCommand(QStringLiteral("Xmp.exif.Flash/exif:Fired"), xmpText, Bool(flash & 0x01));
        AddSetCommand(QStringLiteral("Xmp.exif.Flash/exif:Return"), xmpText, QString::number((flash >> 1) & 0x03));
        AddSetCommand(QStringLiteral("Xmp.exif.Flash/exif:Mode"), xmpText, QString::number((flash >> 3) & 0x03));
        AddSetCommand(QStringLiteral("Xmp.exif.Flash/exif:Function"), xmpText, Bool(flash & 0x20));
        AddSetCommand(QStringLiteral("Xmp.exif.Flash/exif:RedEyeMode"), xmpText, Bool(flash & 0x40));
    }

    if (!IsNull(frame, "latitude") && !IsNull(frame, "longitude")) {
        bool latOk = false;
        bool lonOk = false;
        const double latitude = frame.value(QStringLiteral("latitude")).toDouble(&latOk);
        const double longitude = frame.value(QStringLiteral("longitude")).toDouble(&lonOk);
        QString latRef, latText, lonRef, lonText;
        if (latOk && lonOk && LatitudeToGPS(latitude, latRef, latText)
            && LongitudeToGPS(longitude, lonRef, lonText)) {
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSVersionID"), QStringLiteral("Byte"), QStringLiteral("2 3 0 0"));
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLatitudeRef"), ascii, latRef);
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLatitude"), rational, latText);
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLongitudeRef"), ascii, lonRef);
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSLongitude"), rational, lonText);
            // TIFF requires it of a GPS IFD.
            AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSProcessingMethod"), QStringLiteral("Comment"),
                          QStringLiteral("charset=Ascii GPS"));
            AddSetCommand(QStringLiteral("Xmp.exif.GPSVersionID"), xmpText, QStringLiteral("2.3.0.0"));
            AddSetCommand(QStringLiteral("Xmp.exif.GPSLatitude"), xmpText, XmpCoordinate(latitude, latRef.at(0)));
            AddSetCommand(QStringLiteral("Xmp.exif.GPSLongitude"), xmpText, XmpCoordinate(longitude, lonRef.at(0)));
            bool altOk = false;
            const double altitude = IsNull(frame, "altitude") ? 0 : frame.value(QStringLiteral("altitude")).toDouble(&altOk);
            if (altOk && std::isfinite(altitude)) {
                const QString ref = altitude < 0 ? QStringLiteral("1") : QStringLiteral("0");
                const QString text = QStringLiteral("%1/10").arg(std::llround(std::fabs(altitude) * 10.0));
                AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSAltitudeRef"), QStringLiteral("Byte"), ref);
                AddSetCommand(QStringLiteral("Exif.GPSInfo.GPSAltitude"), rational, text);
                AddSetCommand(QStringLiteral("Xmp.exif.GPSAltitudeRef"), xmpText, ref);
                AddSetCommand(QStringLiteral("Xmp.exif.GPSAltitude"), xmpText, text);
            }
        }
    }

    if (!IsNull(frame, "exif_keywords"))
        AddKeywords(frame.value(QStringLiteral("exif_keywords")).toString());
    if (FStockKeyword)
        AddKeyword(TextOf(film, "film_stock"));
    AddDelCommand(QStringLiteral("Xmp.dc.subject"));
    AddDelCommand(QStringLiteral("Iptc.Application2.Keywords"));
    for (const QString &keyword : std::as_const(FKeywords)) {
        AddSetCommand(QStringLiteral("Xmp.dc.subject"), QStringLiteral("XmpBag"), keyword);
        AddAddCommand(QStringLiteral("Iptc.Application2.Keywords"), QStringLiteral("String"), keyword);
    }

    // Only a time the camera recorded or the user typed says when the
    // picture was taken; the scan's own DateTimeDigitized stays.
    QString exifVersion = QStringLiteral("0230");
    const QDateTime date = DateOf(frame, "frame_date");
    if (date.isValid() && !IsEmptyDate(date) && IsCaptureTime(TextOf(frame, "date_origin"))) {
        const std::optional<int> offset = TimeZoneOffsetAt(TextOf(film, "time_zone"), date);
        AddSetCommand(QStringLiteral("Exif.Photo.DateTimeOriginal"), ascii,
                      date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")));
        QString xmpDate = date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (offset) {
            AddSetCommand(QStringLiteral("Exif.Photo.OffsetTimeOriginal"), ascii, OffsetText(*offset));
            xmpDate += OffsetText(*offset);
            exifVersion = QStringLiteral("0231"); // the offset tags came with 2.31
        }
        AddSetCommand(QStringLiteral("Xmp.exif.DateTimeOriginal"), xmpText, xmpDate);
    }

    // The exposure index the roll was shot at, else what the camera knew,
    // else the box speed.
    int iso = IntOf(film, "exposure_index");
    if (iso <= 0)
        iso = IntOf(frame, "iso");
    if (iso <= 0)
        iso = IntOf(film, "iso");
    if (iso <= 0)
        iso = IntOf(film, "box_speed");
    if (iso > 0 && iso <= 65535) {
        AddSetCommand(QStringLiteral("Exif.Photo.ISOSpeedRatings"), shortType, QString::number(iso));
        AddDelCommand(QStringLiteral("Xmp.exif.ISOSpeedRatings"));
        AddSetCommand(QStringLiteral("Xmp.exif.ISOSpeedRatings"), QStringLiteral("XmpSeq"), QString::number(iso));
    }

    // The film's own data, in the namespace film-scan tools read.
    for (const auto &[column, property] : kAnalogExifFilmFields) {
        const QString key = QStringLiteral("Xmp.%1.%2").arg(QLatin1String(kAnalogExifPrefix), QLatin1String(property));
        AddDelCommand(key);
        if (const QString value = TextOf(film, column); !value.isEmpty())
            AddSetCommand(key, xmpText, value);
    }
    const QString exposureNumber = QStringLiteral("Xmp.%1.ExposureNumber").arg(QLatin1String(kAnalogExifPrefix));
    AddDelCommand(exposureNumber);
    if (const int number = IntOf(frame, "frame_number"); number > 0)
        AddSetCommand(exposureNumber, xmpText, QString::number(number));
    AddSetCommand(QStringLiteral("Exif.Photo.FileSource"), undefined, QStringLiteral("1")); // film scanner

    // The tags the standard requires of an Exif IFD, where the scan lacks them.
    const TExifFacts &facts = FImageFacts;
    const auto missing = [&facts](const char *Key) { return !facts.ExifKeys.contains(QLatin1String(Key)); };
    const QString version = AtLeast(facts.ExifVersion, exifVersion);
    if (version != facts.ExifVersion)
        AddSetCommand(QStringLiteral("Exif.Photo.ExifVersion"), undefined, VersionBytes(version));
    if (missing("Exif.Photo.FlashpixVersion"))
        AddSetCommand(QStringLiteral("Exif.Photo.FlashpixVersion"), undefined, VersionBytes(QStringLiteral("0100")));
    if (missing("Exif.Photo.ColorSpace"))
        AddSetCommand(QStringLiteral("Exif.Photo.ColorSpace"), shortType, QStringLiteral("1"));
    if (facts.Jpeg && facts.PixelSize.isValid() && !facts.PixelSize.isEmpty()) { // TIFF has its own
        if (missing("Exif.Photo.PixelXDimension"))
            AddSetCommand(QStringLiteral("Exif.Photo.PixelXDimension"), QStringLiteral("Long"),
                          QString::number(facts.PixelSize.width()));
        if (missing("Exif.Photo.PixelYDimension"))
            AddSetCommand(QStringLiteral("Exif.Photo.PixelYDimension"), QStringLiteral("Long"),
                          QString::number(facts.PixelSize.height()));
    }
    if (missing("Exif.Image.XResolution") || missing("Exif.Image.YResolution")
        || missing("Exif.Image.ResolutionUnit")) {
        if (missing("Exif.Image.XResolution"))
            AddSetCommand(QStringLiteral("Exif.Image.XResolution"), rational, QStringLiteral("72/1"));
        if (missing("Exif.Image.YResolution"))
            AddSetCommand(QStringLiteral("Exif.Image.YResolution"), rational, QStringLiteral("72/1"));
        if (missing("Exif.Image.ResolutionUnit"))
            AddSetCommand(QStringLiteral("Exif.Image.ResolutionUnit"), shortType, QStringLiteral("2")); // inch
    }
    if (facts.Jpeg) {
        if (missing("Exif.Photo.ComponentsConfiguration"))
            AddSetCommand(QStringLiteral("Exif.Photo.ComponentsConfiguration"), undefined, QStringLiteral("1 2 3 0"));
        if (missing("Exif.Image.YCbCrPositioning"))
            AddSetCommand(QStringLiteral("Exif.Image.YCbCrPositioning"), shortType, QStringLiteral("1"));
    }

    // IPTC text is read as Latin-1 unless the envelope declares UTF-8 (ESC % G).
    if (FIptcWritten) {
        // Once UTF-8 is declared, every IPTC text of the file is read as
        // UTF-8: other programs' Latin-1 texts are rewritten to read the same.
        if (!Source.IptcDeclaredUtf8) {
            for (const TIptcTexts &texts : Source.Latin1Iptc) {
                if (FWrittenKeys.contains(texts.Key))
                    continue;
                AddDelCommand(texts.Key);
                for (const QString &text : texts.Values)
                    AddAddCommand(texts.Key, QStringLiteral("String"), text);
            }
        }
        AddSetCommand(QStringLiteral("Iptc.Envelope.CharacterSet"), QStringLiteral("String"), QStringLiteral("\x1b%G"));
    }
    return FCommands;
}

bool TEXIFEmbedder::Fail(const QString &Message)
{
    FLastErrorMessage = Message;
    return false;
}

bool TEXIFEmbedder::EmbedData(const TEmbedSource &Source, const QString &Filename)
{
    FLastErrorMessage.clear();
    FLastExiv2Output.clear();
    const QFileInfo info(Filename);
    if (!info.isFile())
        return Fail(QStringLiteral("The image file is missing."));
    // A rename would replace a protected file: the user's protection holds.
    if (!info.isWritable())
        return Fail(QStringLiteral("The image file is read-only."));

    FImageFacts = ReadExifFacts(Filename);
    const QByteArray commands = ComposeCommands(Source).toUtf8();
    TScanWorkCopy work(Filename);
    QString error;
    if (FImageFacts.Tiff) {
        // A TIFF is mostly picture: the program would rewrite a whole copy of
        // it, so libexiv2 writes the new file from the scan read once.
        if (!work.Reserve(error))
            return Fail(QStringLiteral("Cannot write the image: %1").arg(error));
        if (!WriteScanFromMemory(Filename, FEdits, work.Path(), error))
            return Fail(QStringLiteral("Cannot write the image: %1").arg(error));
    } else {
        QTemporaryFile commandFile(CommandFileTemplate());
        if (!commandFile.open() || commandFile.write(commands) != commands.size() || !commandFile.flush())
            return Fail(QStringLiteral("Cannot write the exiv2 command file: %1").arg(commandFile.errorString()));
        commandFile.close();
        // exiv2 rewrites the file it is given in place: it gets a copy, and
        // the scan is replaced only by a finished and checked copy.
        if (!work.Create(error))
            return Fail(QStringLiteral("Cannot copy the image: %1").arg(error));
        if (!RunExiv2(commandFile.fileName(), work.Path()))
            return false;
    }
    const QString damage = CheckWrittenScan(Filename, work.Path(), FExpected);
    if (!damage.isEmpty())
        return Fail(QStringLiteral("exiv2 did not write the image completely: %1.").arg(damage));
    if (!work.Replace(error))
        return Fail(QStringLiteral("Cannot replace the image: %1").arg(error));
    return true;
}

QList<TMetadataEdit> TEXIFEmbedder::SidecarEdits() const
{
    // The sidecar takes texts as they are meant, without exiv2's language
    // qualifier; "add" to an XMP array is exiv2's "set".
    static const QString kDefaultLanguage = QStringLiteral("lang=\"x-default\" ");
    QList<TMetadataEdit> edits;
    for (TMetadataEdit edit : FEdits) {
        if (edit.Kind == TMetadataEdit::TKind::Register || edit.Key.startsWith(QLatin1String("Xmp."))) {
            if (edit.Kind == TMetadataEdit::TKind::Add)
                edit.Kind = TMetadataEdit::TKind::Set;
            if (edit.Type == QLatin1String("LangAlt") && edit.Value.startsWith(kDefaultLanguage))
                edit.Value = edit.Value.mid(kDefaultLanguage.size());
            edits.append(edit);
            continue;
        }
        if (edit.Kind != TMetadataEdit::TKind::Set)
            continue;
        for (const auto &[from, to] : kSidecarMirrors)
            if (edit.Key == QLatin1String(from))
                edits.append({TMetadataEdit::TKind::Set, QLatin1String(to), QStringLiteral("XmpText"), edit.Value});
    }
    return edits;
}

bool TEXIFEmbedder::EmbedSidecar(const TEmbedSource &Source, const QString &RawFilename,
                                 const QString &SidecarFilename)
{
    FLastErrorMessage.clear();
    FLastExiv2Output.clear();
    if (!QFileInfo(RawFilename).isFile())
        return Fail(QStringLiteral("The image file is missing."));
    FImageFacts = TExifFacts(); // the raw file's EXIF is the digital camera's, and stays
    ComposeCommands(Source);
    QString error;
    if (!WriteXmpSidecar(SidecarFilename, SidecarEdits(), error))
        return Fail(error);
    return true;
}

bool TEXIFEmbedder::RunExiv2(const QString &CommandFile, const QString &ImageFile)
{
    const TToolRun run = RunToolInOwnGroup(FExiv2Path, {QStringLiteral("-m"), CommandFile, ImageFile}, FTimeLimitMsec);
    FLastExiv2Output = run.Errors;
    if (!run.Started)
        return Fail(QStringLiteral("exiv2 could not be started: %1").arg(run.StartError));
    if (run.TimedOut)
        return Fail(QStringLiteral("exiv2 did not finish within %1 seconds.").arg(FTimeLimitMsec / 1000.0));
    if (run.Crashed)
        return Fail(QStringLiteral("exiv2 crashed."));
    if (run.ExitCode != 0)
        return Fail(run.Errors.isEmpty() ? QStringLiteral("exiv2 failed with exit code %1.").arg(run.ExitCode)
                                         : run.Errors);
    const QStringList failures = Exiv2FailureLines(run.Errors);
    if (!failures.isEmpty())
        return Fail(failures.join(QLatin1Char(' ')));
    return true;
}

} // namespace halvex
