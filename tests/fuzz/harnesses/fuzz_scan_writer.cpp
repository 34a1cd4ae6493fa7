// The scan writer's code in this process on mutated JPEG, TIFF, DNG and XMP
// files: the table check, libexiv2's parse of the work copy, the model
// applied, the checks before the rename. An input that is written must read
// back with its picture sound; anything else must fail with a message.
#include "fuzz_support.h"

#include "images/scan_write_session.h"
#include "images/tiff_picture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Builds the metadata every written input receives. It spans Exif, XMP and IPTC: an ASCII value
// and two rational values, a language alternative, an XMP bag and a repeated IPTC string, plus
// keys in a custom namespace.
halvex::TScanMetadata Model()
{
    using halvex::TScanValueType;
    halvex::TScanMetadata model;
    model.RegisterNamespace(QStringLiteral("AnalogExif"), QStringLiteral("http://analogexif.sourceforge.net/ns/"));
    model.Set(QStringLiteral("Exif.Image.Make"), TScanValueType::Ascii, QStringLiteral("Nikon"));
    model.Set(QStringLiteral("Exif.Photo.FNumber"), TScanValueType::Rational, QStringLiteral("28/10"));
    model.Set(QStringLiteral("Exif.GPSInfo.GPSLatitude"), TScanValueType::Rational, QStringLiteral("48/1 51/1 302/10"));
    // The title holds quotes and a line break, so the written value has to survive escaping.
    model.SetLangAlt(QStringLiteral("Xmp.dc.title"), QStringLiteral("type=Bag \"x\"\nline"));
    model.SetList(QStringLiteral("Xmp.dc.subject"), TScanValueType::XmpBag, {QStringLiteral("a"), QStringLiteral("b")});
    model.SetList(QStringLiteral("Iptc.Application2.Keywords"), TScanValueType::IptcString,
                  {QStringLiteral("a"), QStringLiteral("b")});
    // Removing a key the model does not hold, then setting one in the same namespace, relies on
    // the registration above.
    model.Remove(QStringLiteral("Xmp.AnalogExif.Lab"));
    model.Set(QStringLiteral("Xmp.AnalogExif.Film"), TScanValueType::XmpText, QStringLiteral("HP5"));
    return model;
}

// The suffix decides how the session treats the file. FF D8 gives jpg, a TIFF byte-order header
// gives tif (DNG inputs share that header), and anything else is written as an XMP sidecar.
QString SuffixFor(const QByteArray &Bytes)
{
    if (Bytes.startsWith("\xFF\xD8"))
        return QStringLiteral("jpg");
    if (Bytes.startsWith("II*") || Bytes.startsWith("MM\0*"))
        return QStringLiteral("tif");
    return QStringLiteral("xmp");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    halvex::fuzz::InitOnce();
    // The folder lives for the whole run and is shared by every input; the check for hidden files
    // below relies on nothing else being left in it.
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const QString suffix = SuffixFor(bytes);
    const QString path = dir.filePath(QStringLiteral("input.") + suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return 0;
    }
    halvex::TTiffPicture picture;
    QString why;
    // The picture is read before the write, so that only inputs that were already sound must still
    // be sound afterwards.
    const halvex::TTiffRead read = halvex::ReadTiffPicture(path, picture, why);

    halvex::TScanWriteSession session;
    halvex::TScanFacts facts;
    QString error;
    // XMP inputs go through the sidecar path; every other input is written as a scan.
    const auto kind = suffix == QLatin1String("xmp") ? halvex::TScanWriteKind::Sidecar : halvex::TScanWriteKind::Scan;
    if (session.Prepare(kind, path, facts, error)) {
        if (session.Write(Model(), error)) {
            if (read == halvex::TTiffRead::Sound) {
                halvex::TTiffPicture written;
                if (halvex::ReadTiffPicture(path, written, why) != halvex::TTiffRead::Sound) {
                    std::fprintf(stderr, "written TIFF no longer sound: %s\n", qPrintable(why));
                    std::abort();
                }
            }
        } else if (error.isEmpty()) {
            std::fprintf(stderr, "a failed write without a message\n");
            std::abort();
        }
    } else if (error.isEmpty()) {
        std::fprintf(stderr, "a refused file without a message\n");
        std::abort();
    }
    // The session works on a hidden copy beside the file. Any hidden entry left after Prepare or
    // Write, whether they succeeded or not, means that copy was not removed.
    if (!QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty()) {
        std::fprintf(stderr, "a work copy was left behind\n");
        std::abort();
    }
    // Removing the input lets the next input, possibly with another suffix, start in an empty
    // folder.
    QFile::remove(path);
    return 0;
}
