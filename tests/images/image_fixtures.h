#pragma once

// Small scans made by the tests: a picture with a red top-left corner (so a
// turn shows), EXIF orientation and embedded thumbnails written with libexiv2.

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>

#include <exiv2/exiv2.hpp>

namespace imagefixtures {

inline QImage MarkedImage(const QSize &size, const QColor &corner = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, (size.width() + 1) / 2, (size.height() + 1) / 2, corner);
    return image;
}

// Writes a marked picture of the given size; format from the extension.
inline bool WriteImage(const QString &path, const QSize &size, const QColor &corner = Qt::red)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return MarkedImage(size, corner).save(path, nullptr, 90);
}

inline void SetOrientation(const QString &path, int orientation)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    image->writeMetadata();
}

// The orientation as libexiv2 reads it; 0 when missing.
inline int Orientation(const QString &path)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    return it == image->exifData().end() ? 0 : int(it->toLong());
}

inline void SetEmbeddedThumbnail(const QString &path, const QImage &thumbnail)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        thumbnail.save(&buffer, "JPG", 90);
    }
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.Make"] = "Halvex test"; // a thumbnail needs an IFD0 to hang from
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                           long(jpeg.size()));
    image->writeMetadata();
}

// A DNG as a converter makes it from a scan: a TIFF with the DNG tags.
inline bool WriteDng(const QString &path, const QSize &size, const QColor &corner = Qt::red)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!MarkedImage(size, corner).save(path, "TIFF"))
        return false;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    Exiv2::DataValue version(Exiv2::unsignedByte);
    version.read("1 4 0 0");
    exif.add(Exiv2::ExifKey("Exif.Image.DNGVersion"), &version);
    exif.add(Exiv2::ExifKey("Exif.Image.DNGBackwardVersion"), &version);
    exif["Exif.Image.UniqueCameraModel"] = "Halvex Test Scanner";
    image->writeMetadata();
    return true;
}

// A raw file as far as libexiv2 sees one: a TIFF-structured file whose
// first image is a tiny green picture marked as reduced-resolution, with the
// digital camera's names and, unless previewSize is empty, a JPEG preview
// of that size with a red top-left corner.
inline bool WriteRawWithPreview(const QString &path, const QSize &previewSize, int orientation = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage tiny(16, 12, QImage::Format_RGB32);
    tiny.fill(Qt::green);
    if (!tiny.save(path, "TIFF"))
        return false;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.NewSubfileType"] = uint32_t(1);
    exif["Exif.Image.Make"] = "NIKON CORPORATION";
    exif["Exif.Image.Model"] = "NIKON Z 7";
    if (orientation > 0)
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
    if (!previewSize.isEmpty()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        MarkedImage(previewSize).save(&buffer, "JPG", 90);
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                               long(jpeg.size()));
    }
    image->writeMetadata();
    return true;
}

// Colour at a relative position (0..1) of an image.
inline QColor ColourAt(const QImage &image, double x, double y)
{
    return image.pixelColor(qMin(image.width() - 1, int(x * image.width())),
                            qMin(image.height() - 1, int(y * image.height())));
}

inline bool IsReddish(const QColor &c) { return c.red() > 160 && c.blue() < 100; }

} // namespace imagefixtures
