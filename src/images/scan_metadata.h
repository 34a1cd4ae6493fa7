#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What Halvex writes into one scan or sidecar, as typed values: composed
// once per frame, applied by the scan writer, and the source of what the
// written file must read back. No text of any program's command syntax.
namespace halvex {

// The value types of the keys Halvex writes (EXIF, IPTC and XMP kinds).
enum class TScanValueType : quint8 {
    Ascii,
    Byte,
    Short,
    Long,
    Rational,
    SRational,
    Undefined,
    Comment,
    IptcString,
    XmpText,
    XmpBag,
    XmpSeq,
    LangAlt,
};

// libexiv2's name of the type ("Ascii", "String", "XmpBag", ...).
const char *ScanValueTypeName(TScanValueType Type);

// One key of the model: set to Values, or removed with everything below it.
struct TScanTag {
    enum class TAction : quint8 { Set, Remove };
    TAction Action = TAction::Set;
    QString Key; // "Exif.Photo.FNumber", "Iptc.Application2.Keywords", "Xmp.dc.subject"
    TScanValueType Type = TScanValueType::XmpText;
    // One value, or the items of a list: an XMP bag or sequence, or a
    // repeated IPTC dataset. EXIF values in their text form ("28/10", "2 3 0 0").
    QStringList Values;
    // A language alternative's language ("x-default"); other languages stay.
    QString Language;
    // What the file held under the key before, when known: lets a later run
    // put it back once the library no longer holds the value.
    std::optional<QStringList> Before;

    bool operator==(const TScanTag &Other) const = default;
};

// One value the written file must hold.
struct TExpectedTag {
    QString Key;
    TScanValueType Type = TScanValueType::XmpText;
    QString Value;
    QString Language; // LangAlt only
};

class TScanMetadata {
public:
    // An XMP namespace the keys use that libexiv2 may not know.
    void RegisterNamespace(const QString &Prefix, const QString &Uri);
    void Set(const QString &Key, TScanValueType Type, const QString &Value);
    void SetLangAlt(const QString &Key, const QString &Value, const QString &Language = QStringLiteral("x-default"));
    // Replaces every value of the key with this list (one dataset each for IPTC).
    void SetList(const QString &Key, TScanValueType Type, const QStringList &Values);
    void Remove(const QString &Key);
    void Append(const TScanTag &Tag) { FTags.append(Tag); }

    const QList<TScanTag> &Tags() const { return FTags; }
    const QList<std::pair<QString, QString>> &Namespaces() const { return FNamespaces; }
    // The last tag of the key, or null.
    const TScanTag *Find(const QString &Key) const;
    bool Writes(const QString &KeyPrefix) const;
    bool IsEmpty() const { return FTags.isEmpty(); }

    // Every value a file written from the model must read back.
    QList<TExpectedTag> ExpectedReadBack() const;

    QByteArray Serialize() const;
    // False when the bytes are not a model.
    static bool Deserialize(const QByteArray &Bytes, TScanMetadata &Model);

    bool operator==(const TScanMetadata &Other) const = default;

private:
    QList<std::pair<QString, QString>> FNamespaces;
    QList<TScanTag> FTags;
};

} // namespace halvex
