#pragma once

#include "images/metadata_edit.h"

#include <QList>
#include <QString>

namespace halvex {

// Writes the scan with the edits applied into Target (an existing work file,
// truncated) without running the exiv2 program: libexiv2 reads the scan
// from a private mapping, so the scan itself is never written, builds the new
// file in memory and it goes into Target in one piece. The edits mean what
// they mean to the exiv2 program ("set" changes the first dataset of a key
// and keeps its value type unless another is named, "add" adds one, a
// deletion removes every dataset of the key). False with the cause in Error
// when a value is refused, the XMP cannot be encoded or a write fails (the
// system's words, "No space left on device"); Target then holds no usable
// file. Not safe to call from several threads at once (libexiv2's namespace
// registry is shared).
bool WriteScanFromMemory(const QString &Scan, const QList<TMetadataEdit> &Edits, const QString &Target,
                         QString &Error);

} // namespace halvex
