/*
 * Checks a metadata writer's output against the file it came from. CheckWrittenScan opens both
 * files with libexiv2, compares their pixel sizes, then checks each expected tag through CheckTag.
 * Last, it picks a picture check by the written file's type: for a JPEG, CheckJpegData finds the
 * first scan in each file with JpegScanOffset and compares everything from there to the end; for a
 * TIFF, CheckTiffData checks that each strip and tile ends inside the file. The first problem
 * found is returned as the message.
 */
#include "images/written_scan_check.h"

#include "images/exif_metadata.h"

#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <cstring>

namespace halvex {

namespace {

std::string Utf8(const QString &Text)
{
    return Text.toUtf8().toStdString();
}

// Values of these types are only checked for presence, never compared as text; the match ignores
// case, so "short" counts too.
bool IsNumericType(const QString &Type)
{
    static const QStringList kNumeric = {QStringLiteral("Byte"), QStringLiteral("Short"), QStringLiteral("Long"),
                                        QStringLiteral("Rational"), QStringLiteral("SRational"),
                                        QStringLiteral("SShort"), QStringLiteral("SLong")};
    return kNumeric.contains(Type, Qt::CaseInsensitive);
}

// Empty when the tag reads as expected.
QString CheckTag(Exiv2::Image &Image, const TExpectedTag &Tag)
{
    const std::string key = Utf8(Tag.Key);
    const std::string value = Utf8(Tag.Value);
    const QString missing = QStringLiteral("%1 was not written").arg(Tag.Key);
    if (Tag.Key.startsWith(QLatin1String("Exif."))) {
        const auto it = Image.exifData().findKey(Exiv2::ExifKey(key));
        if (it == Image.exifData().end())
            return missing;
        if (!IsNumericType(Tag.Type) && it->toString() != value)
            return missing;
        return {};
    }
    if (Tag.Key.startsWith(QLatin1String("Iptc."))) {
        // IPTC datasets may repeat, so every entry is scanned for one with this key and, unless
        // numeric, this value; the first match passes.
        const Exiv2::IptcKey iptcKey(key);
        for (const auto &datum : Image.iptcData())
            if (datum.key() == iptcKey.key() && (IsNumericType(Tag.Type) || datum.toString() == value))
                return {};
        return missing;
    }
    if (Tag.Key.startsWith(QLatin1String("Xmp."))) {
        const auto it = Image.xmpData().findKey(Exiv2::XmpKey(key));
        if (it == Image.xmpData().end())
            return missing;
        // A language alternative is judged by its x-default entry alone; a missing default fails
        // even when other languages hold the value.
        if (const auto *langAlt = dynamic_cast<const Exiv2::LangAltValue *>(&it->value())) {
            const auto text = langAlt->value_.find("x-default");
            return text != langAlt->value_.end() && text->second == value ? QString() : missing;
        }
        // For arrays, one element equal to Value is enough; the array may hold others.
        if (dynamic_cast<const Exiv2::XmpArrayValue *>(&it->value())) {
            for (long i = 0; i < it->count(); ++i)
                if (it->toString(i) == value)
                    return {};
            return missing;
        }
        return it->toString() == value || IsNumericType(Tag.Type) ? QString() : missing;
    }
    // Keys of any other family pass unchecked.
    return {};
}

// Offset of a JPEG's first scan (its compressed data), -1 when there is none.
qint64 JpegScanOffset(const uchar *Data, qint64 Size)
{
    // A JPEG must start with the FF D8 start-of-image marker; anything else has no scan to find.
    if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8)
        return -1;
    qint64 at = 2;
    while (at + 4 <= Size) {
        if (Data[at] != 0xFF)
            return -1;
        const uchar marker = Data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA)
            return at;
        // Standalone markers carry no length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker: a segment FF E0 00 10
        // at offset 2 puts the next marker at 2 + 2 + 16 = 20.
        const qint64 length = (qint64(Data[at + 2]) << 8) | Data[at + 3];
        // A length below 2 cannot even cover itself, so the stream is treated as having no scan.
        if (length < 2)
            return -1;
        at += 2 + length;
    }
    return -1;
}

// The compressed picture of a JPEG (from its first scan to the end of the
// file) is copied unchanged by a metadata writer.
QString CheckJpegData(const QString &Original, const QString &Written)
{
    QFile a(Original);
    QFile b(Written);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return QStringLiteral("the files cannot be read");
    const uchar *da = a.map(0, a.size());
    const uchar *db = b.map(0, b.size());
    if (!da || !db)
        return QStringLiteral("the files cannot be read");
    const qint64 sa = JpegScanOffset(da, a.size());
    // An original whose scan cannot be found gives nothing to compare, so the copy passes this
    // check.
    if (sa < 0)
        return {}; // nothing to compare against
    const qint64 sb = JpegScanOffset(db, b.size());
    if (sb < 0)
        return QStringLiteral("the picture data is missing");
    // The tail lengths are compared first, so memcmp only runs when both mapped ranges hold the
    // same number of bytes.
    if (a.size() - sa != b.size() - sb || std::memcmp(da + sa, db + sb, size_t(a.size() - sa)) != 0)
        return QStringLiteral("the picture data differs from the original");
    return {};
}

// Every strip and tile a TIFF's directories name lies inside the file.
QString CheckTiffData(Exiv2::Image &Image, qint64 FileSize)
{
    const Exiv2::ExifData &exif = Image.exifData();
    for (const auto &datum : exif) {
        const std::string tag = datum.tagName();
        const bool strips = tag == "StripOffsets";
        if (!strips && tag != "TileOffsets")
            continue;
        // Byte counts are looked up in the offsets' own group, e.g. Exif.Image.StripOffsets pairs
        // with Exif.Image.StripByteCounts; a missing table or one of another length counts as
        // damage.
        const std::string countsKey =
            datum.familyName() + std::string(".") + datum.groupName() + (strips ? ".StripByteCounts" : ".TileByteCounts");
        const auto counts = exif.findKey(Exiv2::ExifKey(countsKey));
        if (counts == exif.end() || counts->count() != datum.count())
            return QStringLiteral("the picture data is damaged");
        for (long i = 0; i < datum.count(); ++i) {
            const qint64 end = qint64(datum.toLong(i)) + qint64(counts->toLong(i));
            if (end > FileSize)
                return QStringLiteral("the picture data runs past the end of the file");
        }
    }
    return {};
}

} // namespace

QString CheckWrittenScan(const QString &Original, const QString &Written, const QList<TExpectedTag> &Expected)
{
    try {
        InitExiv2();
        Exiv2::Image::AutoPtr original = Exiv2::ImageFactory::open(QFile::encodeName(Original).toStdString());
        original->readMetadata();
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(Written).toStdString());
        image->readMetadata();
        // The picture's size as its own header gives it (libexiv2 reads it
        // from the frame header of a JPEG and the image directory of a TIFF).
        if (image->pixelWidth() != original->pixelWidth() || image->pixelHeight() != original->pixelHeight())
            return QStringLiteral("the picture's size changed");
        for (const TExpectedTag &tag : Expected) {
            const QString error = CheckTag(*image, tag);
            if (!error.isEmpty())
                return error;
        }
        // The written file's type chooses the picture check; any other type passes once its tags
        // read correctly.
        if (image->imageType() == Exiv2::ImageType::jpeg)
            return CheckJpegData(Original, Written);
        if (image->imageType() == Exiv2::ImageType::tiff)
            return CheckTiffData(*image, QFileInfo(Written).size());
    } catch (const Exiv2::AnyError &error) {
        // A libexiv2 error, such as a file it cannot open or parse, is returned as its own text.
        return QString::fromLocal8Bit(error.what());
    }
    return {};
}

} // namespace halvex
