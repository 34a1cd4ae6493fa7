#pragma once

#include "common/halvex_error.h"
#include "images/scan_metadata.h"

// The model applied through libexiv2, for the scan writer's session and the
// fuzz harness. Raises EScanModelRefused (a value libexiv2 cannot take, the
// key named) and lets libexiv2's own errors through.
HALVEX_DECLARE_ERROR(EScanModelRefused);

namespace Exiv2 {
class Image;
class XmpData;
} // namespace Exiv2

namespace halvex {

// Registers the model's XMP namespaces (once per process each).
void RegisterModelNamespaces(const TScanMetadata &Model);
// Every tag of the model in order: EXIF, IPTC and XMP keys.
void ApplyModel(Exiv2::Image &Image, const TScanMetadata &Model);
// The XMP keys of the model; other keys are skipped.
void ApplyModel(Exiv2::XmpData &Xmp, const TScanMetadata &Model);

// Empty when every expected value reads back; else the first key missing.
QString MissingReadBack(Exiv2::Image &Image, const QList<TExpectedTag> &Expected);
QString MissingReadBack(const Exiv2::XmpData &Xmp, const QList<TExpectedTag> &Expected);

} // namespace halvex
