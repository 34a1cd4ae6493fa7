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

#include <algorithm>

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

// Little-endian TIFF pieces for WriteRawWithPreviews.
struct TTiffField {
    quint16 Tag;
    quint16 Type; // 2 ASCII, 3 SHORT, 4 LONG
    quint32 Count;
    quint32 Value; // the value itself when it fits, else the offset of the values
};

inline void AppendLE(QByteArray &File, quint32 Value, int Bytes)
{
    for (int i = 0; i < Bytes; ++i)
        File.append(char((Value >> (8 * i)) & 0xFF));
}

// Appends an IFD (fields sorted by tag, no next IFD); returns its offset.
inline quint32 AppendIfd(QByteArray &File, QList<TTiffField> Fields)
{
    if (File.size() % 2)
        File.append('\0');
    std::sort(Fields.begin(), Fields.end(), [](const TTiffField &a, const TTiffField &b) { return a.Tag < b.Tag; });
    const quint32 offset = quint32(File.size());
    AppendLE(File, quint32(Fields.size()), 2);
    for (const TTiffField &field : Fields) {
        AppendLE(File, field.Tag, 2);
        AppendLE(File, field.Type, 2);
        AppendLE(File, field.Count, 4);
        AppendLE(File, field.Value, 4);
    }
    AppendLE(File, 0, 4);
    return offset;
}

// Appends bytes; returns their offset.
inline quint32 AppendBlob(QByteArray &File, const QByteArray &Bytes)
{
    if (File.size() % 2)
        File.append('\0');
    const quint32 offset = quint32(File.size());
    File.append(Bytes);
    return offset;
}

// A raw file as a camera makes it, as far as libexiv2 sees one: a TIFF
// whose first image is a tiny grey picture marked as reduced-resolution,
// with the digital camera's names and one JPEG preview (its size and bytes)
// per sub-IFD, as in a NEF. AsStrips: each preview is one strip of JPEG data
// (compression 7) with its size and the DNG version, as a DNG stores it,
// rather than a JPEG pointed at from the IFD.
inline bool WriteRawWithJpegs(const QString &path, const QList<QPair<QSize, QByteArray>> &previews,
                              int orientation = 0, bool AsStrips = false)
{
    QByteArray file("II*\0\0\0\0\0", 8);
    const quint32 strip = AppendBlob(file, QByteArray(12, char(0x80)));
    const quint32 make = AppendBlob(file, QByteArray("NIKON CORPORATION", 18));
    const quint32 model = AppendBlob(file, QByteArray("NIKON Z 7", 10));
    QList<quint32> subIfds;
    for (const auto &[size, jpeg] : previews) {
        const quint32 at = AppendBlob(file, jpeg);
        if (AsStrips)
            subIfds << AppendIfd(file, {{0x00FE, 4, 1, 1}, {0x0100, 4, 1, quint32(size.width())},
                                        {0x0101, 4, 1, quint32(size.height())}, {0x0103, 3, 1, 7},
                                        {0x0106, 3, 1, 6}, {0x0111, 4, 1, at}, {0x0115, 3, 1, 3},
                                        {0x0116, 4, 1, quint32(size.height())}, {0x0117, 4, 1, quint32(jpeg.size())}});
        else
            subIfds << AppendIfd(file, {{0x00FE, 4, 1, 1}, {0x0103, 3, 1, 6}, {0x0201, 4, 1, at},
                                        {0x0202, 4, 1, quint32(jpeg.size())}});
    }
    QList<TTiffField> ifd0 = {{0x00FE, 4, 1, 1},      {0x0100, 3, 1, 4},      {0x0101, 3, 1, 3},
                              {0x0102, 3, 1, 8},      {0x0103, 3, 1, 1},      {0x0106, 3, 1, 1},
                              {0x010F, 2, 18, make},  {0x0110, 2, 10, model}, {0x0111, 4, 1, strip},
                              {0x0115, 3, 1, 1},      {0x0116, 3, 1, 3},      {0x0117, 4, 1, 12}};
    if (orientation > 0)
        ifd0.append({0x0112, 3, 1, quint32(orientation)});
    if (AsStrips)
        ifd0.append({0xC612, 1, 4, 0x00000401}); // DNGVersion 1.4.0.0
    if (subIfds.size() == 1) {
        ifd0.append({0x014A, 4, 1, subIfds.first()});
    } else if (subIfds.size() > 1) {
        QByteArray offsets;
        for (quint32 offset : subIfds)
            AppendLE(offsets, offset, 4);
        ifd0.append({0x014A, 4, quint32(subIfds.size()), AppendBlob(file, offsets)});
    }
    const quint32 first = AppendIfd(file, ifd0);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = char((first >> (8 * i)) & 0xFF);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size();
}

inline QByteArray JpegBytes(const QImage &Picture, int Quality = 90)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    Picture.save(&buffer, "JPG", Quality);
    return jpeg;
}

// The same with pictures made here: the largest preview is a marked picture
// with a red top-left corner; the others are plain yellow.
inline bool WriteRawWithPreviews(const QString &path, const QList<QSize> &previewSizes, int orientation = 0,
                                 bool AsStrips = false)
{
    QSize largest;
    for (const QSize &size : previewSizes)
        if (size.width() * size.height() > largest.width() * largest.height())
            largest = size;
    QList<QPair<QSize, QByteArray>> previews;
    for (const QSize &size : previewSizes) {
        QImage picture = size == largest ? MarkedImage(size) : QImage(size, QImage::Format_RGB32);
        if (size != largest)
            picture.fill(Qt::yellow);
        previews.append({size, JpegBytes(picture)});
    }
    return WriteRawWithJpegs(path, previews, orientation, AsStrips);
}

// The same with one preview of the given size (when it is empty, only the
// tiny first image, which libexiv2 lists as a preview too).
inline bool WriteRawWithPreview(const QString &path, const QSize &previewSize, int orientation = 0)
{
    return WriteRawWithPreviews(path, previewSize.isEmpty() ? QList<QSize>() : QList<QSize>{previewSize}, orientation);
}

// A camera's DNG: its JPEG preview of the given size stored as image strips.
inline bool WriteDngWithPreview(const QString &path, const QSize &previewSize)
{
    return WriteRawWithPreviews(path, {previewSize}, 0, true);
}

// Colour at a relative position (0..1) of an image.
inline QColor ColourAt(const QImage &image, double x, double y)
{
    return image.pixelColor(qMin(image.width() - 1, int(x * image.width())),
                            qMin(image.height() - 1, int(y * image.height())));
}

inline bool IsReddish(const QColor &c) { return c.red() > 160 && c.blue() < 100; }

} // namespace imagefixtures
