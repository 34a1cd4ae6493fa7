/*
 * Hands a decoded TCameraImage from one process to another through a file. WriteDecodedScan puts a
 * QDataStream header (magic, version, size, camera, exposure, nine matrix values) before the raw
 * pixel memory. ReadDecodedScan reads the same fields in the same order, checks them, then reads
 * the pixels. Any change to the layout must therefore change both functions and kVersion together.
 */
#include "images/negatives/decoded_scan_file.h"

#include <QDataStream>
#include <QFile>

namespace halvex::negatives {

namespace {

constexpr quint32 kMagic = 0x48565244; // "HVRD"
constexpr quint32 kVersion = 1;

} // namespace

void WriteDecodedScan(const TCameraImage &Image, const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ENegativeDecode(QStringLiteral("The decoded scan cannot be handed over: %1").arg(file.errorString()));
    QDataStream out(&file);
    // This field order is the file format; ReadDecodedScan reads exactly this sequence.
    out << kMagic << kVersion << qint32(Image.Width) << qint32(Image.Height) << Image.CameraMake << Image.CameraModel
        << Image.ScanExposure;
    for (double v : Image.CameraToSrgb)
        out << v;
    // The pixels go as raw bytes straight through the QFile, not through the stream, and
    // ReadDecodedScan reads them back the same way.
    const qint64 bytes = qint64(Image.Pixels.size() * sizeof(uint16_t));
    if (out.status() != QDataStream::Ok ||
        file.write(reinterpret_cast<const char *>(Image.Pixels.data()), bytes) != bytes || !file.flush())
        throw ENegativeDecode(QStringLiteral("The decoded scan cannot be handed over: %1").arg(file.errorString()));
}

TCameraImage ReadDecodedScan(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw ENegativeDecode(QStringLiteral("The raw decoder left no picture."));
    QDataStream in(&file);
    quint32 magic = 0, version = 0;
    qint32 width = 0, height = 0;
    TCameraImage image;
    in >> magic >> version >> width >> height >> image.CameraMake >> image.CameraModel >> image.ScanExposure;
    for (double &v : image.CameraToSrgb)
        in >> v;
    // The pixel count is multiplied in 64 bits, so a damaged header cannot overflow it; more than
    // 2^31 pixels counts as damage.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || width <= 0 || height <= 0 ||
        qint64(width) * height > (qint64(1) << 31))
        throw ENegativeDecode(QStringLiteral("The raw decoder left a damaged picture."));
    image.Width = width;
    image.Height = height;
    // Three 16-bit samples per pixel; the buffer is sized only after the header checks above.
    image.Pixels.resize(size_t(width) * height * 3);
    const qint64 bytes = qint64(image.Pixels.size() * sizeof(uint16_t));
    if (file.read(reinterpret_cast<char *>(image.Pixels.data()), bytes) != bytes)
        throw ENegativeDecode(QStringLiteral("The raw decoder left a damaged picture."));
    return image;
}

} // namespace halvex::negatives
