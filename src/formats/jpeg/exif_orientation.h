#pragma once

#include "formats/common/orientation.h"

#include <QtGlobal>

#include <optional>

namespace vistrel::formats {

// The orientation tag (0x0112) of a JPEG file's Exif block: the first APP1
// segment that starts with "Exif\0\0" before the start of scan, holding a
// TIFF header ("II" or "MM") whose IFD0 has the tag as one SHORT.
struct JpegOrientationField {
    qint64 offset = 0; // of the tag's two value bytes in the file
    bool bigEndian = false;
    int value = 0; // as stored, possibly outside 1..8
};

// Every offset and count is checked against the segment and the data; a
// damaged, truncated or missing Exif block gives nothing. Only IFD0 is read,
// so linked IFDs cannot loop.
std::optional<JpegOrientationField> FindJpegOrientationField(const uchar* data, qint64 size);

// The orientation the file asks for; TopLeft when it has none or the Exif
// block is damaged.
Orientation ReadJpegOrientation(const uchar* data, qint64 size);

} // namespace vistrel::formats
