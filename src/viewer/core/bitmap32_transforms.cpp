#include "viewer/core/bitmap32_transforms.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

Bitmap32 FlipHorizontal(const Bitmap32& source) {
    const int w = source.Width();
    const int h = source.Height();
    Bitmap32 dest(w, h);
    if (dest.isEmpty())
        return dest;
    for (int y = 0; y < h; ++y) {
        const QRgb* __restrict from = source.constScanLine(y);
        QRgb* __restrict to = dest.scanLine(y);
        for (int x = 0; x < w; ++x)
            to[x] = from[w - 1 - x];
    }
    return dest;
}

Bitmap32 FlipVertical(const Bitmap32& source) {
    const int w = source.Width();
    const int h = source.Height();
    Bitmap32 dest(w, h);
    if (dest.isEmpty())
        return dest;
    for (int y = 0; y < h; ++y)
        std::memcpy(dest.scanLine(y), source.constScanLine(h - 1 - y), std::size_t(w) * sizeof(QRgb));
    return dest;
}

Bitmap32 Rotate90(const Bitmap32& source) {
    const int w = source.Width();
    const int h = source.Height();
    Bitmap32 dest(h, w);
    if (dest.isEmpty())
        return dest;
    // Tiles keep both the rows read and the rows written in the cache; a
    // straight walk would touch a new cache line for every pixel written.
    constexpr int Tile = 64;
    const qsizetype sourceStride = source.image().bytesPerLine() / qsizetype(sizeof(QRgb));
    const QRgb* sourceBase = source.constScanLine(0);
    QRgb* destRow0 = dest.scanLine(0);
    const qsizetype destStride = dest.image().bytesPerLine() / qsizetype(sizeof(QRgb));
    // dest row y holds source column W - 1 - y, read downwards.
    for (int y0 = 0; y0 < w; y0 += Tile) {
        const int y1 = std::min(y0 + Tile, w);
        for (int x0 = 0; x0 < h; x0 += Tile) {
            const int x1 = std::min(x0 + Tile, h);
            for (int y = y0; y < y1; ++y) {
                const QRgb* column = sourceBase + (w - 1 - y);
                QRgb* to = destRow0 + y * destStride;
                for (int x = x0; x < x1; ++x)
                    to[x] = column[x * sourceStride];
            }
        }
    }
    return dest;
}

} // namespace vistrel
