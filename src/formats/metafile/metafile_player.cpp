#include "formats/metafile/metafile_player.h"

#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/common/picture_file.h"
#include "formats/common/pixel_limits.h"
#include "formats/metafile/metafile_internal.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vistrel::formats {
namespace metafile {

// QPainter works in 32-bit coordinates; a side beyond this is scaled down too.
constexpr double MaxSide = 32767;

QSize CappedSize(double width, double height, qint64 pixelLimit, double& scale) {
    scale = 1;
    width = std::max(1.0, std::round(width));
    height = std::max(1.0, std::round(height));
    const double limit = double(pixelLimit);
    if (width * height > limit)
        scale = std::sqrt(limit / (width * height));
    scale = std::min({scale, MaxSide / width, MaxSide / height});
    const double w = std::clamp(std::floor(width * scale), 1.0, MaxSide);
    const double h = std::clamp(std::floor(height * scale), 1.0, MaxSide);
    return QSize(int(w), int(h));
}

QImage WhitePicture(QSize size, const QString& format) {
    // Premultiplied while drawing: the painter's fast path and raster operations.
    QImage image = AllocateLargeImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, size.width(), size.height()));
    image.fill(Qt::white);
    return image;
}

bool LooksLikeEmf(const uint8_t* data, qint64 size) {
    auto u32 = [data](int at) {
        return uint32_t(data[at]) | (uint32_t(data[at + 1]) << 8) | (uint32_t(data[at + 2]) << 16) |
               (uint32_t(data[at + 3]) << 24);
    };
    return size >= 44 && u32(0) == 1 && u32(40) == 0x464D4520;
}

} // namespace metafile

QImage ReadWindowsMetafile(const uchar* data, qint64 size, qint64 pixelLimit, const QString& formatName) {
    if (!data || size <= 0)
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(formatName));
    if (pixelLimit <= 0 || pixelLimit > MaxPicturePixels)
        pixelLimit = MaxPicturePixels;
    QImage image = metafile::LooksLikeEmf(data, size) ? metafile::PlayEmf(data, size, pixelLimit, formatName)
                                                      : metafile::PlayWmf(data, size, pixelLimit, formatName);
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image.convertToFormat(QImage::Format_ARGB32);
    // Qt's conversion would copy into fresh small pages; the premultiplication
    // is undone where the picture was drawn instead.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0, width = image.width(); x < width; ++x)
            row[x] = qUnpremultiply(row[x]);
    }
    if (!image.reinterpretAsFormat(QImage::Format_ARGB32))
        return image.convertToFormat(QImage::Format_ARGB32);
    return image;
}

QImage RenderWindowsMetafile(const uchar* data, qint64 size, qint64 pixelLimit) {
    const bool emf = data && metafile::LooksLikeEmf(data, size);
    return ReadWindowsMetafile(data, size, pixelLimit, emf ? QStringLiteral("EMF") : QStringLiteral("WMF"));
}

QImage LoadMetafileFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toUpper();
    const QString format = suffix.isEmpty() ? QStringLiteral("WMF") : suffix;
    QFile file(path);
    OpenPictureFile(file);
    // Metafiles are small; a file beyond the picture limit is not one.
    if (file.size() > MaxPictureBytes)
        throw DecodeError(DecodeCause::TooLarge, InvalidFormatMessage(format));
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        throw DecodeError(DecodeCause::Io, StreamReadErrorMessage(format));
    return ReadWindowsMetafile(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), 0, format);
}

} // namespace vistrel::formats
