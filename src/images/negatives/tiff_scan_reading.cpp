/*
 * Reads a 16-bit contiguous TIFF scan into the same linear three-channel TCameraImage that the raw
 * path gives. The header fields are checked first. linearisingTables then builds per-channel
 * lookup tables from the embedded ICC profile's tone curves, and every scanline is read in order.
 * At half size only every second row and column is kept. A grey file is spread over three
 * channels, and a fourth channel is dropped.
 */
#include "images/negatives/tiff_scan_reading.h"

#include <QFile>
#include <QFileInfo>

#include <lcms2.h>
#include <tiffio.h>

#include <array>
#include <memory>

namespace halvex::negatives {

namespace {

struct TTiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
struct TProfileCloser {
    void operator()(void *p) const { cmsCloseProfile(p); }
};

// One lookup table per channel from the profile's tone curves to linear;
// empty when the file carries no usable profile (taken as linear already).
std::array<std::vector<uint16_t>, 3> linearisingTables(TIFF *Tiff, int Channels)
{
    std::array<std::vector<uint16_t>, 3> tables;
    uint32_t length = 0;
    void *data = nullptr;
    if (!TIFFGetField(Tiff, TIFFTAG_ICCPROFILE, &length, &data) || length == 0)
        return tables;
    // The profile is closed when the function returns; the tables hold only evaluated values,
    // never the curve.
    std::unique_ptr<void, TProfileCloser> profile(cmsOpenProfileFromMem(data, length));
    if (!profile)
        return tables;
    const cmsTagSignature rgbTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        // A grey file's single curve fills all three tables. One missing curve discards the tables
        // already built, so the whole file is then taken as linear rather than partly converted.
        const cmsTagSignature tag = Channels == 1 ? cmsSigGrayTRCTag : rgbTags[c];
        const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(profile.get(), tag));
        if (!curve)
            return {};
        // There is one entry per possible 16-bit input, so the lookup in ReadTiffNegative needs no
        // range check.
        tables[c].resize(65536);
        for (int v = 0; v < 65536; ++v)
            tables[c][v] = cmsEvalToneCurve16(curve, cmsUInt16Number(v));
    }
    return tables;
}

} // namespace

TCameraImage ReadTiffNegative(const QString &Path, TDecodeSize Size)
{
    const QString name = QFileInfo(Path).fileName();
    // Turns off libtiff's own messages; failures are caught through return values and raised as
    // ENegativeDecode. The handlers apply to the whole process.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFOpen(QFile::encodeName(Path).constData(), "r"));
    if (!tiff)
        throw ENegativeDecode(QStringLiteral("%1 could not be read as a TIFF.").arg(name));
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, channels = 0, config = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &channels);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &config);
    if (bits != 16 || (channels != 3 && channels != 1 && channels != 4) || config != PLANARCONFIG_CONTIG || width == 0 ||
        height == 0)
        throw ENegativeDecode(
            QStringLiteral("%1 is not a 16-bit RGB or grey TIFF: negatives need the scanner's 16-bit output.").arg(name));

    const auto tables = linearisingTables(tiff.get(), channels == 1 ? 1 : 3);
    // Half size samples pixels rather than averaging them: a 5-pixel-wide scan gives Width 2, from
    // source columns 0 and 2. An odd last column or row is dropped.
    const int step = Size == TDecodeSize::Half ? 2 : 1;
    TCameraImage image;
    image.Width = int(width) / step;
    image.Height = int(height) / step;
    image.Pixels.resize(size_t(image.Width) * image.Height * 3);
    // TIFFScanlineSize counts bytes, so it is halved for 16-bit words, plus one spare word.
    std::vector<uint16_t> row(TIFFScanlineSize(tiff.get()) / 2 + 1);
    for (uint32_t y = 0; y < height; ++y) {
        // Every row is read, including those that half size skips, so a damaged row anywhere fails
        // the whole read.
        if (TIFFReadScanline(tiff.get(), row.data(), y) < 0)
            throw ENegativeDecode(QStringLiteral("%1 could not be read: the file is damaged.").arg(name));
        if (int(y) % step != 0 || int(y) / step >= image.Height)
            continue;
        uint16_t *out = &image.Pixels[size_t(y / step) * image.Width * 3];
        for (int x = 0; x < image.Width; ++x) {
            // This is source pixel x * step. With 4 channels the fourth sample lies inside the
            // stride and is never copied.
            const uint16_t *in = &row[size_t(x) * step * channels];
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = in[channels == 1 ? 0 : c];
                out[x * 3 + c] = tables[c].empty() ? v : tables[c][v];
            }
        }
    }
    return image;
}

} // namespace halvex::negatives
