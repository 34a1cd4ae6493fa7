#pragma once

#include <QString>

namespace halvex {

// One change to a scan's metadata, as a line of an exiv2 command file means
// it once exiv2 has unescaped it: Value is the text exiv2 reads into a value
// of Type. Register names an XMP namespace: Key is the prefix, Value the URI.
struct TMetadataEdit {
    enum class TKind { Set, Add, Delete, Register };
    TKind Kind = TKind::Set;
    QString Key;
    QString Type;
    QString Value;
};

} // namespace halvex
