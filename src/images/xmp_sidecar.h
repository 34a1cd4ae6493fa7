#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// XMP sidecars of raw files: the metadata a photo manager keeps beside a raw
// file it never writes into. A sidecar is updated, not replaced: properties
// Halvex does not write (a raw editor's history) stay as they were.
namespace halvex {

// One change of a sidecar's XMP, as the embedder composes it.
struct TXmpEdit {
    enum class TKind {
        RegisterNamespace, // Key: the prefix, Value: the namespace URI
        Set,               // as exiv2's "set": an array (XmpBag, XmpSeq) gains Value
        Delete,            // the property with its array items or structure fields
    };
    TKind Kind = TKind::Set;
    QString Key;  // "Xmp.dc.title"
    QString Type; // exiv2's type name: "XmpText", "XmpBag", "XmpSeq", "LangAlt"
    QString Value;
};

// The keywords (dc:subject) of a sidecar; none when it is missing or cannot
// be read (writing it then says why).
QStringList ReadSidecarKeywords(const QString &SidecarFile);

// Applies the edits to the sidecar's XMP, or to an empty one when the file
// does not exist yet, and writes the result into a hidden file beside it,
// which replaces the sidecar in one rename once it reads back with every
// property it should hold. False with Error when anything fails; the
// sidecar is then as it was.
bool WriteXmpSidecar(const QString &SidecarFile, const QList<TXmpEdit> &Edits, QString &Error);

} // namespace halvex
