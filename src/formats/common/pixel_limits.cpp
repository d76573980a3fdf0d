#include "formats/common/pixel_limits.h"

namespace vistrel::formats {

void CheckPictureSize(const QString& format, qint64 width, qint64 height) {
    if (width <= 0 || height <= 0)
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
    qint64 pixels = 0;
    if (!CheckedMul(width, height, pixels) || pixels > MaxPicturePixels)
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, width, height));
}

} // namespace vistrel::formats
