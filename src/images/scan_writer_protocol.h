#pragma once

#include "images/scan_write_session.h"

#include <QByteArray>
#include <QString>

// What the embedder and the scan writer process say to each other over the
// worker's standard input and output: frames of a 32-bit length and a
// QDataStream payload. One Prepare, then one Write, per file.
namespace halvex {

enum class TScanWriterOp : quint8 { Prepare = 1, Write = 2 };

QByteArray Frame(const QByteArray &Payload);
// Takes one whole frame off the front of Buffer; false when none is complete
// yet. Oversized when its announced length is beyond reason.
bool TakeFrame(QByteArray &Buffer, QByteArray &Payload, bool &Oversized);

QByteArray PrepareRequest(TScanWriteKind Kind, const QString &Path);
QByteArray WriteRequest(const TScanMetadata &Model);
bool ReadRequest(const QByteArray &Payload, TScanWriterOp &Op, TScanWriteKind &Kind, QString &Path,
                 TScanMetadata &Model);

QByteArray Reply(bool Ok, const QString &Error, const TScanFacts &Facts = {});
bool ReadReply(const QByteArray &Payload, bool &Ok, QString &Error, TScanFacts &Facts);

} // namespace halvex
