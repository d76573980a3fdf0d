#include "viewer/core/bitmap32_transforms.h"

#include "viewer/core/huge_page_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistrel {

namespace {

#if defined(__SSE2__)
// A large result is written past the cache (streaming stores, as memcpy does
// for large copies): it would not stay there anyway, and the processor need
// not read each line of the new buffer before writing it. They need 16-byte
// aligned rows.
bool StreamInto(const Bitmap32& dest) {
    const QImage& image = dest.image();
    return std::size_t(image.sizeInBytes()) >= HugePageThreshold &&
           reinterpret_cast<std::uintptr_t>(image.constBits()) % 16 == 0 && image.bytesPerLine() % 16 == 0;
}

template <bool Stream> inline void Store(QRgb* to, __m128i v) {
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}

inline __m128i Load(const QRgb* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

// Reverses a row in place: pairs of four-pixel vectors from both ends
// swapped and reversed, what is left in the middle one by one.
void ReverseInPlace(QRgb* row, int width) {
    int i = 0;
    int j = width - 4;
    for (; i + 4 <= j; i += 4, j -= 4) {
        const __m128i front = Load(row + i);
        const __m128i back = Load(row + j);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_shuffle_epi32(back, 0x1B));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm_shuffle_epi32(front, 0x1B));
    }
    std::reverse(row + i, row + std::min(width, j + 4));
}

// dest row y is source column W - 1 - y read downwards. Sixteen source rows
// at a time, four columns across: each step turns four 4 x 4 blocks in
// registers and writes 16 pixels (a whole cache line) to each of four dest
// rows. The sixteen source rows are read front to back, each line used four
// steps running, so no further tiling is needed. Returns the rows done.
template <bool Stream>
int Rotate90Blocks(const QRgb* sourceBase, qsizetype sourceStride, int w, int h, QRgb* destBase,
                   qsizetype destStride) {
    const int w4 = w & ~3;
    const int h16 = h & ~15;
    for (int r = 0; r < h16; r += 16) {
        const QRgb* s = sourceBase + r * sourceStride;
        for (int c = 0; c < w4; c += 4) {
            QRgb* to = destBase + (w - 1 - c) * destStride + r;
            for (int g = 0; g < 4; ++g) {
                const QRgb* rows = s + 4 * g * sourceStride + c;
                const __m128i a = Load(rows);
                const __m128i b = Load(rows + sourceStride);
                const __m128i e = Load(rows + 2 * sourceStride);
                const __m128i f = Load(rows + 3 * sourceStride);
                const __m128i ab0 = _mm_unpacklo_epi32(a, b);
                const __m128i ef0 = _mm_unpacklo_epi32(e, f);
                const __m128i ab1 = _mm_unpackhi_epi32(a, b);
                const __m128i ef1 = _mm_unpackhi_epi32(e, f);
                // Column c + j goes to dest row W - 1 - (c + j).
                Store<Stream>(to + 4 * g, _mm_unpacklo_epi64(ab0, ef0));
                Store<Stream>(to - destStride + 4 * g, _mm_unpackhi_epi64(ab0, ef0));
                Store<Stream>(to - 2 * destStride + 4 * g, _mm_unpacklo_epi64(ab1, ef1));
                Store<Stream>(to - 3 * destStride + 4 * g, _mm_unpackhi_epi64(ab1, ef1));
            }
        }
    }
    return h16;
}
#endif

} // namespace

Bitmap32 FlipHorizontal(const Bitmap32& source) {
    const int w = source.Width();
    const int h = source.Height();
    Bitmap32 dest(w, h);
    if (dest.isEmpty())
        return dest;
    for (int y = 0; y < h; ++y) {
        const QRgb* __restrict from = source.constScanLine(y);
        QRgb* __restrict to = dest.scanLine(y);
#if defined(__SSE2__)
        // memcpy fills a new line without reading it first, which plain
        // stores cannot; the row is then reversed while it is in the cache.
        // This is about a third faster than reversing on the way.
        std::memcpy(to, from, std::size_t(w) * sizeof(QRgb));
        ReverseInPlace(to, w);
#else
        for (int x = 0; x < w; ++x)
            to[x] = from[w - 1 - x];
#endif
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
    int w4 = 0;
    int rowsDone = 0;
#if defined(__SSE2__)
    w4 = w & ~3;
    if (StreamInto(dest)) {
        rowsDone = Rotate90Blocks<true>(sourceBase, sourceStride, w, h, destBase, destStride);
        _mm_sfence();
    } else {
        rowsDone = Rotate90Blocks<false>(sourceBase, sourceStride, w, h, destBase, destStride);
    }
#endif
    // What the blocks left: the last columns of the rows done, then the last rows.
    const auto one = [&](int column, int row) {
        destBase[(w - 1 - column) * destStride + row] = sourceBase[row * sourceStride + column];
    };
    for (int r = 0; r < rowsDone; ++r)
        for (int c = w4; c < w; ++c)
            one(c, r);
    for (int r = rowsDone; r < h; ++r)
        for (int c = 0; c < w; ++c)
            one(c, r);
    return dest;
}

} // namespace vistrel
