// The one place that speaks libexiv2 for reading: orientation and embedded
// thumbnails. Its errors stop here and come out as Qt values or EExifMetadata.
#include "images/exif_metadata.h"

#include "images/image_roll_files.h"

#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QTemporaryFile>

#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <mutex>

namespace halvex {

namespace {

// The XMP toolkit calls it around namespace registrations, which the
// embedder makes while other threads read images.
void LockXmpToolkit(void *Mutex, bool Lock)
{
    // Mutex is the pointer InitExiv2 registered, so the cast back to a recursive mutex matches it.
    if (Lock)
        static_cast<std::recursive_mutex *>(Mutex)->lock();
    else
        static_cast<std::recursive_mutex *>(Mutex)->unlock();
}

} // namespace

void InitExiv2()
{
    // call_once runs the setup exactly once, even when several threads open their first image at
    // the same moment. Later calls return at once.
    static std::once_flag once;
    std::call_once(once, [] {
        // The mutex is static so it outlives every toolkit call. It is recursive so a thread that
        // already holds it can take it again.
        static std::recursive_mutex xmpToolkit;
        Exiv2::XmpParser::initialize(LockXmpToolkit, &xmpToolkit);
        // Logging is muted so libexiv2 prints nothing; failures still reach callers as exceptions.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

namespace {

Exiv2::Image::AutoPtr OpenImage(const QString &ImageFilename)
{
    InitExiv2();
    // encodeName gives the file system's byte form of the name. Opening throws for a file libexiv2
    // cannot open or recognise, and readMetadata throws on damaged metadata, so every caller keeps
    // both inside a try.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(ImageFilename).toStdString());
    image->readMetadata();
    return image;
}

// An image's bytes in memory; libexiv2 reads them where they are.
Exiv2::Image::AutoPtr OpenImage(const QByteArray &Bytes)
{
    InitExiv2();
    // Bytes must stay alive as long as the image is used. Each caller holds them for the whole try
    // block.
    Exiv2::Image::AutoPtr image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(Bytes.constData()), long(Bytes.size()));
    image->readMetadata();
    return image;
}

int OrientationOf(const Exiv2::ExifData &exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // 0 means "no orientation". A value outside 1 to 8, such as 9, also gives 0.
    if (it == exif.end() || it->count() == 0)
        return 0;
    const long value = it->toLong();
    return value >= 1 && value <= 8 ? int(value) : 0;
}

bool IsUtf8(const std::string &Raw)
{
    // Empty input decodes without error, so it counts as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(QByteArrayView(Raw.data(), qsizetype(Raw.size())));
    return !utf8.hasError();
}

// IPTC text: UTF-8 when it is valid UTF-8 (files we wrote declare it so),
// otherwise Latin-1, the IPTC default.
QString IptcText(const Exiv2::Value &value)
{
    // Example: the bytes "caf" followed by 0xE9 are not valid UTF-8, so they read as Latin-1
    // "café". The valid UTF-8 form of "café" reads the same.
    const std::string raw = value.toString();
    const QByteArray bytes(raw.data(), qsizetype(raw.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

template <typename TSource>
TExifFacts ReadFacts(const TSource &Source)
{
    // Any exception leaves default facts: Jpeg and Tiff are false and there are no keys. Compose
    // then treats every required tag as missing and adds none of the JPEG-only ones.
    TExifFacts facts;
    try {
        Exiv2::Image::AutoPtr image = OpenImage(Source);
        facts.Jpeg = image->imageType() == Exiv2::ImageType::jpeg;
        facts.Tiff = image->imageType() == Exiv2::ImageType::tiff;
        facts.PixelSize = QSize(image->pixelWidth(), image->pixelHeight());
        for (const auto &datum : image->exifData()) {
            const QString key = QString::fromStdString(datum.key());
            facts.ExifKeys.insert(key);
            if (key == QLatin1String("Exif.Photo.ExifVersion")) {
                // ExifVersion is four Undefined bytes holding digits, copied raw, for example
                // "0230".
                Exiv2::DataBuf buffer(long(datum.size()));
                datum.copy(buffer.pData_, Exiv2::littleEndian);
                facts.ExifVersion = QString::fromLatin1(reinterpret_cast<const char *>(buffer.pData_), buffer.size_);
            }
        }
    } catch (const std::exception &) {
        return {};
    }
    return facts;
}

TExifFacts ReadExifFacts(const QString &ImageFilename)
{
    return ReadFacts(ImageFilename);
}

TExifFacts ReadExifFacts(const QByteArray &ImageBytes)
{
    return ReadFacts(ImageBytes);
}

template <typename TSource>
TImageKeywords ReadKeywords(const TSource &Source)
{
    TImageKeywords keywords;
    try {
        Exiv2::Image::AutoPtr image = OpenImage(Source);
        const Exiv2::ExifData &exif = image->exifData();
        const auto xp = exif.findKey(Exiv2::ExifKey("Exif.Image.XPKeywords"));
        if (xp != exif.end() && xp->size() > 0) {
            // UCS-2 little-endian, usually ended by a NUL character.
            Exiv2::DataBuf buffer(long(xp->size()));
            xp->copy(buffer.pData_, Exiv2::littleEndian);
            // The byte size is halved to count UTF-16 units, so an odd trailing byte is dropped.
            QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.pData_), buffer.size_ / 2);
            while (text.endsWith(QChar(0)))
                text.chop(1);
            keywords.XPKeywords = text;
        }
        const Exiv2::IptcData &iptc = image->iptcData();
        QStringList latin1Keys;
        for (const auto &datum : iptc) {
            // Record 2 dataset 25 is IPTC Keywords, and record 1 dataset 90 is the coded character
            // set, compared with ESC % G. Any other string dataset whose text is not valid UTF-8
            // marks its key.
            if (datum.record() == 2 && datum.tag() == 25)
                keywords.IptcKeywords << IptcText(datum.value());
            else if (datum.record() == 1 && datum.tag() == 90)
                keywords.IptcDeclaredUtf8 = datum.toString() == "\x1b%G";
            else if (datum.typeId() == Exiv2::string && !IsUtf8(datum.toString()))
                latin1Keys << QString::fromStdString(datum.key());
        }
        // A dataset is rewritten whole, all its repetitions in their order.
        for (const auto &datum : iptc) {
            // A second pass is needed because the first only learns which keys hold Latin-1. This
            // pass gathers every repetition of those keys, valid UTF-8 ones too, in file order.
            const QString key = QString::fromStdString(datum.key());
            if (!latin1Keys.contains(key))
                continue;
            auto group = std::find_if(keywords.Latin1Iptc.begin(), keywords.Latin1Iptc.end(),
                                      [&key](const TIptcTexts &texts) { return texts.Key == key; });
            // The first repetition of a key creates its group at the end, so the groups follow the
            // order in which keys first appear.
            if (group == keywords.Latin1Iptc.end())
                group = keywords.Latin1Iptc.insert(keywords.Latin1Iptc.end(), {key, {}});
            group->Values << IptcText(datum.value());
        }
    } catch (const Exiv2::AnyError &) {
        // Keywords already in a file are a courtesy: an unreadable file has none.
        return {};
    }
    return keywords;
}

TImageKeywords ReadImageKeywords(const QString &ImageFilename)
{
    return ReadKeywords(ImageFilename);
}

TImageKeywords ReadImageKeywords(const QByteArray &ImageBytes)
{
    return ReadKeywords(ImageBytes);
}

TExifSummary ReadExifSummary(const QString &ImageFilename)
{
    TExifSummary summary;
    try {
        Exiv2::Image::AutoPtr image = OpenImage(ImageFilename);
        Exiv2::ExifData &exif = image->exifData();
        // Empty EXIF returns orientation 0 and no thumbnail without looking any further.
        if (exif.empty())
            return summary;
        summary.Orientation = OrientationOf(exif);
        Exiv2::ExifThumbC thumb(exif);
        // copy returns an empty buffer when there is no thumbnail, which leaves EmbeddedThumbnail
        // empty.
        const Exiv2::DataBuf data = thumb.copy();
        if (data.size_ > 0)
            summary.EmbeddedThumbnail = QByteArray(reinterpret_cast<const char *>(data.pData_), int(data.size_));
    } catch (const Exiv2::AnyError &) {
        // Not an image exiv2 reads: the caller decodes it without EXIF help.
        return {};
    }
    return summary;
}

int ReadExifOrientation(const QString &ImageFilename)
{
    try {
        return OrientationOf(OpenImage(ImageFilename)->exifData());
    } catch (const Exiv2::AnyError &) {
        return 0;
    }
}

void WriteExifOrientation(const QString &ImageFilename, int Orientation)
{
    // Only the eight EXIF orientation values are accepted; anything else throws before the file is
    // touched.
    if (Orientation < 1 || Orientation > 8)
        throw EExifMetadata(QStringLiteral("Invalid image orientation %1.").arg(Orientation));
    // A raw file is never written; its editor keeps its own orientation.
    if (IsRawFileName(ImageFilename))
        throw EExifMetadata(
            QStringLiteral("\"%1\" is a raw file, which Halvex does not change: turn it in your raw editor.")
                .arg(QFileInfo(ImageFilename).fileName()));
    // The change is written into a copy beside the image, which then replaces
    // it in one rename: a failure at any point leaves the original as it was.
    const QFileInfo info(ImageFilename);
    if (!info.isFile() || !info.isWritable())
        throw EExifMetadata(QStringLiteral("Cannot write the orientation of \"%1\": the file is missing or read-only.")
                                .arg(ImageFilename));
    QString workCopy;
    {
        // QTemporaryFile reserves a unique name in the image's own directory, so the final rename
        // stays on one file system. Leaving the block closes the reservation and deletes it.
        QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.halvex-XXXXXX.") + info.suffix());
        if (!reserve.open())
            throw EExifMetadata(QStringLiteral("Cannot write the orientation of \"%1\": %2")
                                    .arg(ImageFilename, reserve.errorString()));
        workCopy = reserve.fileName();
    }
    // The name is removed again because QFile::copy refuses to overwrite a file that already
    // exists.
    QFile::remove(workCopy);
    if (!QFile::copy(ImageFilename, workCopy))
        throw EExifMetadata(QStringLiteral("Cannot write the orientation of \"%1\": the file cannot be copied.")
                                .arg(ImageFilename));
    try {
        Exiv2::Image::AutoPtr image = OpenImage(workCopy);
        // The value is stored as an unsigned short, the tag's type.
        image->exifData()["Exif.Image.Orientation"] = uint16_t(Orientation);
        image->writeMetadata();
    } catch (const Exiv2::AnyError &error) {
        QFile::remove(workCopy);
        throw EExifMetadata(QStringLiteral("Cannot write the orientation of \"%1\": %2")
                                .arg(ImageFilename, QString::fromLocal8Bit(error.what())));
    }
    std::error_code renameError;
    // UTF-16 paths keep non-ASCII file names intact through std::filesystem.
    std::filesystem::rename(std::filesystem::path(workCopy.toStdU16String()),
                            std::filesystem::path(ImageFilename.toStdU16String()), renameError);
    if (renameError) {
        // The work copy is deleted on every failure path, so only the untouched original remains.
        QFile::remove(workCopy);
        throw EExifMetadata(QStringLiteral("Cannot write the orientation of \"%1\": %2")
                                .arg(ImageFilename, QString::fromStdString(renameError.message())));
    }
}

} // namespace halvex
