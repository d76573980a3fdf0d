#include "formats/registry/qt_readers.h"

#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/common/picture_file.h"
#include "formats/common/pixel_limits.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstring>

namespace vistrel::formats {

namespace {

uint32_t U32le(const uchar* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A packed DIB (no "BM" file header) gets the 14-byte file header it lacks,
// with the pixel offset worked out from the info header, colour masks and
// palette. Anything that does not look like an info header is left alone.
QByteArray WithFileHeader(const QByteArray& data) {
    if (data.size() < 16 || data.startsWith("BM"))
        return data;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const uint32_t headerSize = U32le(p);
    const bool known = headerSize == 12 || headerSize == 16 || headerSize == 40 || headerSize == 52 ||
                       headerSize == 56 || headerSize == 64 || headerSize == 108 || headerSize == 124;
    if (!known || qsizetype(headerSize) > data.size())
        return data;
    qint64 offset = 14 + headerSize;
    if (headerSize == 12) {
        const int bitCount = p[10] | (p[11] << 8);
        if (bitCount <= 8)
            offset += 3 * (qint64(1) << bitCount);
    } else {
        if (data.size() < 36)
            return data;
        const int bitCount = p[14] | (p[15] << 8);
        const uint32_t compression = U32le(p + 16);
        uint32_t coloursUsed = U32le(p + 32);
        if (headerSize == 40 && (compression == 3 || compression == 6))
            offset += compression == 3 ? 12 : 16; // masks follow a plain info header
        if (coloursUsed == 0 && bitCount <= 8)
            coloursUsed = 1u << bitCount;
        if (coloursUsed > 256)
            return data;
        offset += 4 * qint64(coloursUsed);
    }
    const qint64 total = 14 + qint64(data.size());
    if (total > 0xFFFFFFFFLL)
        return data;
    QByteArray result(14, '\0');
    auto* h = reinterpret_cast<uchar*>(result.data());
    h[0] = 'B';
    h[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        h[2 + i] = uchar(total >> (8 * i));
        h[10 + i] = uchar(offset >> (8 * i));
    }
    result += data;
    return result;
}

// Whether a bitmap's pixels may leave gaps that Qt does not write: run-length
// data with deltas and early ends (and any compression but the plain ones),
// and plain rows that the file ends before.
bool BitmapMayLeaveGaps(QIODevice& device) {
    const QByteArray head = device.peek(34);
    if (head.size() < 34 || !head.startsWith("BM"))
        return true;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const uint32_t offset = U32le(p + 10);
    qint64 width = 0, height = 0, bitCount = 0;
    if (U32le(p + 14) < 40) { // an OS/2 core header has no compression field
        width = p[18] | (p[19] << 8);
        height = p[20] | (p[21] << 8);
        bitCount = p[24] | (p[25] << 8);
    } else {
        const uint32_t compression = U32le(p + 30);
        if (compression != 0 && compression != 3 && compression != 6)
            return true;
        width = qint32(U32le(p + 18));
        height = qAbs(qint64(qint32(U32le(p + 22))));
        bitCount = p[28] | (p[29] << 8);
    }
    const qint64 rowBytes = (qAbs(width) * bitCount + 31) / 32 * 4;
    qint64 pixelBytes = 0;
    if (__builtin_mul_overflow(rowBytes, height, &pixelBytes))
        return true; // far past the pixel limit: refused before any pixel is read
    return device.size() - qint64(offset) < pixelBytes;
}

QImage ReadWithQt(QIODevice& device, const char* qtFormat, const QString& name, bool clearFirst) {
    QImageReader reader(&device, qtFormat);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(int(MaxPictureBytes / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() == 0)
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(name));
    // A top-down bitmap reports a negative height.
    CheckPictureSize(name, size.width(), qAbs(size.height()));
    // Qt reads into a picture of its size and format when it is given one, so
    // a big bitmap lands in huge-page memory rather than fresh small pages.
    // Qt's RLE reading leaves the pixels that deltas and early ends skip as
    // they were, and so does a plain bitmap cut short; clearing makes them
    // index 0 instead of leftover memory (a reused mapping still holds the
    // picture before).
    QImage image;
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Invalid)
        image = AllocateLargeImage(size.width(), qAbs(size.height()), format);
    if (clearFirst && !image.isNull())
        image.fill(0);
    if (!reader.read(&image))
        image = QImage();
    if (image.isNull())
        throw DecodeError(DecodeCause::BadData, InvalidFormatMessage(name));
    return ToArgb32(std::move(image));
}

} // namespace

QImage ToArgb32(QImage image) {
    if (image.format() == QImage::Format_ARGB32)
        return image;
    // RGB32 differs from ARGB32 only in that its alpha byte is unused: setting
    // it in place is far cheaper than Qt's general conversion.
    if (image.format() == QImage::Format_RGB32 && image.reinterpretAsFormat(QImage::Format_ARGB32)) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0, width = image.width(); x < width; ++x)
                row[x] |= 0xFF000000u;
        }
        return image;
    }
    if (image.isNull() || qint64(image.width()) * 4 * image.height() < qint64(LargeBuffer::HugePageThreshold))
        return image.convertToFormat(QImage::Format_ARGB32);
    // Qt would convert into fresh small pages: a band of rows at a time into
    // huge-page memory instead.
    QImage target = AllocateLargeImage(image.width(), image.height(), QImage::Format_ARGB32);
    if (target.isNull())
        return image.convertToFormat(QImage::Format_ARGB32);
    constexpr qsizetype BandBytes = qsizetype(1) << 20;
    const int bandRows = int(qMax<qsizetype>(1, BandBytes / target.bytesPerLine()));
    const QList<QRgb> colours = image.colorTable();
    const std::size_t rowBytes = std::size_t(image.width()) * 4;
    for (int y0 = 0; y0 < image.height(); y0 += bandRows) {
        const int rows = qMin(bandRows, image.height() - y0);
        QImage band(image.constScanLine(y0), image.width(), rows, image.bytesPerLine(), image.format());
        if (!colours.isEmpty())
            band.setColorTable(colours);
        const QImage converted = band.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < rows; ++y)
            std::memcpy(target.scanLine(y0 + y), converted.constScanLine(y), rowBytes);
    }
    target.setDotsPerMeterX(image.dotsPerMeterX());
    target.setDotsPerMeterY(image.dotsPerMeterY());
    return target;
}

void RequireReadableFile(const QString& path) {
    QFile file(path);
    OpenPictureFile(file);
}

QImage ReadBitmapData(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(WithFileHeader(data));
    buffer.open(QIODevice::ReadOnly);
    return ReadWithQt(buffer, "bmp", QStringLiteral("BMP"), BitmapMayLeaveGaps(buffer));
}

QImage ReadBitmapFile(const QString& path) {
    QFile file(path);
    OpenPictureFile(file);
    // A file with its own header is read from the file itself; only a packed
    // DIB is read into memory to be given one.
    if (file.peek(2) == "BM")
        return ReadWithQt(file, "bmp", QStringLiteral("BMP"), BitmapMayLeaveGaps(file));
    return ReadBitmapData(file.readAll());
}

QImage ReadIconFile(const QString& path) {
    QFile file(path);
    OpenPictureFile(file);
    // Icon images are never run-length coded.
    return ReadWithQt(file, "ico", QStringLiteral("ICO"), false);
}

} // namespace vistrel::formats
