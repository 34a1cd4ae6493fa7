#include "images/scan_memory_write.h"

#include "images/exif_metadata.h"
#include "images/scan_files.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <cstring>
#include <new>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace halvex {

namespace {

QString SystemError(int Code)
{
    return QString::fromLocal8Bit(std::strerror(Code));
}

// The scan's bytes for libexiv2, which may change them (an edit that fits
// in place): a copy-on-write mapping where there is one, so those changes
// never reach the file, else a copy in memory.
class TScanBytes {
public:
    TScanBytes() = default;
    TScanBytes(const TScanBytes &) = delete;
    TScanBytes &operator=(const TScanBytes &) = delete;
    ~TScanBytes()
    {
#ifdef Q_OS_UNIX
        if (FData != MAP_FAILED)
            ::munmap(FData, FSize);
#endif
    }

    bool Open(const QString &Path, QString &Error)
    {
#ifdef Q_OS_UNIX
        const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st = {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            Error = SystemError(errno);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        FSize = size_t(st.st_size);
        if (FSize > 0)
            FData = ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        const int mapError = errno;
        ::close(fd);
        if (FSize == 0) {
            Error = QStringLiteral("the file is empty");
            return false;
        }
        if (FData == MAP_FAILED) {
            Error = SystemError(mapError);
            return false;
        }
#ifdef MADV_POPULATE_READ
        // libexiv2 reads every page when it copies the picture: mapped in one
        // go (MAP_POPULATE would copy each page of a writable private mapping).
        ::madvise(FData, FSize, MADV_POPULATE_READ);
#endif
        return true;
#else
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly)) {
            Error = file.errorString();
            return false;
        }
        FBytes = file.readAll();
        if (FBytes.isEmpty()) {
            Error = file.error() == QFileDevice::NoError ? QStringLiteral("the file is empty") : file.errorString();
            return false;
        }
        return true;
#endif
    }

    const Exiv2::byte *Data() const
    {
#ifdef Q_OS_UNIX
        return static_cast<const Exiv2::byte *>(FData);
#else
        return reinterpret_cast<const Exiv2::byte *>(FBytes.constData());
#endif
    }
    long Size() const
    {
#ifdef Q_OS_UNIX
        return long(FSize);
#else
        return long(FBytes.size());
#endif
    }

private:
#ifdef Q_OS_UNIX
    void *FData = MAP_FAILED;
    size_t FSize = 0;
#else
    QByteArray FBytes;
#endif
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
        // Once per process: other threads may be reading XMP meanwhile, and
        // registering again would first take the namespace away.
        const std::string prefix = Edit.Key.toStdString();
        const std::string uri = Edit.Value.toStdString();
        try {
            if (Exiv2::XmpProperties::ns(prefix) == uri)
                return;
        } catch (const Exiv2::AnyError &) {
            // not registered yet
        }
        Exiv2::XmpProperties::registerNs(uri, prefix);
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

} // namespace

bool WriteScanFromMemory(const QString &Scan, const QList<TMetadataEdit> &Edits, const QString &Target,
                         QString &Error)
{
    TScanBytes scan;
    if (!scan.Open(Scan, Error))
        return false;
    try {
        InitExiv2();
        // Declared after the bytes: the image, which points into them, goes first.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(scan.Data(), scan.Size());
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
        if (!WriteFileContents(Target, reinterpret_cast<const char *>(io.mmap()), size_t(io.size()), Error))
            return false;
    } catch (const TEditRefused &refused) {
        Error = refused.Message;
        return false;
    } catch (const Exiv2::AnyError &error) {
        Error = QString::fromLocal8Bit(error.what());
        return false;
    } catch (const std::bad_alloc &) {
        // libexiv2 holds the whole new file in memory.
        Error = QStringLiteral("not enough memory for the new file");
        return false;
    }
    return true;
}

} // namespace halvex
