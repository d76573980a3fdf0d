#include "formats/writers/bitmap32_writer.h"

#include "formats/common/pixel_limits.h"
#include "formats/writers/write_error.h"

#include <QSaveFile>
#include <QtEndian>

namespace vistrel::formats {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

void Put16(uchar*& p, quint16 v) {
    qToLittleEndian(v, p);
    p += 2;
}
void Put32(uchar*& p, quint32 v) {
    qToLittleEndian(v, p);
    p += 4;
}

} // namespace

QByteArray EncodeBitmap32(const QImage& source) {
    if (source.isNull())
        throw WriteError(QStringLiteral("Cannot write an empty picture."));
    const QImage image = source.format() == QImage::Format_ARGB32 ? source
                                                                 : source.convertToFormat(QImage::Format_ARGB32);
    const qint64 width = image.width();
    const qint64 height = image.height();
    qint64 pixelBytes = 0;
    qint64 fileSize = 0;
    if (!CheckedMul(width * 4, height, pixelBytes) ||
        !CheckedAdd(pixelBytes, kFileHeaderSize + kInfoHeaderSize, fileSize) || fileSize > 0xFFFFFFFFLL ||
        fileSize > std::numeric_limits<qsizetype>::max())
        throw WriteError(QStringLiteral("The picture is too large for a Windows bitmap."));

    QByteArray bytes(qsizetype(fileSize), Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    *p++ = 'B';
    *p++ = 'M';
    Put32(p, quint32(fileSize));
    Put32(p, 0); // reserved
    Put32(p, kFileHeaderSize + kInfoHeaderSize);
    Put32(p, kInfoHeaderSize);
    Put32(p, quint32(width));
    Put32(p, quint32(height)); // positive: bottom-up
    Put16(p, 1);               // planes
    Put16(p, 32);              // bits per pixel
    Put32(p, 0);               // BI_RGB
    Put32(p, quint32(pixelBytes));
    Put32(p, quint32(qMax(0, image.dotsPerMeterX())));
    Put32(p, quint32(qMax(0, image.dotsPerMeterY())));
    Put32(p, 0); // colours used
    Put32(p, 0); // colours important

    for (int y = int(height) - 1; y >= 0; --y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (qsizetype x = 0; x < width; ++x) {
            const QRgb c = in[x];
            *p++ = uchar(qBlue(c));
            *p++ = uchar(qGreen(c));
            *p++ = uchar(qRed(c));
            *p++ = uchar(qAlpha(c));
        }
    }
    return bytes;
}

void SaveBytesAtomically(const QByteArray& bytes, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw WriteError(QStringLiteral("Cannot create file ") + path);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw WriteError(QStringLiteral("Cannot write file ") + path);
}

void WriteBitmap32File(const QImage& image, const QString& path) { SaveBytesAtomically(EncodeBitmap32(image), path); }

} // namespace vistrel::formats
