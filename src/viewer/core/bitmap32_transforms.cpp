#include "viewer/core/bitmap32_transforms.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, reversed in a register.
        for (; x + 4 <= w; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + w - 4 - x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_shuffle_epi32(v, 0x1B));
        }
#endif
        for (; x < w; ++x)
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
    const qsizetype sourceStride = source.image().bytesPerLine() / qsizetype(sizeof(QRgb));
    const QRgb* sourceBase = source.constScanLine(0);
    QRgb* destBase = dest.scanLine(0);
    const qsizetype destStride = dest.image().bytesPerLine() / qsizetype(sizeof(QRgb));
    // dest(x, y) = src(W - 1 - y, x): dest row y is source column W - 1 - y,
    // read downwards.
    const auto one = [&](int column, int row) {
        destBase[(w - 1 - column) * destStride + row] = sourceBase[row * sourceStride + column];
    };
    int w4 = 0;
    int h4 = 0;
#if defined(__SSE2__)
    // Square tiles keep both the rows read and the rows written in the cache;
    // inside a tile, 4 x 4 blocks are turned in registers.
    constexpr int Tile = 64;
    w4 = w & ~3;
    h4 = h & ~3;
    for (int r0 = 0; r0 < h4; r0 += Tile) {
        const int r1 = std::min(r0 + Tile, h4);
        for (int c0 = 0; c0 < w4; c0 += Tile) {
            const int c1 = std::min(c0 + Tile, w4);
            for (int r = r0; r < r1; r += 4) {
                const QRgb* s = sourceBase + r * sourceStride;
                for (int c = c0; c < c1; c += 4) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + sourceStride + c));
                    const __m128i e =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * sourceStride + c));
                    const __m128i f =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * sourceStride + c));
                    const __m128i ab0 = _mm_unpacklo_epi32(a, b);
                    const __m128i ef0 = _mm_unpacklo_epi32(e, f);
                    const __m128i ab1 = _mm_unpackhi_epi32(a, b);
                    const __m128i ef1 = _mm_unpackhi_epi32(e, f);
                    // Source column c + j of the four rows goes to dest row W - 1 - (c + j).
                    QRgb* to = destBase + (w - 1 - c) * destStride + r;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi64(ab0, ef0));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to - destStride),
                                     _mm_unpackhi_epi64(ab0, ef0));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to - 2 * destStride),
                                     _mm_unpacklo_epi64(ab1, ef1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to - 3 * destStride),
                                     _mm_unpackhi_epi64(ab1, ef1));
                }
            }
        }
    }
#endif
    // What the blocks left: the last columns of every row, then the last rows.
    for (int r = 0; r < h; ++r)
        for (int c = w4; c < w; ++c)
            one(c, r);
    for (int r = h4; r < h; ++r)
        for (int c = 0; c < w4; ++c)
            one(c, r);
    return dest;
}

} // namespace vistrel
