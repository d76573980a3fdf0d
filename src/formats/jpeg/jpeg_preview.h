#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace vistrel::formats {

// A JPEG picture decoded reduced for a first look, turned upright as its Exif
// orientation says, while the whole picture is still being decoded.
struct JpegPreview {
    QImage picture;    // Format_ARGB32, each side ceil(upright side / reduction)
    int width = 0;     // the whole upright picture's size
    int height = 0;
    int reduction = 1; // 2, 4 or 8
};

// The scale the whole upright picture will be shown at, given its size.
using PreviewScale = std::function<double(int width, int height)>;

// Reads the file's header; when the file holds a JPEG picture that will be
// shown at half its size or less, decodes it reduced by the largest factor
// (libjpeg's DCT scaling) that still covers it at that scale, from the
// first scans of a progressive file. Nothing for
// other files, for pictures shown larger, and for any error: the whole
// decode reports those. Nothing either where it would not come first: for
// a picture decoded whole in two bands (a reduced decode alone takes
// longer), and on a single processor, which the whole decode needs.
std::optional<JpegPreview> LoadJpegPreview(const QString& path, const PreviewScale& scaleFor);

} // namespace vistrel::formats
