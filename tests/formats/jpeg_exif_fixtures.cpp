#include "jpeg_exif_fixtures.h"

#include "formats/jpeg/jpeg_reader.h"

#include <QtEndian>

#include <turbojpeg.h>

#include <cstdlib>

namespace vistrel::formats::testing {

namespace {

void Put16(QByteArray& b, bool big, quint16 v) {
    char bytes[2];
    if (big)
        qToBigEndian(v, bytes);
    else
        qToLittleEndian(v, bytes);
    b.append(bytes, 2);
}

void Put32(QByteArray& b, bool big, quint32 v) {
    char bytes[4];
    if (big)
        qToBigEndian(v, bytes);
    else
        qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

void PutEntry(QByteArray& b, bool big, quint16 tag, quint16 type, quint32 count, quint32 value) {
    Put16(b, big, tag);
    Put16(b, big, type);
    Put32(b, big, count);
    if (type == 3 && count == 1) { // a SHORT sits in the first two bytes
        Put16(b, big, quint16(value));
        Put16(b, big, 0);
    } else {
        Put32(b, big, value);
    }
}

} // namespace

QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = QuadrantColours[std::size_t((y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0))];
    }
    return image;
}

std::array<int, 4> CornerQuadrants(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    const int inset = 3;
    const QPoint corners[4] = {
        {inset, inset}, {w - 1 - inset, inset}, {inset, h - 1 - inset}, {w - 1 - inset, h - 1 - inset}};
    std::array<int, 4> found{};
    for (int i = 0; i < 4; ++i) {
        const QRgb seen = picture.pixel(corners[i]);
        found[std::size_t(i)] = -1;
        for (int q = 0; q < 4; ++q) {
            const QRgb c = QuadrantColours[std::size_t(q)];
            if (std::abs(qRed(seen) - qRed(c)) < 48 && std::abs(qGreen(seen) - qGreen(c)) < 48 &&
                std::abs(qBlue(seen) - qBlue(c)) < 48)
                found[std::size_t(i)] = q;
        }
    }
    return found;
}

std::array<int, 4> ExpectedCorners(Orientation orientation) {
    // Stored quadrants 0 1 / 2 3; the corners seen, by the definitions:
    switch (orientation) {
    case Orientation::TopLeft:
        return {0, 1, 2, 3};
    case Orientation::TopRight:
        return {1, 0, 3, 2};
    case Orientation::BottomRight:
        return {3, 2, 1, 0};
    case Orientation::BottomLeft:
        return {2, 3, 0, 1};
    case Orientation::LeftTop:
        return {0, 2, 1, 3};
    case Orientation::RightTop: // a quarter turn clockwise: bottom-left comes to the top-left
        return {2, 0, 3, 1};
    case Orientation::RightBottom:
        return {3, 1, 2, 0};
    case Orientation::LeftBottom: // counter-clockwise: top-right comes to the top-left
        return {1, 3, 0, 2};
    }
    return {};
}

QByteArray EncodeWithTurbo(const QImage& picture, int subsampling) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray result;
    if (tjCompress2(handle, argb.constBits(), argb.width(), int(argb.bytesPerLine()), argb.height(),
                    TJPF_BGRA, &out, &size, subsampling, 95, 0) == 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(handle);
    return result;
}

QByteArray ExifPayload(bool big, int orientation) {
    QByteArray tiff = big ? QByteArray("MM") : QByteArray("II");
    Put16(tiff, big, 42);
    Put32(tiff, big, 8);
    const int count = orientation ? 3 : 2;
    Put16(tiff, big, quint16(count));
    // Tags in ascending order, as the format wants: Make, Orientation, XResolution.
    const quint32 after = 8 + 2 + quint32(count) * 12 + 4;
    PutEntry(tiff, big, 0x010F, 2, 6, after); // "Vistr\0" after the IFD
    if (orientation)
        PutEntry(tiff, big, 0x0112, 3, 1, quint32(orientation));
    PutEntry(tiff, big, 0x011A, 5, 1, after + 6); // a RATIONAL after the text
    Put32(tiff, big, 0);                          // no IFD1
    tiff.append("Vistr\0", 6);
    Put32(tiff, big, 72);
    Put32(tiff, big, 1);
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray WithSegment(const QByteArray& jpeg, uchar marker, const QByteArray& payload) {
    QByteArray segment;
    segment.append(char(0xFF));
    segment.append(char(marker));
    Put16(segment, true, quint16(payload.size() + 2));
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray WithApp1(const QByteArray& jpeg, const QByteArray& payload) {
    return WithSegment(jpeg, 0xE1, payload);
}

QImage DecodeStored(const QByteArray& jpeg) {
    return DecodeJpeg(reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), {}, JpegSpeed::Accurate);
}

} // namespace vistrel::formats::testing
