/*
 * Writes the positive of a decoded scan as a 16-bit TIFF through libtiff or an 8-bit JPEG through
 * QImageWriter. WritePositive makes one TOutputTransform. writeTiff or writeJpeg then renders the
 * scan row by row through the renderer and that transform into a work copy. The work copy is
 * synced and moved onto the target name. A Stop callback, polled every 64 rows, ends the write
 * early with false and removes the work copy. Failures raise EPositiveWrite naming the target
 * file.
 */
#include "images/negatives/positive_file.h"

#include "images/negatives/output_profiles.h"
#include "images/scan_files.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryFile>

#include <tiffio.h>

#include <memory>

namespace halvex::negatives {

namespace {

// Deleter for unique_ptr, so the TIFF is closed on every exit, including a throw or a stop.
struct TTiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

QString failed(const QString &Target, const QString &Why)
{
    // Only the file name, not its folder, goes into the message.
    return QStringLiteral("%1 could not be written: %2").arg(QFileInfo(Target).fileName(), Why);
}

bool writeTiff(const TCameraImage &Image, const TPositiveRenderer &Renderer, const TOutputTransform &Transform,
               const QString &Path, const QString &Target, const std::function<bool()> &Stop)
{
    std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFOpen(QFile::encodeName(Path).constData(), "w"));
    if (!tiff)
        throw EPositiveWrite(failed(Target, QStringLiteral("the file cannot be created.")));
    const int channels = Transform.Channels();
    TIFF *t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(Image.Width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(Image.Height));
    // Always 16 bits: WritePositive makes the transform with 16 bits for TIFF, so Apply writes
    // uint16_t samples.
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Passing 0 lets libtiff choose the strip height.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_SOFTWARE, "Halvex");
    // The output profile is embedded so readers know the colour space; if it cannot be serialised,
    // IccProfile raises before any row is written.
    const QByteArray icc = Transform.IccProfile();
    TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());

    std::vector<float> linear(size_t(Image.Width) * channels);
    std::vector<uint16_t> row(size_t(Image.Width) * channels);
    for (int y = 0; y < Image.Height; ++y) {
        // Stop is polled on rows 0, 64, 128 and so on; returning false leaves the partial file for
        // WritePositive's work copy to remove.
        if (Stop && (y % 64) == 0 && Stop())
            return false;
        // The renderer fills channel floats per pixel and Apply encodes them into the row buffer,
        // so memory stays at one row whatever the image height.
        Renderer.RenderRow(Image.Pixel(0, y), Image.Width, linear.data());
        Transform.Apply(linear.data(), row.data(), Image.Width);
        if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0)
            throw EPositiveWrite(failed(Target, QStringLiteral("the disk refused the data.")));
    }
    if (!TIFFFlush(t))
        throw EPositiveWrite(failed(Target, QStringLiteral("the disk refused the data.")));
    return true;
}

bool writeJpeg(const TCameraImage &Image, const TPositiveRenderer &Renderer, const TOutputTransform &Transform,
               const QString &Path, const QString &Target, const std::function<bool()> &Stop)
{
    const bool grey = Transform.Channels() == 1;
    // JPEG needs the whole picture in memory; Grayscale8 and RGB888 hold 1 or 3 bytes per pixel,
    // which matches what Apply writes at 8 bits.
    QImage picture(Image.Width, Image.Height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (picture.isNull())
        throw EPositiveWrite(failed(Target, QStringLiteral("not enough memory.")));
    std::vector<float> linear(size_t(Image.Width) * Transform.Channels());
    for (int y = 0; y < Image.Height; ++y) {
        if (Stop && (y % 64) == 0 && Stop())
            return false;
        Renderer.RenderRow(Image.Pixel(0, y), Image.Width, linear.data());
        // Apply writes straight into the QImage's scan line, so no second row buffer is needed.
        Transform.Apply(linear.data(), picture.scanLine(y), Image.Width);
    }
    // Only colour pictures get the output profile as their colour space.
    if (!grey)
        picture.setColorSpace(QColorSpace::fromIccProfile(Transform.IccProfile()));
    QImageWriter writer(Path, "jpeg");
    writer.setQuality(95);
    if (!writer.write(picture))
        throw EPositiveWrite(failed(Target, writer.errorString()));
    return true;
}

} // namespace

QString PositiveFileName(const QString &ScanPath, TOutputFormat Format)
{
    // completeBaseName cuts only the last suffix: "roll.01.NEF" with JPEG gives "roll.01.jpg".
    return QFileInfo(ScanPath).completeBaseName() +
           (Format == TOutputFormat::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".tif"));
}

bool WritePositive(const TCameraImage &Image, const TPositiveRenderer &Renderer, const QString &Target,
                   const TOutputOptions &Options, const std::function<bool()> &Stop)
{
    // The early check means a refused target costs no rendering; the rename below checks again.
    if (!Options.Overwrite && QFileInfo::exists(Target))
        throw EPositiveWrite(QStringLiteral("%1 exists already.").arg(QFileInfo(Target).fileName()));
    const bool jpeg = Options.Format == TOutputFormat::Jpeg;
    // The transform is made before the work file, so a profile failure leaves nothing on disk; a
    // one-channel renderer gets a grey transform.
    const TOutputTransform transform(Options.Space, Renderer.Channels() == 1, jpeg ? 8 : 16);

    // Opened and closed only to reserve a unique name; the writers reopen the path themselves, and
    // the QTemporaryFile still removes the file when it goes out of scope.
    QTemporaryFile work(WorkCopyTemplate(Target));
    if (!work.open())
        throw EPositiveWrite(failed(Target, work.errorString()));
    const QString path = work.fileName();
    work.close();
    const bool done = jpeg ? writeJpeg(Image, Renderer, transform, path, Target, Stop)
                           : writeTiff(Image, Renderer, transform, path, Target, Stop);
    // A stop returns false rather than raising, and the QTemporaryFile's destructor deletes the
    // partial work copy.
    if (!done)
        return false; // the work copy goes with `work`
    QString error;
    // A work file is private; a positive is an ordinary picture.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The work copy is synced before it takes the target name.
    if (!SyncFile(path, error))
        throw EPositiveWrite(failed(Target, error));
    // Overwrite replaces an existing target; otherwise QFile::rename, which does not overwrite,
    // fails if the target appeared meanwhile.
    if (Options.Overwrite) {
        if (!ReplaceFile(path, Target, error))
            throw EPositiveWrite(failed(Target, error));
    } else if (!QFile::rename(path, Target)) {
        // Someone made the file while we wrote: theirs stays.
        throw EPositiveWrite(QStringLiteral("%1 exists already.").arg(QFileInfo(Target).fileName()));
    }
    // The file has moved to the target, so auto-removal is turned off and the QTemporaryFile
    // leaves it alone.
    work.setAutoRemove(false);
    return true;
}

} // namespace halvex::negatives
