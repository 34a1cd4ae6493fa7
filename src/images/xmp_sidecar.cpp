// Reading a sidecar safely: it may be anything a path can name (a FIFO, a
// link to /dev/zero, a huge file), so it is opened without blocking and
// checked before a byte is read.
#include "images/xmp_sidecar.h"

#include "images/scan_write_session.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace halvex {

namespace {

// UTF-16 (with or without a byte-order mark) as UTF-8, its declaration too.
QByteArray AsUtf8(const QByteArray &Bytes)
{
    // Fewer than two bytes cannot show a UTF-16 pattern and pass through untouched.
    if (Bytes.size() < 2)
        return Bytes;
    const auto b0 = uchar(Bytes.at(0));
    const auto b1 = uchar(Bytes.at(1));
    std::optional<QStringConverter::Encoding> encoding;
    // A byte-order mark or a zero byte in one of the first two places picks UTF-16: an unmarked
    // "<" reads 3C 00 in little-endian and 00 3C in big-endian.
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 != 0 && b1 == 0))
        encoding = QStringConverter::Utf16LE;
    else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 != 0))
        encoding = QStringConverter::Utf16BE;
    if (!encoding) {
        // Input not taken for UTF-16 only loses a leading UTF-8 byte-order mark.
        if (Bytes.startsWith("\xEF\xBB\xBF"))
            return Bytes.mid(3);
        return Bytes;
    }
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(Bytes);
    // A decoded mark becomes U+FEFF and is dropped, so the UTF-8 result starts with the packet
    // itself.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // After conversion the XML declaration would still name UTF-16; it is rewritten, e.g.
    // encoding="UTF-16LE" becomes encoding="UTF-8", so a parser is told the bytes' real encoding.
    static const QRegularExpression declared(QStringLiteral("(<\\?xml[^>]*encoding=[\"'])UTF-16(LE|BE)?([\"'])"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.replace(declared, QStringLiteral("\\1UTF-8\\3"));
    return text.toUtf8();
}

} // namespace

bool ReadSidecarPacket(const QString &SidecarFile, QByteArray &Packet, bool &Exists, QString &Error,
                       const QString &Name)
{
    // Outputs are reset first, so a missing file leaves an empty packet, Exists false and a true
    // result.
    Packet.clear();
    Exists = false;
    const QString name = Name.isEmpty() ? QFileInfo(SidecarFile).fileName() : Name;
#ifdef Q_OS_UNIX
    // O_NONBLOCK lets opening a FIFO without a writer return at once instead of waiting.
    const int fd = ::open(QFile::encodeName(SidecarFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        Error = QStringLiteral("Cannot read the sidecar %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    Exists = true;
    struct stat st = {};
    // Type and size come from the open descriptor, so they describe the file actually being read
    // even if the path is replaced meanwhile.
    const bool stated = ::fstat(fd, &st) == 0;
    QString refusal;
    if (!stated)
        refusal = QStringLiteral("Cannot read the sidecar %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("The sidecar %1 is not a regular file; Halvex leaves it unchanged.").arg(name);
    else if (st.st_size > kMaxSidecarBytes)
        refusal = QStringLiteral("The sidecar %1 is larger than 16 MB, too large for metadata; Halvex leaves it unchanged.")
                      .arg(name);
    if (!refusal.isEmpty()) {
        ::close(fd);
        Error = refusal;
        return false;
    }
    // One byte more than allowed tells a file that grew meanwhile.
    Packet.resize(qsizetype(st.st_size) + 1);
    qsizetype done = 0;
    // Reads until end of file, retrying calls interrupted by signals: a file fstat sizes at 100
    // bytes gets a 101-byte buffer, returns 100 then 0, and is cut back to 100.
    while (done < Packet.size()) {
        const ssize_t n = ::read(fd, Packet.data() + done, size_t(Packet.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Error = QStringLiteral("Cannot read the sidecar %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        done += n;
        // Passing the limit during the read refuses the file even though fstat found it small
        // enough.
        if (done > kMaxSidecarBytes) {
            ::close(fd);
            Error = QStringLiteral("The sidecar %1 is larger than 16 MB, too large for metadata; Halvex leaves it unchanged.")
                        .arg(name);
            return false;
        }
    }
    ::close(fd);
    Packet.truncate(done);
#else
    QFileInfo info(SidecarFile);
    if (!info.exists())
        return true;
    Exists = true;
    if (!info.isFile()) {
        Error = QStringLiteral("The sidecar %1 is not a regular file; Halvex leaves it unchanged.").arg(name);
        return false;
    }
    if (info.size() > kMaxSidecarBytes) {
        Error = QStringLiteral("The sidecar %1 is larger than 16 MB, too large for metadata; Halvex leaves it unchanged.")
                    .arg(name);
        return false;
    }
    QFile file(SidecarFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("Cannot read the sidecar %1: %2").arg(name, file.errorString());
        return false;
    }
    Packet = file.read(kMaxSidecarBytes + 1);
#endif
    // Both platform branches end in the same conversion.
    Packet = AsUtf8(Packet);
    return true;
}

QStringList ReadSidecarKeywords(const QString &SidecarFile)
{
    TScanWriteSession session;
    TScanFacts facts;
    QString error;
    // Any failure to prepare, a missing or unreadable sidecar included, yields no keywords; the
    // error text is dropped.
    if (!session.Prepare(TScanWriteKind::Sidecar, SidecarFile, facts, error))
        return {};
    return facts.Keywords.IptcKeywords;
}

bool WriteXmpSidecar(const QString &SidecarFile, const TScanMetadata &Model, QString &Error)
{
    TScanWriteSession session;
    TScanFacts facts;
    // Write runs only after Prepare succeeded; either step's failure leaves its text in Error.
    return session.Prepare(TScanWriteKind::Sidecar, SidecarFile, facts, Error) && session.Write(Model, Error);
}

} // namespace halvex
