#include "images/scan_memory_write.h"

#include "images/exif_metadata.h"
#include "images/scan_files.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvex {

namespace {

QString SystemError(int Code)
{
    return QString::fromLocal8Bit(std::strerror(Code));
}

// A descriptor closed when it goes out of scope.
struct TFd {
    int Fd = -1;
    explicit TFd(int F) : Fd(F) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
};

// A file mapped copy-on-write: libexiv2 may change the bytes it was given
// (an edit that fits in place), and those changes never reach the file.
struct TPrivateMapping {
    void *Data = MAP_FAILED;
    size_t Size = 0;
    ~TPrivateMapping()
    {
        if (Data != MAP_FAILED)
            ::munmap(Data, Size);
    }
};

// Thrown inside the edit loop; its text is the user's.
struct TEditRefused {
    QString Message;
};

Exiv2::TypeId TypeOf(const TMetadataEdit &Edit)
{
    const Exiv2::TypeId type = Exiv2::TypeInfo::typeId(Edit.Type.toStdString());
    if (type == Exiv2::invalidTypeId)
        throw TEditRefused{QStringLiteral("%1: unknown value type %2").arg(Edit.Key, Edit.Type)};
    return type;
}

void ReadValue(Exiv2::Value &Value, const TMetadataEdit &Edit)
{
    if (Value.read(Edit.Value.toUtf8().toStdString()) != 0)
        throw TEditRefused{QStringLiteral("%1: the %2 value \"%3\" cannot be read").arg(Edit.Key, Edit.Type, Edit.Value)};
}

// "set": the first datum of the key takes the value, in its own type unless
// the edit names another; a missing one is added.
template <typename TData, typename TKey>
void SetIn(TData &Data, const TMetadataEdit &Edit)
{
    const TKey key(Edit.Key.toStdString());
    const Exiv2::TypeId type = TypeOf(Edit);
    const auto it = Data.findKey(key);
    Exiv2::Value::AutoPtr value;
    if (it != Data.end())
        value = it->getValue();
    if (!value.get() || value->typeId() != type)
        value = Exiv2::Value::create(type);
    ReadValue(*value, Edit);
    if (it != Data.end())
        it->setValue(value.get());
    else
        Data.add(key, value.get());
}

template <typename TData, typename TKey>
void DeleteIn(TData &Data, const TMetadataEdit &Edit)
{
    const TKey key(Edit.Key.toStdString());
    for (auto it = Data.findKey(key); it != Data.end(); it = Data.findKey(key))
        Data.erase(it);
}

void Apply(Exiv2::Image &Image, const TMetadataEdit &Edit)
{
    using TKind = TMetadataEdit::TKind;
    if (Edit.Kind == TKind::Register) {
        Exiv2::XmpProperties::registerNs(Edit.Value.toStdString(), Edit.Key.toStdString());
        return;
    }
    const bool exif = Edit.Key.startsWith(QLatin1String("Exif."));
    const bool iptc = Edit.Key.startsWith(QLatin1String("Iptc."));
    if (!exif && !iptc && !Edit.Key.startsWith(QLatin1String("Xmp.")))
        throw TEditRefused{QStringLiteral("%1: unknown key").arg(Edit.Key)};
    switch (Edit.Kind) {
    case TKind::Set:
        if (exif)
            SetIn<Exiv2::ExifData, Exiv2::ExifKey>(Image.exifData(), Edit);
        else if (iptc)
            SetIn<Exiv2::IptcData, Exiv2::IptcKey>(Image.iptcData(), Edit);
        else
            SetIn<Exiv2::XmpData, Exiv2::XmpKey>(Image.xmpData(), Edit);
        return;
    case TKind::Add: {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(TypeOf(Edit));
        ReadValue(*value, Edit);
        const std::string key = Edit.Key.toStdString();
        if (exif) {
            Image.exifData().add(Exiv2::ExifKey(key), value.get());
        } else if (iptc) {
            if (Image.iptcData().add(Exiv2::IptcKey(key), value.get()) != 0)
                throw TEditRefused{QStringLiteral("%1 cannot be repeated").arg(Edit.Key)};
        } else {
            Image.xmpData().add(Exiv2::XmpKey(key), value.get());
        }
        return;
    }
    case TKind::Delete:
        if (exif)
            DeleteIn<Exiv2::ExifData, Exiv2::ExifKey>(Image.exifData(), Edit);
        else if (iptc)
            DeleteIn<Exiv2::IptcData, Exiv2::IptcKey>(Image.iptcData(), Edit);
        else
            DeleteIn<Exiv2::XmpData, Exiv2::XmpKey>(Image.xmpData(), Edit);
        return;
    case TKind::Register:
        return;
    }
}

bool WriteAll(int Fd, const Exiv2::byte *Data, size_t Size)
{
    const size_t kPiece = kScanWritePiece;
    while (Size > 0) {
        const ssize_t n = ::write(Fd, Data, std::min(Size, kPiece));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += n;
        Size -= size_t(n);
    }
    return true;
}

} // namespace

bool WriteScanFromMemory(const QString &Scan, const QList<TMetadataEdit> &Edits, const QString &Target,
                         QString &Error)
{
    TFd in(::open(QFile::encodeName(Scan).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st = {};
    if (in.Fd < 0 || ::fstat(in.Fd, &st) != 0) {
        Error = SystemError(errno);
        return false;
    }
    if (st.st_size <= 0) {
        Error = QStringLiteral("the file is empty");
        return false;
    }
    TPrivateMapping mapping;
    mapping.Size = size_t(st.st_size);
    // Populated at once: libexiv2 reads every page when it copies the picture.
    mapping.Data = ::mmap(nullptr, mapping.Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, in.Fd, 0);
    if (mapping.Data == MAP_FAILED) {
        Error = SystemError(errno);
        return false;
    }
    try {
        InitExiv2();
        // Declared after the mapping: the image, which points into it, goes first.
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(static_cast<const Exiv2::byte *>(mapping.Data), long(mapping.Size));
        image->readMetadata();
        for (const TMetadataEdit &edit : Edits)
            Apply(*image, edit);
        // libexiv2 would write the file without the XMP and only log why.
        std::string packet;
        if (!image->xmpData().empty() && Exiv2::XmpParser::encode(packet, image->xmpData()) > 1) {
            Error = QStringLiteral("Failed to encode XMP metadata");
            return false;
        }
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        if (io.open() != 0) {
            Error = QStringLiteral("the new file cannot be read");
            return false;
        }
        const Exiv2::byte *data = io.mmap();
        const size_t size = io.size();
        TFd out(::open(QFile::encodeName(Target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (out.Fd < 0 || !WriteAll(out.Fd, data, size)) {
            Error = SystemError(errno);
            return false;
        }
        const int closed = ::close(out.Fd);
        out.Fd = -1;
        if (closed != 0) {
            Error = SystemError(errno);
            return false;
        }
    } catch (const TEditRefused &refused) {
        Error = refused.Message;
        return false;
    } catch (const Exiv2::AnyError &error) {
        Error = QString::fromLocal8Bit(error.what());
        return false;
    }
    return true;
}

} // namespace halvex
