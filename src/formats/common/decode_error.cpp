/*
 * Builds the user-visible texts for decoding failures by inserting the format's name into fixed
 * sentences. The functions only return strings; throwing is left to their callers.
 */
#include "formats/common/decode_error.h"

#include "formats/common/pixel_limits.h"

namespace vistrel::formats {

QString InvalidFormatMessage(const QString& format) {
    return QStringLiteral("Cannot load image. Invalid or unexpected %1 image format.").arg(format);
}

QString StreamReadErrorMessage(const QString& format) {
    return QStringLiteral("Stream read error in %1 file.").arg(format);
}

QString CrcErrorMessage(const QString& format) {
    return QStringLiteral("Cannot load image. CRC error found in %1 file.").arg(format);
}

QString CompressionErrorMessage(const QString& format) {
    return QStringLiteral("Cannot load image. Compression error found in %1 file.").arg(format);
}

QString TooLargeMessage(const QString& format, qint64 width, qint64 height) {
    // Each arg call fills the lowest-numbered marker left, so the calls must keep this order:
    // format, width, height, limit. The limit comes from MaxPicturePixels, so the text follows
    // that constant.
    return QStringLiteral("Cannot load image. The %1 picture is %2 by %3 pixels, more than the %4 pixels "
                          "this program can hold.")
        .arg(format)
        .arg(width)
        .arg(height)
        .arg(MaxPicturePixels);
}

} // namespace vistrel::formats
