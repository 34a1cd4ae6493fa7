/*
 * Keeps a metadata model as an ordered list of set and remove actions plus XMP namespace
 * registrations, and derives the values a written file must read back. Every setter only appends,
 * so a later entry overrides an earlier one for the same key; Find and ExpectedReadBack depend on
 * that order. Serialize and Deserialize carry namespaces and then tags through a version-pinned
 * QDataStream, and Deserialize refuses input that does not parse exactly to its end.
 */
#include "images/scan_metadata.h"

#include <QDataStream>
#include <QIODevice>

namespace halvex {

namespace {

constexpr quint32 kModelMagic = 0x48534d31; // "HSM1"

} // namespace

// IptcString is the one enumerator whose name differs from its own, giving "String".
const char *ScanValueTypeName(TScanValueType Type)
{
    switch (Type) {
    case TScanValueType::Ascii:
        return "Ascii";
    case TScanValueType::Byte:
        return "Byte";
    case TScanValueType::Short:
        return "Short";
    case TScanValueType::Long:
        return "Long";
    case TScanValueType::Rational:
        return "Rational";
    case TScanValueType::SRational:
        return "SRational";
    case TScanValueType::Undefined:
        return "Undefined";
    case TScanValueType::Comment:
        return "Comment";
    case TScanValueType::IptcString:
        return "String";
    case TScanValueType::XmpText:
        return "XmpText";
    case TScanValueType::XmpBag:
        return "XmpBag";
    case TScanValueType::XmpSeq:
        return "XmpSeq";
    case TScanValueType::LangAlt:
        return "LangAlt";
    }
    // Reached only for a value outside the enumerators, which falls back to the XMP text name.
    return "XmpText";
}

void TScanMetadata::RegisterNamespace(const QString &Prefix, const QString &Uri)
{
    // A repeated prefix is ignored, so the first URI given for it is kept.
    for (const auto &[prefix, uri] : std::as_const(FNamespaces))
        if (prefix == Prefix)
            return;
    FNamespaces.append({Prefix, Uri});
}

void TScanMetadata::Set(const QString &Key, TScanValueType Type, const QString &Value)
{
    TScanTag tag;
    tag.Key = Key;
    tag.Type = Type;
    tag.Values = {Value};
    FTags.append(tag);
}

void TScanMetadata::SetLangAlt(const QString &Key, const QString &Value, const QString &Language)
{
    TScanTag tag;
    tag.Key = Key;
    tag.Type = TScanValueType::LangAlt;
    tag.Values = {Value};
    tag.Language = Language;
    FTags.append(tag);
}

// An empty list is stored as is; Writes ignores such a tag and ExpectedReadBack expects nothing
// from it.
void TScanMetadata::SetList(const QString &Key, TScanValueType Type, const QStringList &Values)
{
    TScanTag tag;
    tag.Key = Key;
    tag.Type = Type;
    tag.Values = Values;
    FTags.append(tag);
}

void TScanMetadata::Remove(const QString &Key)
{
    TScanTag tag;
    tag.Action = TScanTag::TAction::Remove;
    tag.Key = Key;
    FTags.append(tag);
}

const TScanTag *TScanMetadata::Find(const QString &Key) const
{
    // Searching from the end returns the latest action on the key, which may be a Remove; the
    // pointer is valid only until the tag list changes.
    for (auto it = FTags.crbegin(); it != FTags.crend(); ++it)
        if (it->Key == Key)
            return &*it;
    return nullptr;
}

bool TScanMetadata::Writes(const QString &KeyPrefix) const
{
    // The prefix is compared as plain text, so "Xmp.d" also matches keys that begin "Xmp.dc".
    for (const TScanTag &tag : FTags)
        if (tag.Action == TScanTag::TAction::Set && !tag.Values.isEmpty() && tag.Key.startsWith(KeyPrefix))
            return true;
    return false;
}

QList<TExpectedTag> TScanMetadata::ExpectedReadBack() const
{
    // Only what stands after the last removal of its key counts.
    QList<TExpectedTag> expected;
    for (qsizetype i = 0; i < FTags.size(); ++i) {
        const TScanTag &tag = FTags.at(i);
        if (tag.Action != TScanTag::TAction::Set)
            continue;
        bool replaced = false;
        // A later tag with the same key drops this Set, whatever that tag's action. A later Remove
        // of a parent drops it too: removing "Xmp.a.B" drops "Xmp.a.B/c:D" and "Xmp.a.B[1]", but
        // not "Xmp.a.BC". A later Set of the parent does not drop it.
        for (qsizetype j = i + 1; j < FTags.size() && !replaced; ++j) {
            const QString &later = FTags.at(j).Key;
            replaced = later == tag.Key
                       || (FTags.at(j).Action == TScanTag::TAction::Remove && tag.Key.startsWith(later)
                           && tag.Key.size() > later.size()
                           && (tag.Key.at(later.size()) == QLatin1Char('/')
                               || tag.Key.at(later.size()) == QLatin1Char('[')));
        }
        if (replaced)
            continue;
        for (const QString &value : tag.Values)
            expected.append({tag.Key, tag.Type, value, tag.Language});
    }
    return expected;
}

QByteArray TScanMetadata::Serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kModelMagic << quint32(FNamespaces.size());
    for (const auto &[prefix, uri] : FNamespaces)
        out << prefix << uri;
    out << quint32(FTags.size());
    for (const TScanTag &tag : FTags) {
        // Each tag is written as action, key, type, values, language, a flag for whether Before is
        // present, and Before's list; Deserialize reads back the same sequence.
        out << quint8(tag.Action) << tag.Key << quint8(tag.Type) << tag.Values << tag.Language
            << bool(tag.Before.has_value()) << tag.Before.value_or(QStringList());
    }
    return bytes;
}

bool TScanMetadata::Deserialize(const QByteArray &Bytes, TScanMetadata &Model)
{
    QDataStream in(Bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    if (magic != kModelMagic || count > 1000)
        return false;
    // The model is built in a local, so Model is left unchanged whenever false is returned.
    TScanMetadata model;
    // The loop stops once the stream fails, for example on reading past the end; the status check
    // below then rejects the bytes.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString prefix, uri;
        in >> prefix >> uri;
        model.FNamespaces.append({prefix, uri});
    }
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TScanTag tag;
        quint8 action = 0;
        quint8 type = 0;
        bool hasBefore = false;
        QStringList before;
        in >> action >> tag.Key >> type >> tag.Values >> tag.Language >> hasBefore >> before;
        // Numbers past the last enumerator are refused rather than cast.
        if (action > quint8(TScanTag::TAction::Remove) || type > quint8(TScanValueType::LangAlt))
            return false;
        tag.Action = TScanTag::TAction(action);
        tag.Type = TScanValueType(type);
        // The flag tells "nothing known" apart from a known empty list.
        if (hasBefore)
            tag.Before = before;
        model.FTags.append(tag);
    }
    // Trailing bytes after the last tag also make the input invalid.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    Model = std::move(model);
    return true;
}

} // namespace halvex
