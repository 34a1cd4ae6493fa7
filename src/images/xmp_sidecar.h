#pragma once

#include "images/scan_metadata.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// XMP sidecars of raw files: the metadata a photo manager keeps beside a raw
// file it never writes into. A sidecar is updated, not replaced: properties
// Halvex does not write (a raw editor's history) stay as they were.
namespace halvex {

// A sidecar's packet as UTF-8 (a UTF-16 file converted), read without ever
// blocking: Exists is false when there is no file. Refuses, with the user's
// text in Error, what is not a regular file, what is larger than 16 MB and
// what cannot be read; messages name Name (the file's name when empty).
bool ReadSidecarPacket(const QString &SidecarFile, QByteArray &Packet, bool &Exists, QString &Error,
                       const QString &Name = {});

// The keywords (dc:subject) of a sidecar; none when it is missing or cannot
// be read (writing it then says why). Parses in this process.
QStringList ReadSidecarKeywords(const QString &SidecarFile);

// Applies the model's XMP keys to the sidecar (created when missing) in
// this process, as the scan writer does: a file that is not XMP is refused
// unchanged. False with Error when anything fails, the sidecar then as it was.
bool WriteXmpSidecar(const QString &SidecarFile, const TScanMetadata &Model, QString &Error);

} // namespace halvex
