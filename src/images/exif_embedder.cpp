// Composes the model of what one image gets and has the scan writer write it.
#include "images/exif_embedder.h"

#include "common/capture_time.h"
#include "common/sql_text.h"
#include "images/scan_writer_client.h"

#include <QFileInfo>

#include <algorithm>

#include <cmath>

namespace halvex {

namespace {

// Each row ties one frames column to one key, and a column may have several rows, so one value can
// go into the Exif IFD, XMP and IPTC at once. Compose writes every key whose column is not empty.
// The value type decides how Set stores it: LangAlt goes through the language setter, XmpSeq
// through the list setter, and the rest are set as single values.
const TEXIFField kFieldMappings[] = {
    {"lens", "Exif.Photo.LensModel", TScanValueType::Ascii},
    {"focal_length_exif", "Exif.Photo.FocalLength", TScanValueType::Rational},
    {"shutter_speed_exif", "Exif.Photo.ExposureTime", TScanValueType::Rational},
    {"shutter_speed_exif", "Xmp.exif.ExposureTime", TScanValueType::XmpText},
    {"aperture_exif", "Exif.Photo.FNumber", TScanValueType::Rational},
    {"aperture_exif", "Xmp.exif.FNumber", TScanValueType::XmpText},
    {"metering_mode_exif", "Exif.Photo.MeteringMode", TScanValueType::Short},
    {"metering_mode_exif", "Xmp.exif.MeteringMode", TScanValueType::XmpText},
    {"exposure_mode_exif", "Exif.Photo.ExposureProgram", TScanValueType::Short},
    {"exposure_mode_exif", "Xmp.exif.ExposureProgram", TScanValueType::XmpText},
    {"flash_exif", "Exif.Photo.Flash", TScanValueType::Short},
    {"exp_comp_exif", "Exif.Photo.ExposureBiasValue", TScanValueType::SRational},
    {"exp_comp_exif", "Xmp.exif.ExposureBiasValue", TScanValueType::XmpText},
    {"exif_title", "Xmp.dc.title", TScanValueType::LangAlt},
    {"exif_title", "Iptc.Application2.Headline", TScanValueType::IptcString},
    {"exif_title", "Iptc.Application2.ObjectName", TScanValueType::IptcString},
    {"exif_description", "Exif.Image.ImageDescription", TScanValueType::Ascii},
    {"exif_description", "Xmp.dc.description", TScanValueType::LangAlt},
    {"exif_description", "Iptc.Application2.Caption", TScanValueType::IptcString},
    {"exif_author_name", "Xmp.dc.creator", TScanValueType::XmpSeq},
    {"exif_author_name", "Iptc.Application2.Byline", TScanValueType::IptcString},
    {"exif_sublocation", "Iptc.Application2.SubLocation", TScanValueType::IptcString},
    {"exif_city", "Iptc.Application2.City", TScanValueType::IptcString},
    {"exif_state", "Iptc.Application2.ProvinceState", TScanValueType::IptcString},
    {"exif_country", "Iptc.Application2.CountryName", TScanValueType::IptcString},
    {"exif_copyright_notice", "Exif.Image.Copyright", TScanValueType::Ascii},
    {"exif_copyright_notice", "Xmp.dc.rights", TScanValueType::LangAlt},
    {"exif_copyright_notice", "Iptc.Application2.Copyright", TScanValueType::IptcString},
    {"exif_credit_line", "Iptc.Application2.Credit", TScanValueType::IptcString},
    {"exif_contact", "Iptc.Application2.Contact", TScanValueType::IptcString},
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

// Compose writes this as Exif.Image.Software on every image, replacing whatever the scanner put
// there.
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

// A column missing from the row and a column holding NULL read alike, so none of the helpers below
// can tell them apart.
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
    // A value already typed as QDateTime is taken as it is. Anything else is parsed with the
    // shared database text format.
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

// NULL, an absent column and text that toInt cannot read all give 0, so callers treat 0 or less as
// "no value".
int IntOf(const QVariantMap &Row, const char *Column)
{
    if (IsNull(Row, Column))
        return 0;
    return Row.value(QLatin1String(Column)).toInt();
}

// The value is trimmed, so a column holding only blanks reads as empty and its tags are skipped.
QString TextOf(const QVariantMap &Row, const char *Column)
{
    if (IsNull(Row, Column))
        return {};
    return Row.value(QLatin1String(Column)).toString().trimmed();
}

// XMP writes booleans as the words True and False, which is what the flash structure's fields
// need.
QString Bool(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

// Degrees as XMP writes GPS coordinates: "DDD,MM.mmmmmmR".
QString XmpCoordinate(double Value, QChar Ref)
{
    // Example: 48.8584 with 'N' gives 48 degrees and 0.8584 × 60 = 51.504 minutes, written
    // "48,51.504000N". The sign is dropped because Ref carries the hemisphere.
    const double a = std::fabs(Value);
    const int deg = int(std::trunc(a));
    const double minutes = (a - deg) * 60.0;
    return QStringLiteral("%1,%2%3").arg(deg).arg(minutes, 0, 'f', 6).arg(Ref);
}

// Exif versions compare as their four digits.
QString AtLeast(const QString &Present, const QString &Needed)
{
    // Four digit characters compare correctly as text. Present "0220" with Needed "0230" gives
    // "0230", while "0232" is kept. An empty Present, or one of another length, always yields
    // Needed.
    return Present.size() == 4 && Present >= Needed ? Present : Needed;
}

QString VersionBytes(const QString &Version)
{
    QStringList bytes;
    // Each character becomes its character code, so "0230" gives "48 50 51 48": the four bytes of
    // an Undefined value as separate numbers.
    for (const QChar c : Version)
        bytes << QString::number(c.unicode());
    return bytes.join(QLatin1Char(' '));
}

} // namespace

TEXIFEmbedder::TEXIFEmbedder() : TEXIFEmbedder(TScanWriterClient::Locate()) {}

TEXIFEmbedder::TEXIFEmbedder(const QString &WriterPath)
{
    // The path is checked here, so construction is the one point that fails for a missing writer.
    // Every later method uses FWriter without testing it.
    if (WriterPath.isEmpty() || !QFileInfo(WriterPath).isExecutable())
        throw EEXIFEmbedder(QString::fromLatin1(kMissingWriterMessage));
    FWriter = std::make_unique<TScanWriterClient>(WriterPath);
}

TEXIFEmbedder::~TEXIFEmbedder() = default;

void TEXIFEmbedder::SetTimeLimitMsec(int Msec)
{
    FWriter->SetTimeLimitMsec(Msec);
}

void TEXIFEmbedder::SetStopCheck(std::function<bool()> Check)
{
    FWriter->SetStopCheck(std::move(Check));
}

qint64 TEXIFEmbedder::WriterPid() const
{
    return FWriter->WorkerPid();
}

bool TEXIFEmbedder::LastWasStopped() const
{
    return FWriter->WasStopped();
}

QList<TEXIFField> TEXIFEmbedder::FieldMappings()
{
    return QList<TEXIFField>(std::begin(kFieldMappings), std::end(kFieldMappings));
}

void TEXIFEmbedder::ClearKeywords()
{
    // All three containers and the flag are reset together. If FKeywordFolded were left filled,
    // the next image's keywords would be dropped as duplicates.
    FKeywordList.clear();
    FKeywordFolded.clear();
    FKeywords.clear();
    FKeywordsSorted = true;
}

void TEXIFEmbedder::AddKeyword(const QString &Keyword)
{
    const QString keyword = Keyword.trimmed();
    if (keyword.isEmpty())
        return;
    // One look-up and one append: a sidecar's 100,000 keywords merge in
    // linear time; sorting waits until the list is read.
    const QString folded = keyword.toCaseFolded();
    // Duplicates are found through case folding, so "Paris" and "paris" count as one keyword. The
    // spelling added first is the one kept.
    if (FKeywordFolded.contains(folded))
        return;
    FKeywordFolded.insert(folded);
    FKeywordList.append(keyword);
    FKeywordsSorted = false;
}

const QStringList &TEXIFEmbedder::Keywords() const
{
    if (!FKeywordsSorted) {
        // The sorted copy is only rebuilt after an addition. stable_sort keeps entries that
        // compare equal without case in the order they were added. The returned reference stays
        // valid until the next sort or ClearKeywords.
        FKeywords = FKeywordList;
        std::stable_sort(FKeywords.begin(), FKeywords.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        FKeywordsSorted = true;
    }
    return FKeywords;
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
    // Example: "a;b,c;d" holds two semicolons and one comma, so it splits at ';' and "b,c" stays
    // one keyword. On a tie the comma wins. Empty pieces are dropped by AddKeyword.
    const QChar separator = text.count(QLatin1Char(';')) > text.count(QLatin1Char(',')) ? QLatin1Char(';')
                                                                                        : QLatin1Char(',');
    AddKeywords(text.split(separator));
}

QString TEXIFEmbedder::FixRationalValue(TScanValueType Type, const QString &Value)
{
    // Only Rational is padded. An SRational such as "-1" for exposure bias passes through
    // unchanged, and "1/250" is left as it is.
    if (Type == TScanValueType::Rational && !Value.contains(QLatin1Char('/')))
        return Value + QStringLiteral("/1");
    return Value;
}

bool TEXIFEmbedder::DegreesToGPSRational(double Value, QString &Text)
{
    const double a = std::fabs(Value);
    // The negated test also rejects NaN, because every comparison with NaN is false.
    if (!(a <= 180.0))
        return false;
    const int deg = int(std::trunc(a));
    const double m = (a - deg) * 60.0;
    const int min = int(std::trunc(m));
    // Example: 48.8584 gives 48 degrees and 51.504 minutes, so 51 minutes. The rest, 0.504 × 60 =
    // 30.24 seconds, rounds to 302 tenths, giving "48/1 51/1 302/10".
    const long long tenths = std::llround((m - min) * 60.0 * 10.0);
    Text = QStringLiteral("%1/1 %2/1 %3/10").arg(deg).arg(min).arg(tenths);
    return true;
}

bool TEXIFEmbedder::LatitudeToGPS(double Value, QString &Ref, QString &Text)
{
    // This checks latitude's own limit of 90 degrees, which is tighter than the 180 that
    // DegreesToGPSRational checks.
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

void TEXIFEmbedder::Set(const QString &Key, TScanValueType Type, const QString &Value)
{
    // List types get a one-element list. Several values for one list key are set through
    // FModel.SetList directly, as the keywords are.
    switch (Type) {
    case TScanValueType::LangAlt:
        FModel.SetLangAlt(Key, Value);
        return;
    case TScanValueType::XmpBag:
    case TScanValueType::XmpSeq:
        FModel.SetList(Key, Type, {Value});
        return;
    default:
        FModel.Set(Key, Type, Value);
    }
}

std::pair<QString, QString> TEXIFEmbedder::SplitMakeModel(const QString &CameraName, const QString &Make,
                                                          const QString &Model)
{
    // Example: a driver giving ("Nikon", "") returns two empty names, so Compose writes neither
    // Make nor Model and the scanner's values stay.
    if (!Make.isEmpty()) // a driver knows the camera; no body name: no camera at all
        return Model.isEmpty() ? std::pair<QString, QString>() : std::pair{Make, Model};
    // A camera no driver knows: its name is the maker, a blank, the body.
    const QString name = CameraName.trimmed();
    // "Nikon F100" gives ("Nikon", "F100"). "Leica" gives an empty maker and the model "Leica". An
    // empty name gives two empty strings.
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {QString(), name};
    return {name.left(blank), name.mid(blank + 1).trimmed()};
}

TScanMetadata TEXIFEmbedder::Compose(const TEmbedSource &Source, const TExifFacts &Facts)
{
    // The model is reset on every call, so no tag carries over from the previous image. Keywords
    // are different: they keep accumulating in the keyword list until ClearKeywords.
    FModel = TScanMetadata();
    const QVariantMap &frame = Source.Frame;
    const QVariantMap &film = Source.Film;
    const auto ascii = TScanValueType::Ascii;
    const auto xmpText = TScanValueType::XmpText;
    const auto rational = TScanValueType::Rational;
    const auto shortType = TScanValueType::Short;
    const auto undefined = TScanValueType::Undefined;

    // The namespace is registered before any of the film properties that use its prefix are set.
    FModel.RegisterNamespace(QLatin1String(kAnalogExifPrefix), QLatin1String(kAnalogExifUri));

    const auto [make, model] = SplitMakeModel(TextOf(film, "camera_name"), Source.Make, Source.Model);
    // A camera type no driver knows leaves the scanner's own values alone.
    if (!make.isEmpty())
        Set(QStringLiteral("Exif.Image.Make"), ascii, make);
    if (!model.isEmpty())
        Set(QStringLiteral("Exif.Image.Model"), ascii, model);
    Set(QStringLiteral("Exif.Image.Software"), ascii, kSoftware);

    for (const char *key : kStaleImageTags)
        FModel.Remove(QLatin1String(key));

    for (const TEXIFField &field : kFieldMappings) {
        const QString value = TextOf(frame, field.Column);
        if (value.isEmpty())
            continue;
        const TScanValueType type = field.FieldType;
        Set(QLatin1String(field.FieldName), type, FixRationalValue(type, value));
    }
    // The table has no XMP row for focal length, so it is added here and padded the same way,
    // turning "50" into "50/1" in XMP too.
    if (const QString focal = TextOf(frame, "focal_length_exif"); !focal.isEmpty())
        Set(QStringLiteral("Xmp.exif.FocalLength"), xmpText, FixRationalValue(rational, focal));

    // XMP keeps the flash as the standard's structure; a bare number reads
    // as "No Flash" in some programs.
    bool flashOk = false;
    // toInt fails on empty or non-numeric text, which leaves flashOk false and writes no flash
    // structure. Example: 0x19 (25) gives Fired True, Return 0, Mode 3, Function False and RedEye
    // False, following the bit fields of the EXIF Flash tag.
    const int flash = TextOf(frame, "flash_exif").toInt(&flashOk);
    if (flashOk) {
        // The flat value is removed first so that the structure's fields replace it rather than
        // sit beside it.
        FModel.Remove(QStringLiteral("Xmp.exif.Flash"));
        Set(QStringLiteral("Xmp.exif.Flash/exif:Fired"), xmpText, Bool(flash & 0x01));
        Set(QStringLiteral("Xmp.exif.Flash/exif:Return"), xmpText, QString::number((flash >> 1) & 0x03));
        Set(QStringLiteral("Xmp.exif.Flash/exif:Mode"), xmpText, QString::number((flash >> 3) & 0x03));
        Set(QStringLiteral("Xmp.exif.Flash/exif:Function"), xmpText, Bool(flash & 0x20));
        Set(QStringLiteral("Xmp.exif.Flash/exif:RedEyeMode"), xmpText, Bool(flash & 0x40));
    }

    // Both coordinates are needed; one coordinate on its own writes no GPS tags at all.
    if (!IsNull(frame, "latitude") && !IsNull(frame, "longitude")) {
        bool latOk = false;
        bool lonOk = false;
        const double latitude = frame.value(QStringLiteral("latitude")).toDouble(&latOk);
        const double longitude = frame.value(QStringLiteral("longitude")).toDouble(&lonOk);
        QString latRef, latText, lonRef, lonText;
        // A non-numeric or out-of-range coordinate skips the whole GPS block, altitude included.
        if (latOk && lonOk && LatitudeToGPS(latitude, latRef, latText)
            && LongitudeToGPS(longitude, lonRef, lonText)) {
            Set(QStringLiteral("Exif.GPSInfo.GPSVersionID"), TScanValueType::Byte, QStringLiteral("2 3 0 0"));
            Set(QStringLiteral("Exif.GPSInfo.GPSLatitudeRef"), ascii, latRef);
            Set(QStringLiteral("Exif.GPSInfo.GPSLatitude"), rational, latText);
            Set(QStringLiteral("Exif.GPSInfo.GPSLongitudeRef"), ascii, lonRef);
            Set(QStringLiteral("Exif.GPSInfo.GPSLongitude"), rational, lonText);
            // TIFF requires it of a GPS IFD.
            Set(QStringLiteral("Exif.GPSInfo.GPSProcessingMethod"), TScanValueType::Comment,
                          QStringLiteral("charset=Ascii GPS"));
            Set(QStringLiteral("Xmp.exif.GPSVersionID"), xmpText, QStringLiteral("2.3.0.0"));
            // latRef and lonRef are one letter long here, because the GPS functions set them
            // before returning true.
            Set(QStringLiteral("Xmp.exif.GPSLatitude"), xmpText, XmpCoordinate(latitude, latRef.at(0)));
            Set(QStringLiteral("Xmp.exif.GPSLongitude"), xmpText, XmpCoordinate(longitude, lonRef.at(0)));
            bool altOk = false;
            // A NULL altitude leaves altOk false, so no altitude tags are written. Example: -12.34
            // m gives reference "1" (below sea level) and "123/10".
            const double altitude = IsNull(frame, "altitude") ? 0 : frame.value(QStringLiteral("altitude")).toDouble(&altOk);
            if (altOk && std::isfinite(altitude)) {
                const QString ref = altitude < 0 ? QStringLiteral("1") : QStringLiteral("0");
                const QString text = QStringLiteral("%1/10").arg(std::llround(std::fabs(altitude) * 10.0));
                Set(QStringLiteral("Exif.GPSInfo.GPSAltitudeRef"), TScanValueType::Byte, ref);
                Set(QStringLiteral("Exif.GPSInfo.GPSAltitude"), rational, text);
                Set(QStringLiteral("Xmp.exif.GPSAltitudeRef"), xmpText, ref);
                Set(QStringLiteral("Xmp.exif.GPSAltitude"), xmpText, text);
            }
        }
    }

    if (!IsNull(frame, "exif_keywords"))
        AddKeywords(frame.value(QStringLiteral("exif_keywords")).toString());
    // AddKeyword ignores an empty film_stock, so a film without a stock name adds nothing.
    if (FStockKeyword)
        AddKeyword(TextOf(film, "film_stock"));
    // The same sorted list goes into both the XMP bag and the IPTC Keywords dataset. It already
    // holds the keywords the caller and EmbedData added.
    FModel.SetList(QStringLiteral("Xmp.dc.subject"), TScanValueType::XmpBag, Keywords());
    FModel.SetList(QStringLiteral("Iptc.Application2.Keywords"), TScanValueType::IptcString, Keywords());

    // Only a time the camera recorded or the user typed says when the
    // picture was taken; the scan's own DateTimeDigitized stays.
    QString exifVersion = QStringLiteral("0230");
    const QDateTime date = DateOf(frame, "frame_date");
    // A date is written only when it is valid, is not the empty-edit placeholder, and date_origin
    // marks it as a capture time.
    if (date.isValid() && !IsEmptyDate(date) && IsCaptureTime(TextOf(frame, "date_origin"))) {
        // Without a known offset, no offset tag is written and the version stays 0230.
        const std::optional<int> offset = TimeZoneOffsetAt(TextOf(film, "time_zone"), date);
        Set(QStringLiteral("Exif.Photo.DateTimeOriginal"), ascii,
                      date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")));
        QString xmpDate = date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (offset) {
            Set(QStringLiteral("Exif.Photo.OffsetTimeOriginal"), ascii, OffsetText(*offset));
            xmpDate += OffsetText(*offset);
            exifVersion = QStringLiteral("0231"); // the offset tags came with 2.31
        }
        Set(QStringLiteral("Xmp.exif.DateTimeOriginal"), xmpText, xmpDate);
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
    // 65535 is the largest value a Short can hold.
    if (iso > 0 && iso <= 65535) {
        Set(QStringLiteral("Exif.Photo.ISOSpeedRatings"), shortType, QString::number(iso));
        Set(QStringLiteral("Xmp.exif.ISOSpeedRatings"), TScanValueType::XmpSeq, QString::number(iso));
    }

    // The film's own data, in the namespace film-scan tools read.
    for (const auto &[column, property] : kAnalogExifFilmFields) {
        const QString key = QStringLiteral("Xmp.%1.%2").arg(QLatin1String(kAnalogExifPrefix), QLatin1String(property));
        // Each property is removed first, so an empty column clears what the file held before, and
        // a filled column is then set fresh.
        FModel.Remove(key);
        if (const QString value = TextOf(film, column); !value.isEmpty())
            Set(key, xmpText, value);
    }
    const QString exposureNumber = QStringLiteral("Xmp.%1.ExposureNumber").arg(QLatin1String(kAnalogExifPrefix));
    FModel.Remove(exposureNumber);
    // A NULL frame number, or one of 0 or less, writes nothing after the removal above.
    if (const int number = IntOf(frame, "frame_number"); number > 0)
        Set(exposureNumber, xmpText, QString::number(number));
    Set(QStringLiteral("Exif.Photo.FileSource"), undefined, QStringLiteral("1")); // film scanner

    // The tags the standard requires of an Exif IFD, where the scan lacks them.
    const TExifFacts &facts = Facts;
    // When the facts are empty (an unreadable image, or the sidecar path that passes none), every
    // key counts as missing.
    const auto missing = [&facts](const char *Key) { return !facts.ExifKeys.contains(QLatin1String(Key)); };
    const QString version = AtLeast(facts.ExifVersion, exifVersion);
    // The version is written only when the result differs from the file's. A file at "0221" gets
    // "0230"; a file at "0232" is left as it is.
    if (version != facts.ExifVersion)
        Set(QStringLiteral("Exif.Photo.ExifVersion"), undefined, VersionBytes(version));
    if (missing("Exif.Photo.FlashpixVersion"))
        Set(QStringLiteral("Exif.Photo.FlashpixVersion"), undefined, VersionBytes(QStringLiteral("0100")));
    if (missing("Exif.Photo.ColorSpace"))
        Set(QStringLiteral("Exif.Photo.ColorSpace"), shortType, QStringLiteral("1"));
    // The dimension tags need the pixel size, so they are only added when the image was read as a
    // JPEG with a non-empty size.
    if (facts.Jpeg && facts.PixelSize.isValid() && !facts.PixelSize.isEmpty()) { // TIFF has its own
        if (missing("Exif.Photo.PixelXDimension"))
            Set(QStringLiteral("Exif.Photo.PixelXDimension"), TScanValueType::Long,
                          QString::number(facts.PixelSize.width()));
        if (missing("Exif.Photo.PixelYDimension"))
            Set(QStringLiteral("Exif.Photo.PixelYDimension"), TScanValueType::Long,
                          QString::number(facts.PixelSize.height()));
    }
    // libexiv2 counts a TIFF's resolution among the tags that describe its
    // picture and never adds them there: a JPEG gets them.
    if (facts.Jpeg) {
        if (missing("Exif.Image.XResolution"))
            Set(QStringLiteral("Exif.Image.XResolution"), rational, QStringLiteral("72/1"));
        if (missing("Exif.Image.YResolution"))
            Set(QStringLiteral("Exif.Image.YResolution"), rational, QStringLiteral("72/1"));
        if (missing("Exif.Image.ResolutionUnit"))
            Set(QStringLiteral("Exif.Image.ResolutionUnit"), shortType, QStringLiteral("2")); // inch
    }
    if (facts.Jpeg) {
        if (missing("Exif.Photo.ComponentsConfiguration"))
            Set(QStringLiteral("Exif.Photo.ComponentsConfiguration"), undefined, QStringLiteral("1 2 3 0"));
        if (missing("Exif.Image.YCbCrPositioning"))
            Set(QStringLiteral("Exif.Image.YCbCrPositioning"), shortType, QStringLiteral("1"));
    }

    // IPTC text is read as Latin-1 unless the envelope declares UTF-8 (ESC % G).
    if (FModel.Writes(QStringLiteral("Iptc."))) {
        // Once UTF-8 is declared, every IPTC text of the file is read as
        // UTF-8: other programs' Latin-1 texts are rewritten to read the same.
        if (!Source.IptcDeclaredUtf8) {
            // Keys the model already sets keep their new values. Every other Latin-1 dataset is
            // set again with its decoded texts, so that after the UTF-8 declaration readers see
            // the same words as before.
            for (const TIptcTexts &texts : Source.Latin1Iptc)
                if (!FModel.Find(texts.Key))
                    FModel.SetList(texts.Key, TScanValueType::IptcString, texts.Values);
        }
        // The charset is set even when the file already declares UTF-8, so it holds every time the
        // model writes IPTC.
        Set(QStringLiteral("Iptc.Envelope.CharacterSet"), TScanValueType::IptcString, QStringLiteral("\x1b%G"));
    }
    return FModel;
}

bool TEXIFEmbedder::Fail(const QString &Message)
{
    // Returning false lets callers write return Fail(...) in one statement.
    FLastErrorMessage = Message;
    return false;
}

bool TEXIFEmbedder::EmbedData(const TEmbedSource &Source, const QString &Filename)
{
    // The message is cleared first, so an error from the previous image does not linger after a
    // success.
    FLastErrorMessage.clear();
    TScanFacts facts;
    QString error;
    if (!FWriter->Prepare(TScanWriteKind::Scan, Filename, facts, error))
        return Fail(error);
    // The image's own keywords are merged before Compose adds the frame's. They go into the same
    // list, which lasts until ClearKeywords.
    AddKeywords(facts.Keywords.XPKeywords);
    AddKeywords(facts.Keywords.IptcKeywords);
    // Source is const, so a copy carries the IPTC facts read from the image into Compose.
    TEmbedSource source = Source;
    source.Latin1Iptc = facts.Keywords.Latin1Iptc;
    source.IptcDeclaredUtf8 = facts.Keywords.IptcDeclaredUtf8;
    // facts.Exif lets Compose add only the required tags this image lacks.
    if (!FWriter->Write(Compose(source, facts.Exif), error))
        return Fail(error);
    return true;
}

TScanMetadata TEXIFEmbedder::SidecarMetadata(const TScanMetadata &Scan)
{
    TScanMetadata sidecar;
    // The namespaces are copied first so that prefixed XMP tags, such as the film properties,
    // still resolve in the sidecar.
    for (const auto &[prefix, uri] : Scan.Namespaces())
        sidecar.RegisterNamespace(prefix, uri);
    for (const TScanTag &tag : Scan.Tags()) {
        // XMP entries are kept with whatever action they carry, removals included.
        if (tag.Key.startsWith(QLatin1String("Xmp."))) {
            sidecar.Append(tag);
            continue;
        }
        // Among non-XMP tags only values being set are mirrored, and only the first value of each.
        // Removals of EXIF or IPTC tags have no effect on the sidecar.
        if (tag.Action != TScanTag::TAction::Set)
            continue;
        for (const auto &[from, to] : kSidecarMirrors)
            if (tag.Key == QLatin1String(from))
                sidecar.Set(QLatin1String(to), TScanValueType::XmpText, tag.Values.value(0));
    }
    return sidecar;
}

bool TEXIFEmbedder::EmbedSidecar(const TEmbedSource &Source, const QString &RawFilename,
                                 const QString &SidecarFilename)
{
    FLastErrorMessage.clear();
    // The raw file's presence is checked before the sidecar is prepared, so no sidecar is created
    // for a raw file that is missing.
    if (!QFileInfo(RawFilename).isFile())
        return Fail(QStringLiteral("The image file %1 is missing.").arg(QFileInfo(RawFilename).fileName()));
    TScanFacts facts;
    QString error;
    if (!FWriter->Prepare(TScanWriteKind::Sidecar, SidecarFilename, facts, error))
        return Fail(error);
    // Only the IPTC keywords are merged here. XPKeywords lives in EXIF, which a sidecar does not
    // hold.
    AddKeywords(facts.Keywords.IptcKeywords);
    // The raw file's EXIF is the digital camera's, and stays.
    if (!FWriter->Write(SidecarMetadata(Compose(Source)), error))
        return Fail(error);
    return true;
}

} // namespace halvex
