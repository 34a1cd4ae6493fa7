/*
 * Encodes the messages between the client and the worker. Frame and TakeFrame wrap payloads in a
 * 4-byte big-endian length. The request and reply builders write their fields with QDataStream
 * pinned to Qt_6_0, and ReadRequest and ReadReply read them back in the same order. The TScanFacts
 * stream operators fix the field order that both sides share.
 */
#include "images/scan_writer_protocol.h"

#include <QDataStream>
#include <QIODevice>

namespace halvex {

namespace {

// A model with 100,000 keywords stays far below it.
constexpr quint32 kMaxFrame = 256u * 1024 * 1024;

QDataStream &operator<<(QDataStream &Out, const TScanFacts &Facts)
{
    Out << Facts.Exif.Jpeg << Facts.Exif.Tiff << Facts.Exif.PixelSize << Facts.Exif.ExifKeys << Facts.Exif.ExifVersion
        << Facts.Keywords.XPKeywords << Facts.Keywords.IptcKeywords << Facts.Keywords.IptcDeclaredUtf8
        << quint32(Facts.Keywords.Latin1Iptc.size());
    // The list goes out as a 32-bit count followed by each key and its values.
    for (const TIptcTexts &texts : Facts.Keywords.Latin1Iptc)
        Out << texts.Key << texts.Values;
    return Out;
}

QDataStream &operator>>(QDataStream &In, TScanFacts &Facts)
{
    quint32 count = 0;
    In >> Facts.Exif.Jpeg >> Facts.Exif.Tiff >> Facts.Exif.PixelSize >> Facts.Exif.ExifKeys >> Facts.Exif.ExifVersion
        >> Facts.Keywords.XPKeywords >> Facts.Keywords.IptcKeywords >> Facts.Keywords.IptcDeclaredUtf8 >> count;
    // The status check ends the loop once the data runs out, so a corrupt count cannot make it run
    // through billions of empty entries.
    for (quint32 i = 0; i < count && In.status() == QDataStream::Ok; ++i) {
        TIptcTexts texts;
        In >> texts.Key >> texts.Values;
        Facts.Keywords.Latin1Iptc.append(texts);
    }
    return In;
}

} // namespace

QByteArray Frame(const QByteArray &Payload)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    // QDataStream writes integers big-endian by default, which is the order TakeFrame decodes by
    // hand.
    out << quint32(Payload.size());
    frame.append(Payload);
    return frame;
}

bool TakeFrame(QByteArray &Buffer, QByteArray &Payload, bool &Oversized)
{
    Oversized = false;
    if (Buffer.size() < 4)
        return false;
    const auto *b = reinterpret_cast<const uchar *>(Buffer.constData());
    // Example: leading bytes 00 00 01 00 announce a 256-byte payload, so the frame is taken once
    // 260 bytes are buffered.
    const quint32 size = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
    // This is checked before waiting for the rest, so a wild length is refused at once instead of
    // waiting for data that never comes.
    if (size > kMaxFrame) {
        Oversized = true;
        return false;
    }
    if (quint64(Buffer.size()) < 4 + quint64(size))
        return false;
    Payload = Buffer.mid(4, qsizetype(size));
    Buffer.remove(0, 4 + qsizetype(size));
    return true;
}

QByteArray PrepareRequest(TScanWriteKind Kind, const QString &Path)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint8(TScanWriterOp::Prepare) << quint8(Kind) << Path;
    return payload;
}

QByteArray WriteRequest(const TScanMetadata &Model)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint8(TScanWriterOp::Write) << Model.Serialize();
    return payload;
}

bool ReadRequest(const QByteArray &Payload, TScanWriterOp &Op, TScanWriteKind &Kind, QString &Path,
                 TScanMetadata &Model)
{
    QDataStream in(Payload);
    in.setVersion(QDataStream::Qt_6_0);
    quint8 op = 0;
    in >> op;
    if (op == quint8(TScanWriterOp::Prepare)) {
        quint8 kind = 0;
        in >> kind >> Path;
        // Only 0 (Scan) and 1 (Sidecar) are accepted.
        if (kind > quint8(TScanWriteKind::Sidecar))
            return false;
        Op = TScanWriterOp::Prepare;
        Kind = TScanWriteKind(kind);
        return in.status() == QDataStream::Ok;
    }
    if (op == quint8(TScanWriterOp::Write)) {
        QByteArray model;
        in >> model;
        Op = TScanWriterOp::Write;
        // The model travels as a nested byte array, and its own Deserialize decides whether it is
        // valid.
        return in.status() == QDataStream::Ok && TScanMetadata::Deserialize(model, Model);
    }
    return false;
}

QByteArray Reply(bool Ok, const QString &Error, const TScanFacts &Facts)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << Ok << Error << Facts;
    return payload;
}

bool ReadReply(const QByteArray &Payload, bool &Ok, QString &Error, TScanFacts &Facts)
{
    QDataStream in(Payload);
    in.setVersion(QDataStream::Qt_6_0);
    // Reset first because reading the facts appends to Latin1Iptc.
    Facts = {};
    in >> Ok >> Error >> Facts;
    return in.status() == QDataStream::Ok;
}

} // namespace halvex
