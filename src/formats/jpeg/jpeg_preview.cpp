#include "formats/jpeg/jpeg_preview.h"

#include "formats/common/decode_error.h"
#include "formats/common/orientation.h"
#include "formats/common/picture_file.h"
#include "formats/jpeg/exif_orientation.h"
#include "formats/jpeg/jpeg_reader.h"

#include <cmath>
#include <thread>

namespace vistrel::formats {

std::optional<JpegPreview> LoadJpegPreview(const QString& path, const PreviewScale& scaleFor) {
    if (!scaleFor)
        return std::nullopt;
    try {
        const PictureFileBytes bytes(path, QStringLiteral("JPEG"));
        const uchar* data = bytes.data();
        const qint64 size = bytes.size();
        // The start-of-image marker and the first marker after it, as the
        // content probe knows a JPEG file.
        if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
            return std::nullopt;
        const QSize stored = JpegStoredSize(data, size);
        if (stored.isEmpty() || JpegDecodesInTwoBands(data, size) || std::thread::hardware_concurrency() < 2)
            return std::nullopt;
        const Orientation orientation = ReadJpegOrientation(data, size);
        const QSize upright = SwapsAxes(orientation) ? stored.transposed() : stored;
        const double scale = scaleFor(upright.width(), upright.height());
        if (!std::isfinite(scale) || scale <= 0 || scale > 0.5)
            return std::nullopt;
        const int reduction = JpegReductionFor(stored.width(), stored.height(), scale);
        if (reduction == 1)
            return std::nullopt;
        QImage picture = DecodeJpegFirstLook(data, size, reduction);
        if (orientation != Orientation::TopLeft)
            picture = ApplyOrientation(picture, orientation);
        if (picture.isNull())
            return std::nullopt;
        return JpegPreview{std::move(picture), upright.width(), upright.height(), reduction};
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace vistrel::formats
