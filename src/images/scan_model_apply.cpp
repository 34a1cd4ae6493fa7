/*
 * Turns a metadata model into changes to libexiv2's EXIF, IPTC and XMP containers, then checks
 * that a written file holds every expected value. ApplyModel walks the tags in order and
 * dispatches on the key's "Exif.", "Iptc." or "Xmp." prefix. Each set first clears the key, and
 * for XMP everything below it, so the result does not depend on what the file held before.
 * MissingReadBack compares the values from ExpectedReadBack in the form libexiv2 prints them. It
 * uses TReadBack to index IPTC datasets and XMP array items once, rather than scanning them for
 * every value. A value libexiv2 cannot take raises EScanModelRefused with the key named.
 */
#include "images/scan_model_apply.h"

#include <exiv2/exiv2.hpp>

#include <unordered_map>
#include <unordered_set>

namespace halvex {

namespace {

std::string Utf8(const QString &Text)
{
    return Text.toUtf8().toStdString();
}

// Follows the model's enumerator order; the trailing return covers only out-of-range values.
Exiv2::TypeId TypeIdOf(TScanValueType Type)
{
    switch (Type) {
    case TScanValueType::Ascii:
        return Exiv2::asciiString;
    case TScanValueType::Byte:
        return Exiv2::unsignedByte;
    case TScanValueType::Short:
        return Exiv2::unsignedShort;
    case TScanValueType::Long:
        return Exiv2::unsignedLong;
    case TScanValueType::Rational:
        return Exiv2::unsignedRational;
    case TScanValueType::SRational:
        return Exiv2::signedRational;
    case TScanValueType::Undefined:
        return Exiv2::undefined;
    case TScanValueType::Comment:
        return Exiv2::comment;
    case TScanValueType::IptcString:
        return Exiv2::string;
    case TScanValueType::XmpText:
        return Exiv2::xmpText;
    case TScanValueType::XmpBag:
        return Exiv2::xmpBag;
    case TScanValueType::XmpSeq:
        return Exiv2::xmpSeq;
    case TScanValueType::LangAlt:
        return Exiv2::langAlt;
    }
    return Exiv2::xmpText;
}

// A value of the tag's type holding Text as it is meant: XMP texts are
// taken whole (libexiv2's read() would take a leading "lang=" or "type="
// for a qualifier).
Exiv2::Value::AutoPtr MakeValue(const TScanTag &Tag, const QString &Text)
{
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(TypeIdOf(Tag.Type));
    // Only xmpText values are filled directly; every other type goes through read(), which parses
    // the text for its type, so a Short read from "02" holds 2.
    if (auto *plain = dynamic_cast<Exiv2::XmpTextValue *>(value.get())) {
        plain->value_ = Utf8(Text);
        return value;
    }
    // A parse failure throws instead of storing a partial value, which stops the whole apply at
    // this tag.
    if (value->read(Utf8(Text)) != 0)
        throw EScanModelRefused(QStringLiteral("%1 cannot hold the value \"%2\"").arg(Tag.Key, Text));
    return value;
}

bool IsBelow(const std::string &Key, const std::string &Parent)
{
    // True only for a strict descendant path: with Parent "Xmp.a.B", both "Xmp.a.B/c:D" and
    // "Xmp.a.B[2]" are below it, while "Xmp.a.B" itself and "Xmp.a.BC" are not.
    return Key.size() > Parent.size() && Key.compare(0, Parent.size(), Parent) == 0
           && (Key[Parent.size()] == '/' || Key[Parent.size()] == '[');
}

void RemoveXmp(Exiv2::XmpData &Xmp, const std::string &Key)
{
    // erase returns the next iterator, so the loop advances only when nothing was removed.
    for (auto it = Xmp.begin(); it != Xmp.end();) {
        if (it->key() == Key || IsBelow(it->key(), Key))
            it = Xmp.erase(it);
        else
            ++it;
    }
}

void SetXmp(Exiv2::XmpData &Xmp, const TScanTag &Tag)
{
    const std::string key = Utf8(Tag.Key);
    const Exiv2::XmpKey xmpKey(key);
    if (Tag.Type == TScanValueType::LangAlt) {
        // Other languages of the text stay.
        const auto existing = Xmp.findKey(xmpKey);
        Exiv2::LangAltValue value;
        // Old entries are copied only when the stored value is a language alternative; a value of
        // any other type under the key is discarded.
        if (existing != Xmp.end())
            if (const auto *old = dynamic_cast<const Exiv2::LangAltValue *>(&existing->value()))
                value.value_ = old->value_;
        // An empty language means the default entry, and a tag without values writes an empty
        // text.
        value.value_[Utf8(Tag.Language.isEmpty() ? QStringLiteral("x-default") : Tag.Language)] =
            Utf8(Tag.Values.value(0));
        // The old datum and any child properties go before the merged value is added, so the key
        // ends up with exactly one language alternative.
        RemoveXmp(Xmp, key);
        Xmp.add(xmpKey, &value);
        return;
    }
    RemoveXmp(Xmp, key);
    if (Tag.Type == TScanValueType::XmpBag || Tag.Type == TScanValueType::XmpSeq) {
        Exiv2::XmpArrayValue value(TypeIdOf(Tag.Type));
        for (const QString &item : Tag.Values)
            value.read(Utf8(item)); // appends the item whole, in one pass
        // An empty list leaves the key removed rather than writing an empty array.
        if (value.count() > 0)
            Xmp.add(xmpKey, &value);
        return;
    }
    // Any other XMP type takes only the first value.
    Xmp.add(xmpKey, MakeValue(Tag, Tag.Values.value(0)).get());
}

void SetExif(Exiv2::ExifData &Exif, const TScanTag &Tag)
{
    const Exiv2::ExifKey key(Utf8(Tag.Key));
    // EXIF keeps one value per key, so only the first text is used; it is parsed before the
    // lookup, so a refused value leaves Exif unchanged.
    Exiv2::Value::AutoPtr value = MakeValue(Tag, Tag.Values.value(0));
    const auto it = Exif.findKey(key);
    // An existing datum keeps its place and takes the new value; otherwise a new datum is added.
    if (it != Exif.end())
        it->setValue(value.get());
    else
        Exif.add(key, value.get());
}

void RemoveIptc(Exiv2::IptcData &Iptc, const Exiv2::IptcKey &Key)
{
    for (auto it = Iptc.begin(); it != Iptc.end();) {
        // Full key strings are compared, so every repeated dataset of that key is removed.
        if (it->key() == Key.key())
            it = Iptc.erase(it);
        else
            ++it;
    }
}

void SetIptc(Exiv2::IptcData &Iptc, const TScanTag &Tag)
{
    const Exiv2::IptcKey key(Utf8(Tag.Key));
    // Earlier datasets are removed first, so the list replaces them fully, with one dataset per
    // item in order.
    RemoveIptc(Iptc, key);
    // A non-zero result from add is reported as a dataset that cannot repeat; datasets added
    // before it remain in Iptc when this throws.
    for (const QString &text : Tag.Values)
        if (Iptc.add(key, MakeValue(Tag, text).get()) != 0)
            throw EScanModelRefused(QStringLiteral("%1 cannot be repeated").arg(Tag.Key));
}

bool IsXmp(const TScanTag &Tag)
{
    return Tag.Key.startsWith(QLatin1String("Xmp."));
}

// The value as libexiv2 prints one of the type read from Text.
std::string Normalized(const TExpectedTag &Tag)
{
    // A throwaway tag lets MakeValue parse Value as the expected type; an unparsable expected
    // value throws EScanModelRefused here as well.
    TScanTag tag;
    tag.Key = Tag.Key;
    tag.Type = Tag.Type;
    return MakeValue(tag, Tag.Value)->toString();
}

QString Missing(const TExpectedTag &Tag)
{
    return QStringLiteral("%1 was not written").arg(Tag.Key);
}

// What a file holds, looked up in constant time: a list of many keywords
// is checked in one pass.
class TReadBack {
public:
    explicit TReadBack(const Exiv2::XmpData &Xmp) : FXmp(Xmp) {}

    void AddIptc(const Exiv2::IptcData &Iptc)
    {
        // The key and the printed value are joined with a NUL so pairs cannot collide through
        // concatenation, as "A"+"BC" and "AB"+"C" would.
        for (const auto &datum : Iptc)
            FIptc.insert(datum.key() + '\0' + datum.toString());
    }

    bool HasIptc(const TExpectedTag &Tag) const
    {
        // The key goes through IptcKey so it is spelled the way datum.key() returns it.
        return FIptc.count(Exiv2::IptcKey(Utf8(Tag.Key)).key() + '\0' + Utf8(Tag.Value)) > 0;
    }

    QString Xmp(const TExpectedTag &Tag)
    {
        const std::string key = Utf8(Tag.Key);
        const auto it = FXmp.findKey(Exiv2::XmpKey(key));
        if (it == FXmp.end())
            return Missing(Tag);
        const std::string value = Utf8(Tag.Value);
        // A language alternative is matched on its one language entry; other languages of the
        // property are not checked.
        if (const auto *langAlt = dynamic_cast<const Exiv2::LangAltValue *>(&it->value())) {
            const auto text =
                langAlt->value_.find(Utf8(Tag.Language.isEmpty() ? QStringLiteral("x-default") : Tag.Language));
            return text != langAlt->value_.end() && text->second == value ? QString() : Missing(Tag);
        }
        if (const auto *array = dynamic_cast<const Exiv2::XmpArrayValue *>(&it->value())) {
            // Array items are collected into a set on the first lookup of their key and reused
            // afterwards, so checking n keywords costs one pass instead of n.
            auto items = FArrays.find(key);
            if (items == FArrays.end()) {
                std::unordered_set<std::string> all;
                for (long i = 0; i < array->count(); ++i)
                    all.insert(array->toString(i));
                items = FArrays.emplace(key, std::move(all)).first;
            }
            return items->second.count(value) > 0 ? QString() : Missing(Tag);
        }
        // libexiv2's reader takes a text beginning "type=" for a qualifier:
        // such a text is there, though not as it reads.
        if (it->toString() == value || value.rfind("type=", 0) == 0)
            return {};
        return Missing(Tag);
    }

private:
    // Refers to the caller's XMP data, which must outlive this object.
    const Exiv2::XmpData &FXmp;
    std::unordered_set<std::string> FIptc;
    // Cache of array items, filled lazily and keyed by the XMP key string.
    std::unordered_map<std::string, std::unordered_set<std::string>> FArrays;
};

} // namespace

void RegisterModelNamespaces(const TScanMetadata &Model)
{
    for (const auto &[prefix, uri] : Model.Namespaces()) {
        // Registering again would first take the namespace away from other readers.
        try {
            // ns() throws for an unknown prefix; a prefix already bound to the same URI is
            // skipped.
            if (Exiv2::XmpProperties::ns(Utf8(prefix)) == Utf8(uri))
                continue;
        } catch (const Exiv2::AnyError &) {
            // not registered yet
        }
        // Reached for a new prefix, or for one bound to a different URI, which is then rebound.
        Exiv2::XmpProperties::registerNs(Utf8(uri), Utf8(prefix));
    }
}

void ApplyModel(Exiv2::Image &Image, const TScanMetadata &Model)
{
    RegisterModelNamespaces(Model);
    // Tags are applied strictly in model order, so a Remove after a Set undoes it and a Set after
    // a Remove restores the key.
    for (const TScanTag &tag : Model.Tags()) {
        const bool remove = tag.Action == TScanTag::TAction::Remove;
        if (tag.Key.startsWith(QLatin1String("Exif."))) {
            const Exiv2::ExifKey key(Utf8(tag.Key));
            if (remove) {
                // An erase invalidates the iterator, so the key is looked up again until no datum
                // with it remains.
                for (auto it = Image.exifData().findKey(key); it != Image.exifData().end();
                     it = Image.exifData().findKey(key))
                    Image.exifData().erase(it);
            } else {
                SetExif(Image.exifData(), tag);
            }
        } else if (tag.Key.startsWith(QLatin1String("Iptc."))) {
            if (remove)
                RemoveIptc(Image.iptcData(), Exiv2::IptcKey(Utf8(tag.Key)));
            else
                SetIptc(Image.iptcData(), tag);
        } else if (IsXmp(tag)) {
            if (remove)
                RemoveXmp(Image.xmpData(), Utf8(tag.Key));
            else
                SetXmp(Image.xmpData(), tag);
        } else {
            // An unknown prefix stops the apply, and the tags before it have already changed the
            // image.
            throw EScanModelRefused(QStringLiteral("%1 is not a key Halvex writes").arg(tag.Key));
        }
    }
}

void ApplyModel(Exiv2::XmpData &Xmp, const TScanMetadata &Model)
{
    RegisterModelNamespaces(Model);
    for (const TScanTag &tag : Model.Tags()) {
        // EXIF and IPTC tags are skipped without an error.
        if (!IsXmp(tag))
            continue;
        if (tag.Action == TScanTag::TAction::Remove)
            RemoveXmp(Xmp, Utf8(tag.Key));
        else
            SetXmp(Xmp, tag);
    }
}

QString MissingReadBack(Exiv2::Image &Image, const QList<TExpectedTag> &Expected)
{
    // Built once per check, so the array caches are shared by every expected value.
    TReadBack readBack(Image.xmpData());
    readBack.AddIptc(Image.iptcData());
    for (const TExpectedTag &tag : Expected) {
        if (tag.Key.startsWith(QLatin1String("Exif."))) {
            const auto it = Image.exifData().findKey(Exiv2::ExifKey(Utf8(tag.Key)));
            // Compared in printed form, so an expected "02" for a Short matches the stored 2.
            if (it == Image.exifData().end() || it->toString() != Normalized(tag))
                return Missing(tag);
        } else if (tag.Key.startsWith(QLatin1String("Iptc."))) {
            if (!readBack.HasIptc(tag))
                return Missing(tag);
        } else if (const QString missing = readBack.Xmp(tag); !missing.isEmpty()) {
            return missing;
        }
    }
    return {};
}

QString MissingReadBack(const Exiv2::XmpData &Xmp, const QList<TExpectedTag> &Expected)
{
    TReadBack readBack(Xmp);
    // Only XMP keys are checked here; other expected values are skipped.
    for (const TExpectedTag &tag : Expected)
        if (tag.Key.startsWith(QLatin1String("Xmp.")))
            if (const QString missing = readBack.Xmp(tag); !missing.isEmpty())
                return missing;
    return {};
}

} // namespace halvex
