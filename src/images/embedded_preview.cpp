#include "images/embedded_preview.h"

#include "images/exif_metadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace halvex {

QByteArray ReadLargestPreview(const QString &ImageFilename, QString &Error)
{
    Error.clear();
    try {
        InitExiv2();
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(ImageFilename).toStdString());
        image->readMetadata();
        const Exiv2::PreviewManager previews(*image);
        const Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
        const Exiv2::PreviewProperties *largest = nullptr;
        for (const Exiv2::PreviewProperties &properties : list) {
            const auto pixels = [](const Exiv2::PreviewProperties &p) { return quint64(p.width_) * p.height_; };
            if (!largest || pixels(properties) > pixels(*largest)
                || (pixels(properties) == pixels(*largest) && properties.size_ > largest->size_))
                largest = &properties;
        }
        if (!largest)
            return {};
        const Exiv2::PreviewImage preview = previews.getPreviewImage(*largest);
        return QByteArray(reinterpret_cast<const char *>(preview.pData()), qsizetype(preview.size()));
    } catch (const Exiv2::AnyError &error) {
        Error = QString::fromLocal8Bit(error.what());
        return {};
    }
}

} // namespace halvex
