// Sidecars are written in-process with libexiv2's XMP parser: exiv2's own
// handling of .xmp files converts properties to EXIF and back, which loses
// new values to the file's old ones.
#include "images/xmp_sidecar.h"

#include "images/exif_metadata.h"
#include "images/scan_files.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <exiv2/exiv2.hpp>

namespace halvex {

namespace {

std::string Utf8(const QString &Text)
{
    return Text.toUtf8().toStdString();
}

QByteArray FileBytes(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decodes the sidecar; an empty packet when the file does not exist.
bool ReadPacket(const QString &SidecarFile, Exiv2::XmpData &Data, QString &Error)
{
    Data.clear();
    if (!QFileInfo::exists(SidecarFile))
        return true;
    QFile file(SidecarFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("Cannot read the sidecar \"%1\": %2").arg(SidecarFile, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return true; // an empty file is a sidecar without properties
    if (Exiv2::XmpParser::decode(Data, std::string(bytes.constData(), size_t(bytes.size()))) != 0) {
        Error = QStringLiteral("The sidecar \"%1\" is not valid XMP.").arg(SidecarFile);
        return false;
    }
    return true;
}

bool IsBelow(const std::string &Key, const std::string &Parent)
{
    return Key.size() > Parent.size() && Key.compare(0, Parent.size(), Parent) == 0
           && (Key[Parent.size()] == '/' || Key[Parent.size()] == '[');
}

void Delete(Exiv2::XmpData &Data, const std::string &Key)
{
    for (auto it = Data.begin(); it != Data.end();) {
        if (it->key() == Key || IsBelow(it->key(), Key))
            it = Data.erase(it);
        else
            ++it;
    }
}

void Set(Exiv2::XmpData &Data, const TMetadataEdit &Edit)
{
    const std::string key = Utf8(Edit.Key);
    const std::string text = Utf8(Edit.Value);
    const auto existing = Data.findKey(Exiv2::XmpKey(key));
    const Exiv2::TypeId type = Exiv2::TypeInfo::typeId(Utf8(Edit.Type));
    Exiv2::Value::AutoPtr value;
    // An array gains the item and a language alternative keeps its other
    // languages; a text is new (a decoded one may carry a qualifier).
    if (existing != Data.end() && existing->typeId() == type && type != Exiv2::xmpText)
        value = existing->getValue();
    else
        value = Exiv2::Value::create(type);
    // Texts are set as they are: read() would take a leading "type=" or
    // "lang=" for a qualifier.
    if (auto *plain = dynamic_cast<Exiv2::XmpTextValue *>(value.get()))
        plain->value_ = text;
    else if (auto *langAlt = dynamic_cast<Exiv2::LangAltValue *>(value.get()))
        langAlt->value_["x-default"] = text;
    else
        value->read(text); // an array gains an item
    if (existing != Data.end())
        existing->setValue(value.get());
    else
        Data.add(Exiv2::XmpKey(key), value.get());
}

// Empty when Written holds exactly Bytes and every property of Intended
// reads back from it. Values are compared as bytes: libexiv2's reading
// takes a text beginning "type=" for a qualifier, ExifTool does not.
QString CheckWritten(const QString &Written, const QByteArray &Bytes, const Exiv2::XmpData &Intended)
{
    if (FileBytes(Written) != Bytes)
        return QStringLiteral("the file differs from what was written");
    Exiv2::XmpData read;
    QString error;
    if (!ReadPacket(Written, read, error))
        return error;
    for (const auto &datum : Intended)
        if (read.findKey(Exiv2::XmpKey(datum.key())) == read.end())
            return QStringLiteral("%1 was not written").arg(QString::fromStdString(datum.key()));
    return {};
}

bool WriteNew(const QString &Path, const QByteArray &Bytes, QString &Error)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Bytes) != Bytes.size()
        || !file.flush()) {
        Error = file.errorString();
        return false;
    }
    file.close();
    return SyncFile(Path, Error);
}

} // namespace

QStringList ReadSidecarKeywords(const QString &SidecarFile)
{
    QStringList keywords;
    try {
        InitExiv2();
        Exiv2::XmpData data;
        QString error;
        if (!ReadPacket(SidecarFile, data, error))
            return {};
        const auto it = data.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
        if (it != data.end())
            for (long i = 0; i < it->count(); ++i)
                keywords << QString::fromStdString(it->toString(i));
    } catch (const Exiv2::AnyError &) {
        return {};
    }
    return keywords;
}

namespace {

// The sidecar's packet with the edits applied (Data) and as the file's bytes.
bool ComposeSidecar(const QString &SidecarFile, const QList<TMetadataEdit> &Edits, Exiv2::XmpData &Data,
                    QByteArray &Bytes, QString &Error)
{
    try {
        InitExiv2();
        if (!ReadPacket(SidecarFile, Data, Error))
            return false;
        for (const TMetadataEdit &edit : Edits) {
            switch (edit.Kind) {
            case TMetadataEdit::TKind::Register:
                Exiv2::XmpProperties::registerNs(Utf8(edit.Value), Utf8(edit.Key));
                break;
            case TMetadataEdit::TKind::Delete:
                Delete(Data, Utf8(edit.Key));
                break;
            case TMetadataEdit::TKind::Set:
            case TMetadataEdit::TKind::Add:
                Set(Data, edit);
                break;
            }
        }
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, Data,
                                     Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitPacketWrapper)
            != 0) {
            Error = QStringLiteral("Cannot encode the XMP of the sidecar.");
            return false;
        }
        Bytes = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                + QByteArray(packet.data(), qsizetype(packet.size()));
        return true;
    } catch (const Exiv2::AnyError &error) {
        Error = QString::fromLocal8Bit(error.what());
        return false;
    }
}

// A hidden file beside the sidecar, removed when it goes unless it became
// the sidecar.
class TSidecarWorkFile {
public:
    explicit TSidecarWorkFile(const QString &SidecarFile) : FSidecar(SidecarFile) {}
    ~TSidecarWorkFile()
    {
        if (!FPath.isEmpty())
            QFile::remove(FPath);
    }
    TSidecarWorkFile(const TSidecarWorkFile &) = delete;
    TSidecarWorkFile &operator=(const TSidecarWorkFile &) = delete;

    bool Write(const QByteArray &Bytes, QString &Error)
    {
        QTemporaryFile reserve(WorkCopyTemplate(FSidecar));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            Error = reserve.errorString();
            return false;
        }
        FPath = reserve.fileName();
        reserve.close();
        return WriteNew(FPath, Bytes, Error);
    }
    const QString &Path() const { return FPath; }
    // Gives it the permissions and puts it in the sidecar's place.
    bool Replace(QFileDevice::Permissions Permissions, QString &Error)
    {
        if (!QFile::setPermissions(FPath, Permissions)) {
            Error = QStringLiteral("its permissions cannot be set");
            return false;
        }
        if (!ReplaceFile(FPath, FSidecar, Error))
            return false;
        FPath.clear();
        return true;
    }

private:
    QString FSidecar;
    QString FPath;
};

} // namespace

bool WriteXmpSidecar(const QString &SidecarFile, const QList<TMetadataEdit> &Edits, QString &Error)
{
    const QFileInfo info(SidecarFile);
    const bool exists = info.exists();
    if (exists && (!info.isFile() || !info.isWritable())) {
        Error = QStringLiteral("The sidecar file is read-only.");
        return false;
    }
    Exiv2::XmpData data;
    QByteArray bytes;
    if (!ComposeSidecar(SidecarFile, Edits, data, bytes, Error))
        return false;

    TSidecarWorkFile work(SidecarFile);
    QString cause;
    if (!work.Write(bytes, cause)) {
        Error = QStringLiteral("Cannot write the sidecar: %1").arg(cause);
        return false;
    }
    QString damage;
    try {
        damage = CheckWritten(work.Path(), bytes, data);
    } catch (const Exiv2::AnyError &error) {
        damage = QString::fromLocal8Bit(error.what());
    }
    if (!damage.isEmpty()) {
        Error = QStringLiteral("The sidecar was not written completely: %1.").arg(damage);
        return false;
    }
    // A new sidecar is readable by all, as photo managers create theirs.
    const QFileDevice::Permissions permissions =
        exists ? QFile::permissions(SidecarFile)
               : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!work.Replace(permissions, cause)) {
        Error = QStringLiteral("Cannot replace the sidecar: %1").arg(cause);
        return false;
    }
    return true;
}

} // namespace halvex
