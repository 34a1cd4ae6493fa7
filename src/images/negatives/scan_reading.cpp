/*
 * Turns a scan file into a linear TCameraImage. TIFF paths, picked by suffix, go to
 * ReadTiffNegative; every other file goes through LibRaw. For those, the decoder is configured
 * before open_file, then open, unpack and dcraw_process run in that order. Each failing step
 * becomes an ENegativeDecode naming the file and LibRaw's message. The decoded pixels, the camera
 * name, the camera-to-sRGB matrix and an exposure figure from the capture settings fill the
 * returned image.
 */
#include "images/negatives/scan_reading.h"

#include "images/negatives/tiff_scan_reading.h"

#include <QFile>
#include <QFileInfo>

#include <libraw/libraw.h>

#include <cmath>
#include <memory>

namespace halvex::negatives {

namespace {

QString libRawText(int Code)
{
    return QString::fromUtf8(libraw_strerror(Code));
}

void configureLinearOutput(LibRaw &Raw, TDecodeSize Size)
{
    libraw_output_params_t &p = Raw.imgdata.params;
    p.output_color = 0;        // the camera's own RGB
    p.gamm[0] = p.gamm[1] = 1; // linear
    p.no_auto_bright = 1;
    p.output_bps = 16;
    for (float &m : p.user_mul)
        m = 1;
    p.use_camera_wb = 0;
    p.use_auto_wb = 0;
    p.user_qual = 3; // AHD
    // The default 0.75 scales each frame by its own maximum, so two frames
    // of one roll would no longer share a scale.
    p.adjust_maximum_thr = 0;
    p.half_size = Size == TDecodeSize::Half ? 1 : 0;
}

// Copies LibRaw's rgb_cam row by row, so m[r * 3 + c] holds row r, column c.
TMatrix3 cameraToSrgb(const LibRaw &Raw)
{
    TMatrix3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r * 3 + c] = Raw.imgdata.color.rgb_cam[r][c];
    return m;
}

QString cameraName(const LibRaw &Raw)
{
    // Make and model are joined by a space and trimmed, so the name is empty only when LibRaw
    // found neither; ReadNegativeScan uses that to tell an unknown file from an unknown camera.
    return QStringLiteral("%1 %2")
        .arg(QString::fromUtf8(Raw.imgdata.idata.make), QString::fromUtf8(Raw.imgdata.idata.model))
        .trimmed();
}

} // namespace

bool IsPlainTiff(const QString &Path)
{
    const QString suffix = QFileInfo(Path).suffix().toLower();
    // The suffix is compared in lower case, so "scan.TIF" counts too; the file's content is not
    // looked at.
    return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
}

TCameraImage ReadNegativeScan(const QString &Path, TDecodeSize Size)
{
    if (IsPlainTiff(Path))
        return ReadTiffNegative(Path, Size);

    const QString name = QFileInfo(Path).fileName();
    auto raw = std::make_unique<LibRaw>();
    configureLinearOutput(*raw, Size);
    int rc = raw->open_file(QFile::encodeName(Path).constData());
    if (rc == LIBRAW_FILE_UNSUPPORTED) {
        const QString camera = cameraName(*raw);
        throw ENegativeDecode(camera.isEmpty()
            ? QStringLiteral("%1 is not a raw file the raw decoder (LibRaw %2) can read.").arg(name, QString::fromUtf8(LibRaw::version()))
            : QStringLiteral("%1: the raw decoder (LibRaw %2) does not know the camera %3.")
                  .arg(name, QString::fromUtf8(LibRaw::version()), camera));
    }
    if (rc != LIBRAW_SUCCESS)
        throw ENegativeDecode(QStringLiteral("%1 could not be read: %2.").arg(name, libRawText(rc)));
    // The short-circuit leaves in rc the code of whichever step failed, so the message carries
    // that step's error.
    if ((rc = raw->unpack()) != LIBRAW_SUCCESS || (rc = raw->dcraw_process()) != LIBRAW_SUCCESS)
        throw ENegativeDecode(QStringLiteral("%1 could not be decoded: %2.").arg(name, libRawText(rc)));

    TCameraImage image;
    image.CameraMake = QString::fromUtf8(raw->imgdata.idata.make).trimmed();
    image.CameraModel = QString::fromUtf8(raw->imgdata.idata.model).trimmed();
    image.CameraToSrgb = cameraToSrgb(*raw);
    const libraw_imgother_t &other = raw->imgdata.other;
    // Set only when all three values are known: 1/125 s at ISO 100 and f/8 gives 0.008 * 100 / 64
    // = 0.0125. Otherwise ScanExposure keeps its default.
    if (other.shutter > 0 && other.iso_speed > 0 && other.aperture > 0)
        image.ScanExposure = other.shutter * other.iso_speed / (other.aperture * other.aperture);

    int width = 0, height = 0, colors = 0, bps = 0;
    raw->get_mem_image_format(&width, &height, &colors, &bps);
    // The output is checked against what configureLinearOutput asked for, three 16-bit channels,
    // before the buffer is sized from it.
    if (colors != 3 || bps != 16 || width <= 0 || height <= 0)
        throw ENegativeDecode(QStringLiteral("%1 could not be decoded: it has %2 colour channels.").arg(name).arg(colors));
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(size_t(width) * height * 3);
    // Straight into our buffer: no second full-size copy.
    rc = raw->copy_mem_image(image.Pixels.data(), width * 3 * int(sizeof(uint16_t)), 0);
    if (rc != LIBRAW_SUCCESS)
        throw ENegativeDecode(QStringLiteral("%1 could not be decoded: %2.").arg(name, libRawText(rc)));
    return image;
}

} // namespace halvex::negatives
