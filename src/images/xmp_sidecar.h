#pragma once

#include "images/metadata_edit.h"

#include <QList>
#include <QString>
#include <QStringList>

// XMP sidecars of raw files: the metadata a photo manager keeps beside a raw
// file it never writes into. A sidecar is updated, not replaced: properties
// Halvex does not write (a raw editor's history) stay as they were.
namespace halvex {

// The keywords (dc:subject) of a sidecar; none when it is missing or cannot
// be read (writing it then says why).
QStringList ReadSidecarKeywords(const QString &SidecarFile);

// Applies the edits (Set, Delete, Register; a text as it is meant, with no
// exiv2 qualifier) to the sidecar's XMP, or to an empty one when the file
// does not exist yet, and writes the result into a hidden file beside it,
// which replaces the sidecar in one rename once it reads back with every
// property it should hold. False with Error when anything fails; the
// sidecar is then as it was.
bool WriteXmpSidecar(const QString &SidecarFile, const QList<TMetadataEdit> &Edits, QString &Error);

} // namespace halvex
