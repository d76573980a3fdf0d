#include "formats/metafile/metafile_dib.h"

#include "formats/common/decode_error.h"
#include "formats/common/pixel_limits.h"
#include "formats/registry/qt_readers.h"

#include <algorithm>
#include <cstring>

#include <vector>

namespace vistrel::formats::metafile {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

struct DibHeader {
    qint64 width = 0;
    qint64 height = 0; // negative: top-down
    int bitCount = 0;
    uint32_t compression = 0;
    qint64 colorsUsed = 0;
    qint64 headerSize = 0;
    bool core = false; // BITMAPCOREHEADER: three-byte colour entries
};

bool ParseHeader(const uint8_t* info, qint64 infoSize, DibHeader& h) {
    if (infoSize < 12)
        return false;
    h.headerSize = U32(info);
    if (h.headerSize == 12) {
        h.core = true;
        h.width = U16(info + 4);
        h.height = U16(info + 6);
        if (U16(info + 8) != 1)
            return false;
        h.bitCount = U16(info + 10);
        return true;
    }
    if (h.headerSize < 40 || h.headerSize > infoSize)
        return false;
    h.width = int32_t(U32(info + 4));
    h.height = int32_t(U32(info + 8));
    if (U16(info + 12) != 1)
        return false;
    h.bitCount = U16(info + 14);
    h.compression = U32(info + 16);
    h.colorsUsed = U32(info + 32);
    return true;
}

// Run-length bitmaps (8 bits RLE8, 4 bits RLE4) through the bitmap reader,
// which knows the codes; given the colour table it expects, with a complete
// entry count, followed by the data.
QImage ReadRunLengthDib(const DibHeader& h, const uint8_t* info, qint64 infoSize, const uint8_t* bits,
                        qint64 bitsSize) {
    const qint64 maxColors = qint64(1) << h.bitCount;
    const qint64 count = (h.colorsUsed > 0 && h.colorsUsed < maxColors) ? h.colorsUsed : maxColors;
    QByteArray packed(int(h.headerSize + 4 * count), '\0');
    std::memcpy(packed.data(), info, size_t(std::min(infoSize, qint64(packed.size()))));
    for (int i = 0; i < 4; ++i) {
        packed[32 + i] = char(uint32_t(count) >> (8 * i)); // colours used
        packed[20 + i] = char(uint32_t(bitsSize) >> (8 * i)); // size of the data
    }
    packed.append(reinterpret_cast<const char*>(bits), qsizetype(bitsSize));
    try {
        return ReadBitmapData(packed);
    } catch (const DecodeError&) {
        return {};
    }
}

} // namespace

QImage ReadDib(const uint8_t* info, qint64 infoSize, const uint8_t* bits, qint64 bitsSize, bool paletteIndices) {
    DibHeader h;
    if (!ParseHeader(info, infoSize, h))
        return {};
    const qint64 rows = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || rows <= 0 || h.width > 65535 || rows > 65535 || h.width * rows > MaxDibPixels)
        return {};
    const bool runLength = (h.compression == 1 && h.bitCount == 8) || (h.compression == 2 && h.bitCount == 4);
    if (runLength && !h.core && !paletteIndices && h.height > 0)
        return ReadRunLengthDib(h, info, infoSize, bits, bitsSize);
    if (h.compression != 0 && !(h.compression == 3 && (h.bitCount == 16 || h.bitCount == 32)))
        return {};
    const int bpp = h.bitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    // The colour table follows the header (or three masks for bit fields).
    qint64 tableOffset = h.headerSize;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (h.compression == 3) {
        // The masks sit at bytes 40 to 52, after a 40-byte header or inside a
        // longer one; a header of 41 to 51 bytes may end before them.
        if (infoSize < 52)
            return {};
        if (h.headerSize == 40)
            tableOffset += 12;
        for (int i = 0; i < 3; ++i)
            masks[i] = U32(info + 40 + 4 * i);
    }
    std::vector<QRgb> palette;
    if (bpp <= 8) {
        const qint64 maxColors = qint64(1) << bpp;
        const qint64 count = (h.colorsUsed > 0 && h.colorsUsed < maxColors) ? h.colorsUsed : maxColors;
        const qint64 entry = paletteIndices ? 2 : (h.core ? 3 : 4);
        // A short table is allowed: missing entries are black.
        palette.assign(size_t(maxColors), qRgb(0, 0, 0));
        for (qint64 i = 0; i < count && tableOffset + (i + 1) * entry <= infoSize; ++i) {
            const uint8_t* p = info + tableOffset + i * entry;
            if (paletteIndices) {
                const int grey = U16(p) & 0xFF;
                palette[size_t(i)] = qRgb(grey, grey, grey);
            } else {
                palette[size_t(i)] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    qint64 stride = 0;
    if (!CheckedMul(h.width, bpp, stride))
        return {};
    stride = ((stride + 31) / 32) * 4;
    qint64 needed = 0;
    if (!CheckedMul(stride, rows, needed))
        return {};
    // The last row may lack its padding.
    if (bitsSize < needed - stride + (h.width * bpp + 7) / 8)
        return {};
    QImage image(int(h.width), int(rows), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    auto shiftOf = [](uint32_t mask) { int s = 0; while (mask && !(mask & 1)) { mask >>= 1; ++s; } return s; };
    auto scaleOf = [](uint32_t mask, int shift) { const uint32_t m = mask >> shift; return m ? m : 1u; };
    int shifts[3], i3;
    uint32_t maxes[3];
    for (i3 = 0; i3 < 3; ++i3) {
        shifts[i3] = shiftOf(masks[i3]);
        maxes[i3] = scaleOf(masks[i3], shifts[i3]);
    }
    for (qint64 y = 0; y < rows; ++y) {
        const uint8_t* row = bits + y * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(h.height < 0 ? y : rows - 1 - y)));
        for (qint64 x = 0; x < h.width; ++x) {
            switch (bpp) {
            case 1: out[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: out[x] = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case 8: out[x] = palette[row[x]]; break;
            case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: {
                const uint32_t v = bpp == 16 ? U16(row + 2 * x) : U32(row + 4 * x);
                int c[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = int(((v & masks[k]) >> shifts[k]) * 255 / maxes[k]);
                out[x] = qRgb(c[0], c[1], c[2]);
            }
            }
        }
    }
    return image;
}

QImage ReadPackedDib(const uint8_t* data, qint64 size, bool paletteIndices) {
    DibHeader h;
    if (!ParseHeader(data, size, h))
        return {};
    qint64 tableBytes = 0;
    if (h.bitCount <= 8) {
        const qint64 maxColors = qint64(1) << std::min(h.bitCount, 8);
        const qint64 count = (h.colorsUsed > 0 && h.colorsUsed < maxColors) ? h.colorsUsed : maxColors;
        tableBytes = count * (paletteIndices ? 2 : (h.core ? 3 : 4));
    } else if (h.compression == 3 && h.headerSize == 40) {
        tableBytes = 12;
    } else if (h.colorsUsed > 0 && h.colorsUsed < 65536 && !h.core) {
        tableBytes = h.colorsUsed * 4; // a colour table that true-colour rows do not use
    }
    const qint64 offset = h.headerSize + tableBytes;
    if (offset > size)
        return {};
    return ReadDib(data, offset, data + offset, size - offset, paletteIndices);
}

} // namespace vistrel::formats::metafile
