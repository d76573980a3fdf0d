#include "formats/common/orientation.h"

#include "formats/common/large_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistrel::formats {

namespace {

// Each orientation as the 2 x 2 matrix taking a stored point to its place in
// the picture seen, in coordinates centred on the picture with y downwards
// (so {0,-1, 1,0} is a quarter turn clockwise). Composition is a product.
struct Matrix {
    int a, b, c, d; // x' = a x + b y, y' = c x + d y
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

constexpr std::array<Matrix, 8> Matrices{{
    {1, 0, 0, 1},   // 1
    {-1, 0, 0, 1},  // 2
    {-1, 0, 0, -1}, // 3
    {1, 0, 0, -1},  // 4
    {0, 1, 1, 0},   // 5
    {0, -1, 1, 0},  // 6
    {0, -1, -1, 0}, // 7
    {0, 1, -1, 0},  // 8
}};

Matrix MatrixOf(Orientation o) {
    return Matrices[std::size_t(quint8(o) - 1)];
}

Matrix Product(const Matrix& m, const Matrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}

using Pixel = quint32;

// D(x, y) = S(W-1-x, y) for one row. memcpy fills the new row without
// reading it first, which plain stores cannot; the row is then reversed in
// place while it is in the cache, four-pixel vectors from both ends at a time.
// That is about a third faster than reversing on the way.
void ReverseRow(const Pixel* __restrict from, Pixel* __restrict to, int width) {
    std::memcpy(to, from, std::size_t(width) * sizeof(Pixel));
    int i = 0;
#if defined(__SSE2__)
    for (int j = width - 4; i + 4 <= j; i += 4, j -= 4) {
        const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_shuffle_epi32(back, 0x1B));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), _mm_shuffle_epi32(front, 0x1B));
    }
#endif
    std::reverse(to + i, to + width - i);
}

// The transposing orientations: the picture seen is H wide and W high, and
// its row y is stored column `ReverseColumns ? W-1-y : y`, read downwards
// (or upwards with ReverseRows).
//
//   5: columns as they are, rows downwards     6: columns as they are, rows upwards
//   8: columns reversed, rows downwards        7: columns reversed, rows upwards
//
// Square tiles keep both the rows read and the rows written in the cache;
// inside a tile, 4 x 4 blocks are turned in registers.
template <bool ReverseColumns, bool ReverseRows>
void Transpose(const uchar* source, qsizetype sourceStride, int width, int height, uchar* dest,
               qsizetype destStride) {
    const auto sourceRow = [&](int r) { return reinterpret_cast<const Pixel*>(source + r * sourceStride); };
    const auto destRowOf = [&](int c) {
        return reinterpret_cast<Pixel*>(dest + (ReverseColumns ? width - 1 - c : c) * destStride);
    };
    const auto destX = [&](int r) { return ReverseRows ? height - 1 - r : r; };
    const auto one = [&](int c, int r) { destRowOf(c)[destX(r)] = sourceRow(r)[c]; };

    constexpr int Tile = 64;
    int width4 = 0;
    int height4 = 0;
#if defined(__SSE2__)
    width4 = width & ~3;
    height4 = height & ~3;
    for (int r0 = 0; r0 < height4; r0 += Tile) {
        const int r1 = std::min(r0 + Tile, height4);
        for (int c0 = 0; c0 < width4; c0 += Tile) {
            const int c1 = std::min(c0 + Tile, width4);
            for (int r = r0; r < r1; r += 4) {
                const Pixel* s0 = sourceRow(r);
                const Pixel* s1 = sourceRow(r + 1);
                const Pixel* s2 = sourceRow(r + 2);
                const Pixel* s3 = sourceRow(r + 3);
                const int x = ReverseRows ? height - 4 - r : r;
                for (int c = c0; c < c1; c += 4) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + c));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + c));
                    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + c));
                    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s3 + c));
                    const __m128i ab0 = _mm_unpacklo_epi32(a, b);
                    const __m128i ef0 = _mm_unpacklo_epi32(e, f);
                    const __m128i ab1 = _mm_unpackhi_epi32(a, b);
                    const __m128i ef1 = _mm_unpackhi_epi32(e, f);
                    // column c + j of the four rows, top first
                    __m128i columns[4] = {_mm_unpacklo_epi64(ab0, ef0), _mm_unpackhi_epi64(ab0, ef0),
                                          _mm_unpacklo_epi64(ab1, ef1), _mm_unpackhi_epi64(ab1, ef1)};
                    for (int j = 0; j < 4; ++j) {
                        const __m128i v = ReverseRows ? _mm_shuffle_epi32(columns[j], 0x1B) : columns[j];
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(destRowOf(c + j) + x), v);
                    }
                }
            }
        }
    }
#endif
    // What the blocks left: the last columns of every row, the last rows.
    for (int r = 0; r < height; ++r)
        for (int c = width4; c < width; ++c)
            one(c, r);
    for (int r = height4; r < height; ++r)
        for (int c = 0; c < width4; ++c)
            one(c, r);
}

} // namespace

Orientation OrientationFromTag(int value) {
    return value >= 1 && value <= 8 ? Orientation(quint8(value)) : Orientation::TopLeft;
}

Orientation ComposeOrientation(Orientation first, Orientation then) {
    const Matrix both = Product(MatrixOf(then), MatrixOf(first));
    const auto it = std::find(Matrices.begin(), Matrices.end(), both);
    return Orientation(quint8(it - Matrices.begin() + 1));
}

QImage ApplyOrientation(const QImage& stored, Orientation orientation) {
    if (orientation == Orientation::TopLeft || stored.isNull())
        return stored;
    const QImage source = stored.depth() == 32 ? stored : stored.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    const bool swap = SwapsAxes(orientation);
    QImage dest = AllocateLargeImage(swap ? h : w, swap ? w : h, source.format());
    if (dest.isNull())
        return {};
    const uchar* from = source.constBits();
    uchar* to = dest.bits();
    const qsizetype fromStride = source.bytesPerLine();
    const qsizetype toStride = dest.bytesPerLine();
    const auto sourceRow = [&](int y) { return reinterpret_cast<const Pixel*>(from + y * fromStride); };
    const auto destRow = [&](int y) { return reinterpret_cast<Pixel*>(to + y * toStride); };
    switch (orientation) {
    case Orientation::TopRight:
        for (int y = 0; y < h; ++y)
            ReverseRow(sourceRow(y), destRow(y), w);
        break;
    case Orientation::BottomRight:
        for (int y = 0; y < h; ++y)
            ReverseRow(sourceRow(h - 1 - y), destRow(y), w);
        break;
    case Orientation::BottomLeft:
        for (int y = 0; y < h; ++y)
            std::memcpy(destRow(y), sourceRow(h - 1 - y), std::size_t(w) * sizeof(Pixel));
        break;
    case Orientation::LeftTop:
        Transpose<false, false>(from, fromStride, w, h, to, toStride);
        break;
    case Orientation::RightTop:
        Transpose<false, true>(from, fromStride, w, h, to, toStride);
        break;
    case Orientation::RightBottom:
        Transpose<true, true>(from, fromStride, w, h, to, toStride);
        break;
    case Orientation::LeftBottom:
        Transpose<true, false>(from, fromStride, w, h, to, toStride);
        break;
    case Orientation::TopLeft:
        break;
    }
    dest.setDotsPerMeterX(swap ? source.dotsPerMeterY() : source.dotsPerMeterX());
    dest.setDotsPerMeterY(swap ? source.dotsPerMeterX() : source.dotsPerMeterY());
    return dest;
}

} // namespace vistrel::formats
