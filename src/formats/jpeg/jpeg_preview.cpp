#include "formats/jpeg/jpeg_preview.h"

#include "formats/common/decode_error.h"
#include "formats/common/orientation.h"
#include "formats/common/picture_file.h"
#include "formats/jpeg/exif_orientation.h"
#include "formats/jpeg/jpeg_reader.h"

#include <QFile>

#include <cmath>
#include <thread>

namespace vistrel::formats {

namespace {

// Headers (Exif, colour profiles, tables) fit in this almost always; the
// whole file is read only when a preview is wanted or the header runs on.
constexpr qint64 HeaderBytes = 256 * 1024;

} // namespace

std::optional<JpegPreview> LoadJpegPreview(const QString& path, const PreviewScale& scaleFor) {
    if (!scaleFor || std::thread::hardware_concurrency() < 2)
        return std::nullopt;
    try {
        // Most fitted photos get no preview: their header decides that
        // without mapping the whole file beside the whole decode.
        QFile file(path);
        OpenPictureFile(file); // never a FIFO or a device
        const QByteArray head = file.read(HeaderBytes);
        const auto* headData = reinterpret_cast<const uchar*>(head.constData());
        // The start-of-image marker and the first marker after it, as the
        // content probe knows a JPEG file.
        if (head.size() < 3 || headData[0] != 0xFF || headData[1] != 0xD8 || headData[2] != 0xFF)
            return std::nullopt;
        std::optional<JpegLayout> layout = ReadJpegLayout(headData, head.size());
        std::optional<PictureFileBytes> bytes;
        if (!layout && file.size() > head.size()) {
            bytes.emplace(path, QStringLiteral("JPEG"));
            layout = ReadJpegLayout(bytes->data(), bytes->size());
        }
        if (!layout || layout->stored.isEmpty() || layout->twoBands)
            return std::nullopt;
        const QSize stored = layout->stored;
        const Orientation orientation =
            bytes ? ReadJpegOrientation(bytes->data(), bytes->size()) : ReadJpegOrientation(headData, head.size());
        const QSize upright = SwapsAxes(orientation) ? stored.transposed() : stored;
        const double scale = scaleFor(upright.width(), upright.height());
        if (!std::isfinite(scale) || scale <= 0 || scale > 0.5)
            return std::nullopt;
        const int reduction = JpegReductionFor(stored.width(), stored.height(), scale);
        if (reduction == 1)
            return std::nullopt;
        if (!bytes)
            bytes.emplace(path, QStringLiteral("JPEG"));
        QImage picture = DecodeJpegFirstLook(bytes->data(), bytes->size(), reduction);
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
