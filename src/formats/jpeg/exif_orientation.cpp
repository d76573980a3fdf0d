#include "formats/jpeg/exif_orientation.h"

#include <cstring>

namespace vistrel::formats {

namespace {

constexpr uchar SOI = 0xD8;
constexpr uchar EOI = 0xD9;
constexpr uchar SOS = 0xDA;
constexpr uchar APP1 = 0xE1;
constexpr quint16 OrientationTag = 0x0112;
constexpr quint16 TypeShort = 3;

// The TIFF structure inside the Exif segment: offsets count from its header.
class TiffBlock {
public:
    TiffBlock(const uchar* data, qint64 size, bool bigEndian)
        : m_data(data), m_size(size), m_big(bigEndian) {}

    bool has(qint64 offset, qint64 count) const {
        return offset >= 0 && count >= 0 && offset <= m_size && count <= m_size - offset;
    }
    quint16 u16(qint64 at) const {
        const uchar* p = m_data + at;
        return m_big ? quint16((p[0] << 8) | p[1]) : quint16(p[0] | (p[1] << 8));
    }
    quint32 u32(qint64 at) const {
        const uchar* p = m_data + at;
        return m_big ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                     : quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }

private:
    const uchar* m_data;
    qint64 m_size;
    bool m_big;
};

// The tag in one Exif segment's TIFF block, which starts at `base` in the file.
//
//   0  "II" or "MM", 42, offset of IFD0
//   IFD0: count (2 bytes), count x 12-byte entries: tag, type, count (4), value (4)
std::optional<JpegOrientationField> FindInTiff(const uchar* tiff, qint64 size, qint64 base) {
    if (size < 8)
        return std::nullopt;
    bool big = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return std::nullopt;
    const TiffBlock block(tiff, size, big);
    if (block.u16(2) != 42)
        return std::nullopt;
    const qint64 ifd = block.u32(4);
    if (ifd < 8 || !block.has(ifd, 2))
        return std::nullopt;
    const qint64 count = block.u16(ifd);
    if (!block.has(ifd + 2, count * 12))
        return std::nullopt;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 entry = ifd + 2 + i * 12;
        if (block.u16(entry) != OrientationTag)
            continue;
        if (block.u16(entry + 2) != TypeShort || block.u32(entry + 4) != 1)
            return std::nullopt;
        // A single SHORT sits in the first two bytes of the value field.
        return JpegOrientationField{base + entry + 8, big, block.u16(entry + 8)};
    }
    return std::nullopt;
}

} // namespace

std::optional<JpegOrientationField> FindJpegOrientationField(const uchar* data, qint64 size) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != SOI)
        return std::nullopt;
    qint64 pos = 2;
    while (pos < size) {
        // Bytes between segments are skipped as libjpeg skips them; fill
        // bytes (0xFF) may precede a marker.
        if (data[pos] != 0xFF) {
            ++pos;
            continue;
        }
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            break;
        const uchar marker = data[pos++];
        if (marker == SOS || marker == EOI)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (size - pos < 2)
            break;
        const qint64 length = (qint64(data[pos]) << 8) | data[pos + 1];
        if (length < 2 || length > size - pos)
            break; // a segment cut short: nothing after it can be trusted
        const uchar* payload = data + pos + 2;
        const qint64 payloadSize = length - 2;
        if (marker == APP1 && payloadSize >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0)
            return FindInTiff(payload + 6, payloadSize - 6, pos + 2 + 6);
        pos += length;
    }
    return std::nullopt;
}

Orientation ReadJpegOrientation(const uchar* data, qint64 size) {
    const std::optional<JpegOrientationField> field = FindJpegOrientationField(data, size);
    return field ? OrientationFromTag(field->value) : Orientation::TopLeft;
}

} // namespace vistrel::formats
