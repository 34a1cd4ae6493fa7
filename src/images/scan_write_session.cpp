/*
 * Rewrites a scan's or a sidecar's metadata in two calls: Prepare checks and reads the file, then
 * Write applies a model, writes the result to a work copy, verifies it and only then replaces the
 * original. A scan's bytes are kept in memory from Prepare and edited through libexiv2 entirely in
 * memory. The result is written to the work copy, reparsed for the picture size and every expected
 * value, and compared with the current file's picture data before the replace. A sidecar is
 * decoded at Prepare, then at Write re-encoded, written, read back byte for byte and given the
 * recorded permissions before the rename. Prepare resets the session when it fails, and Write
 * always resets it, so each Prepare allows one Write.
 */
#include "images/scan_write_session.h"

#include "images/scan_model_apply.h"
#include "images/xmp_sidecar.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <cstring>
#include <new>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace halvex {

namespace {

const char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

QString SystemError(int Code)
{
    // strerror's text is decoded from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(Code));
}

// Offset of a JPEG's first scan (its compressed data), -1 when there is none.
qint64 JpegScanOffset(QIODevice &File)
{
    uchar head[4];
    // A JPEG must begin with the FF D8 start-of-image marker; anything else has no scan to find.
    if (!File.seek(0) || File.read(reinterpret_cast<char *>(head), 2) != 2 || head[0] != 0xFF || head[1] != 0xD8)
        return -1;
    qint64 at = 2;
    // The guard caps the walk at 100000 steps, so a corrupt file cannot keep it going long.
    for (int guard = 0; guard < 100000; ++guard) {
        if (!File.seek(at) || File.read(reinterpret_cast<char *>(head), 4) != 4 || head[0] != 0xFF)
            return -1;
        const uchar marker = head[1];
        // Padding 0xFF bytes before a marker are skipped one at a time.
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA)
            return at;
        // These markers have no length field, so only their two marker bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker's: an FF E1 segment
        // with length 0x0010 moves at forward by 2 + 16 = 18.
        const qint64 length = (qint64(head[2]) << 8) | head[3];
        // A length below 2 cannot even cover itself and would leave the walk stuck in place.
        if (length < 2)
            return -1;
        at += 2 + length;
    }
    return -1;
}

// The compressed picture of a JPEG (from its first scan to the end of the
// file) is copied unchanged by a metadata writer. Read in pieces, never
// mapped: the original may be shortened meanwhile.
QString CompareJpegData(const QString &Original, const QByteArray &Written)
{
    QFile a(Original);
    // fromRawData wraps Written without a copy, so Written must stay alive while b is read.
    QByteArray written = QByteArray::fromRawData(Written.constData(), Written.size());
    QBuffer b(&written);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return QStringLiteral("the files cannot be read");
    const qint64 sa = JpegScanOffset(a);
    // An original with no scan found is not compared, and the check passes.
    if (sa < 0)
        return {}; // nothing to compare against
    const qint64 sb = JpegScanOffset(b);
    if (sb < 0)
        return QStringLiteral("the picture data is missing");
    // The tails, from scan to end of file, must first be the same length.
    if (a.size() - sa != b.size() - sb)
        return QStringLiteral("the picture data differs from the original");
    if (!a.seek(sa) || !b.seek(sb))
        return QStringLiteral("the files cannot be read");
    constexpr qint64 kPiece = 128 * 1024;
    // Compares the tails 128 KiB at a time; a short read from the original also counts as a
    // difference.
    for (qint64 left = a.size() - sa; left > 0; left -= kPiece) {
        const qint64 n = std::min(kPiece, left);
        const QByteArray x = a.read(n);
        if (x.size() != n || b.read(n) != x)
            return QStringLiteral("the picture data differs from the original");
    }
    return {};
}

// The file a link points to (the link itself is kept); Path when it is none.
QString LinkTarget(const QString &Path)
{
    const QFileInfo info(Path);
    if (!info.isSymLink())
        return Path;
    // canonicalFilePath is empty when the link cannot be resolved, so the link's raw target is
    // used instead.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// The whole of a regular file, read with plain reads.
bool ReadWhole(const QString &Path, QByteArray &Bytes, QString &Error)
{
    QFile file(Path);
    // Unbuffered so the file is read directly, in pieces of up to 1 MiB, into one array sized in
    // advance.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        Error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    Bytes.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(Bytes.data() + done, std::min<qint64>(size - done, 1 << 20));
        // A zero or failed read ends the loop; the check below tells a read error apart from a
        // file that shrank.
        if (n <= 0)
            break;
        done += n;
    }
    if (done != size) {
        Error = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("the file became shorter");
        return false;
    }
    return true;
}

bool IsTiffHeader(const char *Head)
{
    // Compares against the two TIFF byte-order headers, little-endian and big-endian.
    return std::memcmp(Head, "II*\0", 4) == 0 || std::memcmp(Head, "MM\0*", 4) == 0;
}

} // namespace

// Sidecar data kept between Prepare and Write: the decoded properties, whether the file existed,
// and the permissions the new file gets.
struct TScanWriteSession::TSidecarState {
    Exiv2::XmpData Data;
    bool Exists = false;
    QFileDevice::Permissions Permissions;
};

TScanWriteSession::TScanWriteSession() = default;
TScanWriteSession::~TScanWriteSession() = default;

QString TScanWriteSession::WorkPath() const
{
    // Empty until Write has made a work copy.
    return FWork ? FWork->Path() : QString();
}

// Returns the session to its unprepared state; Write checks FTarget, which stays empty until the
// next Prepare.
void TScanWriteSession::Reset()
{
    FWork.reset();
    FSidecar.reset();
    FTiff = FJpeg = false;
    FOriginal.clear();
    FPicture = {};
    FPixelSize = {};
    FPath.clear();
    FTarget.clear();
}

// libexiv2 names the file it opened: the user knows only the scan.
QString TScanWriteSession::Named(QString Text) const
{
    // The full work path is replaced first and any remaining bare file name after it, so both
    // forms show the scan's own name.
    const QString work = WorkPath();
    if (!work.isEmpty()) {
        Text.replace(work, QFileInfo(FPath).fileName());
        Text.replace(QFileInfo(work).fileName(), QFileInfo(FPath).fileName());
    }
    return Text;
}

bool TScanWriteSession::Prepare(TScanWriteKind Kind, const QString &Path, TScanFacts &Facts, QString &Error)
{
    Reset();
    FKind = Kind;
    FPath = Path;
    // FPath is kept for messages, while FTarget is the file actually read and replaced.
    FTarget = LinkTarget(Path);
    Facts = {};
    try {
        InitExiv2();
        const bool prepared = Kind == TScanWriteKind::Scan ? PrepareScan(Path, Facts, Error)
                                                           : PrepareSidecar(Path, Facts, Error);
        // A failed PrepareScan or PrepareSidecar may leave the session partly filled, so it is
        // reset.
        if (!prepared)
            Reset();
        return prepared;
    } catch (const std::bad_alloc &) {
        Error = QStringLiteral("There is not enough memory to read %1.").arg(QFileInfo(Path).fileName());
    } catch (const std::exception &e) {
        // Named changes the text only when a work copy exists.
        Error = Named(QString::fromLocal8Bit(e.what()));
    }
    Reset();
    return false;
}

bool TScanWriteSession::PrepareScan(const QString &Path, TScanFacts &Facts, QString &Error)
{
    const QString name = QFileInfo(Path).fileName();
    const QFileInfo target(FTarget);
    if (!target.exists()) {
        Error = QStringLiteral("The image file %1 is missing.").arg(name);
        return false;
    }
#ifdef Q_OS_UNIX
    // stat is applied to the resolved target, not to the link.
    struct stat st = {};
    if (::stat(QFile::encodeName(FTarget).constData(), &st) != 0) {
        Error = QStringLiteral("Cannot read %1: %2").arg(name, SystemError(errno));
        return false;
    }
    // Only regular files go on; any other file type is refused.
    if (!S_ISREG(st.st_mode)) {
        Error = QStringLiteral("%1 is not a regular file; Halvex leaves it unchanged.").arg(name);
        return false;
    }
    // The new file replaces the scan by a rename, which would leave the
    // other names holding the old one.
    if (st.st_nlink > 1) {
        Error = QStringLiteral("%1 has other hard links; Halvex leaves it unchanged, since writing it would split them.")
                    .arg(name);
        return false;
    }
#endif
    // A rename would replace a protected file: the user's protection holds.
    if (!target.isWritable()) {
        Error = QStringLiteral("The image file %1 is read-only.").arg(name);
        return false;
    }
    QString cause;
    // FOriginal holds the file as it was at Prepare, and Write edits that copy.
    if (!ReadWhole(FTarget, FOriginal, cause)) {
        Error = QStringLiteral("Cannot read %1: %2").arg(name, cause);
        return false;
    }
    // Fewer than 4 bytes cannot hold the header that IsTiffHeader compares byte for byte.
    if (FOriginal.size() < 4) {
        Error = QStringLiteral("%1 is not an image Halvex can write.").arg(name);
        return false;
    }
    const char *head = FOriginal.constData();
    FTiff = IsTiffHeader(head);
    // A file may be neither TIFF nor JPEG; Write then skips the picture comparison.
    FJpeg = uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8;
    if (FTiff) {
        // The table must describe the picture soundly before anything is written.
        QString why;
        // FPicture is kept so Write can compare the new file against it.
        if (ReadTiffPicture(FOriginal, FPicture, why) != TTiffRead::Sound) {
            qWarning("%s: %s", qPrintable(name), qPrintable(why));
            Error = QStringLiteral("The picture data of %1 is damaged; Halvex leaves the file unchanged.").arg(name);
            return false;
        }
    }
    Facts.Exif = ReadExifFacts(FOriginal);
    Facts.Keywords = ReadImageKeywords(FOriginal);
    // A valid pixel size is checked again after writing; an invalid one skips that check.
    FPixelSize = Facts.Exif.PixelSize;
    return true;
}

bool TScanWriteSession::PrepareSidecar(const QString &Path, TScanFacts &Facts, QString &Error)
{
    // Created first so the read has a place for Exists; Prepare resets it if anything fails.
    FSidecar = std::make_unique<TSidecarState>();
    QByteArray packet;
    const QString name = QFileInfo(Path).fileName();
    if (!ReadSidecarPacket(FTarget, packet, FSidecar->Exists, Error, name))
        return false;
    if (FSidecar->Exists) {
        const QFileInfo info(FTarget);
        if (!info.isWritable()) {
            Error = QStringLiteral("The sidecar %1 is read-only.").arg(name);
            return false;
        }
        // An existing sidecar's permissions are carried over to its replacement.
        FSidecar->Permissions = QFile::permissions(FTarget);
    } else {
        // A new sidecar is readable by all, as photo managers create theirs.
        FSidecar->Permissions =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    }
    if (!packet.trimmed().isEmpty()) { // an empty file is a sidecar without properties
        // Both the RDF namespace URI in the text and a successful decode are required.
        if (!packet.contains(kRdfNamespace)
            || Exiv2::XmpParser::decode(FSidecar->Data, std::string(packet.constData(), size_t(packet.size()))) != 0) {
            Error = QStringLiteral("The sidecar %1 is not XMP; Halvex leaves it unchanged.").arg(name);
            return false;
        }
    }
    // Keywords from dc:subject are added to the reported facts; a value that is not an array
    // counts as one keyword.
    const auto it = FSidecar->Data.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
    if (it != FSidecar->Data.end()) {
        if (const auto *array = dynamic_cast<const Exiv2::XmpArrayValue *>(&it->value()))
            for (long i = 0; i < array->count(); ++i)
                Facts.Keywords.IptcKeywords << QString::fromStdString(array->toString(i));
        else
            Facts.Keywords.IptcKeywords << QString::fromStdString(it->toString());
    }
    return true;
}

bool TScanWriteSession::Write(const TScanMetadata &Model, QString &Error)
{
    // FTarget is set only by Prepare and cleared by Reset, so a Write without a fresh Prepare is
    // refused.
    if (FTarget.isEmpty()) {
        Error = QStringLiteral("Nothing was prepared to write.");
        return false;
    }
    bool written = false;
    try {
        written = FKind == TScanWriteKind::Scan ? WriteScan(Model, Error) : WriteSidecar(Model, Error);
    } catch (const EScanModelRefused &e) {
        Error = QStringLiteral("Halvex cannot write %1: %2.").arg(QFileInfo(FPath).fileName(), e.message());
    } catch (const std::bad_alloc &) {
        Error = QStringLiteral("There is not enough memory to write %1.").arg(QFileInfo(FPath).fileName());
    } catch (const std::exception &e) {
        Error = QStringLiteral("Halvex cannot write %1: %2").arg(QFileInfo(FPath).fileName(), Named(QString::fromLocal8Bit(e.what())));
    }
    // Reset on every path, so a second Write needs another Prepare.
    Reset();
    return written;
}

bool TScanWriteSession::WriteScan(const TScanMetadata &Model, QString &Error)
{
    const QString name = QFileInfo(FPath).fileName();
    const auto unchanged = [&](const QString &Why) {
        Error = QStringLiteral("Halvex could not write %1 without a fault (%2); the file is unchanged.").arg(name, Why);
        return false;
    };
    // libexiv2 reads the private copy where it is and may change it in
    // place; the new file comes back in memory and is written once.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(FOriginal.constData()),
                                                            long(FOriginal.size()));
    image->readMetadata();
    // Refused model values throw to Write's handlers before anything is written to disk.
    ApplyModel(*image, Model);
    // libexiv2 would write the file without the XMP and only log why.
    std::string packet;
    // An empty XMP set is not encoded; a result above 1 from the encoder counts as a failure.
    if (!image->xmpData().empty() && Exiv2::XmpParser::encode(packet, image->xmpData()) > 1)
        return unchanged(QStringLiteral("its XMP cannot be encoded"));
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    // The edited image sits in libexiv2's IO, which is opened again so its bytes can be mapped.
    if (io.open() != 0)
        return unchanged(QStringLiteral("the new file cannot be read"));
    // Wraps the mapped bytes without a copy, so written relies on image staying alive for the rest
    // of this method.
    const QByteArray written = QByteArray::fromRawData(reinterpret_cast<const char *>(io.mmap()), qsizetype(io.size()));
    // The new bytes go to a work copy; the scan itself is untouched until Replace.
    FWork = std::make_unique<TScanWorkCopy>(FTarget);
    QString cause;
    if (!FWork->Reserve(cause) || !WriteFileContents(FWork->Path(), written.constData(), size_t(written.size()), cause)) {
        Error = QStringLiteral("Cannot write %1: %2").arg(name, cause);
        return false;
    }
    {
        // Reparsed from the new bytes rather than from image, so the check sees what the file will
        // contain.
        Exiv2::Image::AutoPtr check = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(written.constData()), long(written.size()));
        check->readMetadata();
        // The dimensions recorded at Prepare must read back unchanged; a 4000 by 3000 scan must
        // still be 4000 by 3000.
        if (FPixelSize.isValid() && (check->pixelWidth() != FPixelSize.width() || check->pixelHeight() != FPixelSize.height()))
            return unchanged(QStringLiteral("the picture's size changed"));
        // Stops at the first expected value that is missing or reads back differently.
        if (const QString missing = MissingReadBack(*check, Model.ExpectedReadBack()); !missing.isEmpty())
            return unchanged(missing);
    }
    // Against the scan as it is now: a scan another program changed
    // meanwhile is not replaced.
    if (FTiff) {
        TTiffPicture picture;
        QString why;
        // The written TIFF must parse soundly itself before its picture data is compared with the
        // target file as it is now.
        if (ReadTiffPicture(written, picture, why) != TTiffRead::Sound
            || !SamePictureData(FTarget, FPicture, written, picture, why))
            return unchanged(why);
    } else if (FJpeg) {
        // Formats other than TIFF and JPEG get no picture comparison.
        if (const QString why = CompareJpegData(FTarget, written); !why.isEmpty())
            return unchanged(why);
    }
    // Only after every check does the work copy take the scan's place.
    if (!FWork->Replace(cause)) {
        Error = QStringLiteral("Cannot replace %1: %2").arg(name, cause);
        return false;
    }
    return true;
}

bool TScanWriteSession::WriteSidecar(const TScanMetadata &Model, QString &Error)
{
    const QString name = QFileInfo(FPath).fileName();
    // Applied to the data decoded at Prepare, so properties the model does not touch stay as the
    // sidecar had them.
    ApplyModel(FSidecar->Data, Model);
    std::string packet;
    // Compact format with no packet wrapper; here any non-zero result is a failure.
    if (Exiv2::XmpParser::encode(packet, FSidecar->Data,
                                 Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitPacketWrapper)
        != 0) {
        Error = QStringLiteral("Cannot encode the XMP of the sidecar %1.").arg(name);
        return false;
    }
    // An XML declaration is placed in front of the packet.
    const QByteArray bytes = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                             + QByteArray(packet.data(), qsizetype(packet.size()));
    FWork = std::make_unique<TScanWorkCopy>(FTarget);
    QString cause;
    // The work copy is synced before it is read back and renamed.
    if (!FWork->Reserve(cause) || !WriteFileContents(FWork->Path(), bytes.constData(), size_t(bytes.size()), cause)
        || !SyncFile(FWork->Path(), cause)) {
        Error = QStringLiteral("Cannot write the sidecar %1: %2").arg(name, cause);
        return false;
    }
    // Read back as written: the bytes, and every property.
    QByteArray read;
    bool exists = false;
    Exiv2::XmpData data;
    QString why;
    // Read back with the same reader Prepare uses and compared byte for byte with what was
    // written.
    if (!ReadSidecarPacket(FWork->Path(), read, exists, why) || read != bytes)
        why = QStringLiteral("the file differs from what was written");
    else if (Exiv2::XmpParser::decode(data, std::string(read.constData(), size_t(read.size()))) != 0)
        why = QStringLiteral("it cannot be read back");
    else
        why = MissingReadBack(data, Model.ExpectedReadBack());
    if (!why.isEmpty()) {
        Error = QStringLiteral("The sidecar %1 was not written completely (%2); it is unchanged.").arg(name, why);
        return false;
    }
    // Permissions are set on the work copy before the rename, so the sidecar never appears with
    // other ones.
    if (!QFile::setPermissions(FWork->Path(), FSidecar->Permissions)) {
        Error = QStringLiteral("Cannot write the sidecar %1: its permissions cannot be set").arg(name);
        return false;
    }
    if (!ReplaceFile(FWork->Path(), FTarget, cause)) {
        Error = QStringLiteral("Cannot replace the sidecar %1: %2").arg(name, cause);
        return false;
    }
    // Release is reached only after the replace succeeded.
    FWork->Release();
    return true;
}

} // namespace halvex
