#include "images/embedded_preview.h"

#include "images/exif_metadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace halvex {

namespace {

// libexiv2 hands a preview stored as image strips (a DNG's JPEG preview) as
// a small TIFF wrapped around them; decoded as a TIFF, the JPEG inside is
// expanded at full size. A single strip of JPEG data is taken out, so the
// decoder can scale it while decoding. Anything else stays as it is.
QByteArray UnwrappedJpeg(const Exiv2::PreviewImage &Preview)
{
    const QByteArray whole(reinterpret_cast<const char *>(Preview.pData()), qsizetype(Preview.size()));
    if (Preview.mimeType() != "image/tiff")
        return whole;
    Exiv2::Image::AutoPtr tiff = Exiv2::ImageFactory::open(Preview.pData(), long(Preview.size()));
    tiff->readMetadata();
    const Exiv2::ExifData &exif = tiff->exifData();
    const auto value = [&exif](const char *Key) { return exif.findKey(Exiv2::ExifKey(Key)); };
    const auto compression = value("Exif.Image.Compression");
    const auto offsets = value("Exif.Image.StripOffsets");
    const auto counts = value("Exif.Image.StripByteCounts");
    if (compression == exif.end() || offsets == exif.end() || counts == exif.end())
        return whole;
    const long kind = compression->toLong();
    if ((kind != 6 && kind != 7) || offsets->count() != 1 || counts->count() != 1)
        return whole;
    const long offset = offsets->toLong();
    const long count = counts->toLong();
    if (offset < 0 || count <= 0 || offset > whole.size() - count)
        return whole;
    const QByteArray jpeg = whole.mid(offset, count);
    return jpeg.startsWith("\xFF\xD8") ? jpeg : whole;
}

} // namespace

QByteArray ReadLargestPreview(const QString &ImageFilename, QString &Error)
{
    Error.clear();
    try {
        InitExiv2();
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(ImageFilename).toStdString());
        image->readMetadata();
        const Exiv2::PreviewManager previews(*image);
        const Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
        const Exiv2::PreviewProperties *largest = nullptr;
        for (const Exiv2::PreviewProperties &properties : list) {
            const auto pixels = [](const Exiv2::PreviewProperties &p) { return quint64(p.width_) * p.height_; };
            if (!largest || pixels(properties) > pixels(*largest)
                || (pixels(properties) == pixels(*largest) && properties.size_ > largest->size_))
                largest = &properties;
        }
        if (!largest)
            return {};
        return UnwrappedJpeg(previews.getPreviewImage(*largest));
    } catch (const Exiv2::AnyError &error) {
        Error = QString::fromLocal8Bit(error.what());
        return {};
    }
}

} // namespace halvex
