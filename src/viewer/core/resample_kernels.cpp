#include "viewer/core/resample_kernels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VISTREL_X86 1
#endif

namespace vistrel::kernels {

namespace plain {

void HalveRow(const QRgb* in0, const QRgb* in1, int inWidth, QRgb* out) {
    const int outWidth = (inWidth + 1) / 2;
    for (int i = 0; i < outWidth; ++i) {
        const int x0 = 2 * i;
        const int x1 = x0 + 1 < inWidth ? x0 + 1 : x0;
        QRgb result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t sum = ((in0[x0] >> shift) & 0xff) + ((in0[x1] >> shift) & 0xff) +
                                 ((in1[x0] >> shift) & 0xff) + ((in1[x1] >> shift) & 0xff);
            result |= ((sum + 2) >> 2) << shift;
        }
        out[i] = result;
    }
}

inline QRgb Mix(QRgb a, QRgb b, int w) {
    QRgb result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = ((a >> shift) & 0xff) * uint32_t(WeightOne - w) + ((b >> shift) & 0xff) * uint32_t(w);
        result |= ((v + WeightOne / 2) / WeightOne) << shift;
    }
    return result;
}

void BlendRows(const QRgb* a, const QRgb* b, int w, QRgb* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = Mix(a[i], b[i], w);
}

void BilinearRow(const QRgb* row, const int32_t* x0, const uint8_t* weights, QRgb* out, int count,
                 QRgb orMask) {
    for (int i = 0; i < count; ++i)
        out[i] = Mix(row[x0[i]], row[x0[i] + 1], weights[8 * i + 1]) | orMask;
}

} // namespace plain

#if VISTREL_X86
namespace sse2 {

__attribute__((target("sse2"))) void HalveRow(const QRgb* in0, const QRgb* in1, int inWidth, QRgb* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const int pairs = inWidth / 2;
    int i = 0;
    // Two output pixels from four input columns of both rows.
    for (; i + 2 <= pairs; i += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in0 + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in1 + 2 * i));
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        // lo holds columns 0 and 1, hi columns 2 and 3: add the halves.
        __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(sum, sum));
    }
    const int done = 2 * i;
    plain::HalveRow(in0 + done, in1 + done, inWidth - done, out + i);
}

__attribute__((target("sse2"))) void BlendRows(const QRgb* a, const QRgb* b, int w, QRgb* out, int count) {
    if (w == 0) {
        if (count > 0)
            std::memcpy(out, a, std::size_t(count) * sizeof(QRgb));
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(short(WeightOne - w));
    const __m128i wb = _mm_set1_epi16(short(w));
    const __m128i half = _mm_set1_epi16(WeightOne / 2);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 6);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 6);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    plain::BlendRows(a + i, b + i, w, out + i, count - i);
}

__attribute__((target("sse2"))) void BilinearRow(const QRgb* row, const int32_t* x0, const uint8_t* weights,
                                                 QRgb* out, int count, QRgb orMask) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(WeightOne / 2);
    const __m128i mask = _mm_set1_epi32(int(orMask));
    // Left and right channels interleaved, then one multiply-add per pair.
    const auto interleave = [](__m128i pair) { return _mm_unpacklo_epi8(pair, _mm_srli_epi64(pair, 32)); };
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128i p = interleave(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x0[i])));
        const __m128i q = interleave(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x0[i + 1])));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * i));
        const __m128i sp = _mm_madd_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(w, zero));
        const __m128i sq = _mm_madd_epi16(_mm_unpacklo_epi8(q, zero), _mm_unpackhi_epi8(w, zero));
        const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_packs_epi32(sp, sq), half), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(sum, sum), mask));
    }
    plain::BilinearRow(row, x0 + i, weights + 8 * i, out + i, count - i, orMask);
}

} // namespace sse2

namespace avx2 {

__attribute__((target("avx2"))) void BlendRows(const QRgb* a, const QRgb* b, int w, QRgb* out, int count) {
    if (w == 0) {
        if (count > 0)
            std::memcpy(out, a, std::size_t(count) * sizeof(QRgb));
        return;
    }
    // Bytes of a and b interleaved meet the weight pair {64 - w, w}.
    const __m256i weightPair = _mm256_set1_epi16(short((w << 8) | (WeightOne - w)));
    const __m256i half = _mm256_set1_epi16(WeightOne / 2);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(pa, pb), weightPair);
        __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(pa, pb), weightPair);
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, half), 6);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, half), 6);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    sse2::BlendRows(a + i, b + i, w, out + i, count - i);
}

__attribute__((target("avx2"))) void BilinearRow(const QRgb* row, const int32_t* x0, const uint8_t* weights,
                                                 QRgb* out, int count, QRgb orMask) {
    // Within each 8-byte left/right pair: b g r a b g r a -> bb gg rr aa.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, //
                                                0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i half = _mm256_set1_epi16(WeightOne / 2);
    const __m128i mask = _mm_set1_epi32(int(orMask));
    const auto pair = [row](int32_t x) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)); };
    const __m256i doubled = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i leftRight = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i six = _mm256_set1_epi32(6);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        // When the four taps lie within 8 pixels (always when shrinking by
        // less than half), one load and one permute fetch all eight pixels.
        const __m256i taps = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x0 + i)));
        const __m256i offsets =
            _mm256_sub_epi32(_mm256_permutevar8x32_epi32(taps, doubled), _mm256_set1_epi32(x0[i]));
        const __m256i outside =
            _mm256_or_si256(_mm256_cmpgt_epi32(offsets, six), _mm256_cmpgt_epi32(_mm256_setzero_si256(), offsets));
        __m256i p;
        if (_mm256_testz_si256(outside, outside)) {
            const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x0[i]));
            p = _mm256_permutevar8x32_epi32(near, _mm256_add_epi32(offsets, leftRight));
        } else {
            const __m128i p01 = _mm_unpacklo_epi64(pair(x0[i]), pair(x0[i + 1]));
            const __m128i p23 = _mm_unpacklo_epi64(pair(x0[i + 2]), pair(x0[i + 3]));
            p = _mm256_inserti128_si256(_mm256_castsi128_si256(p01), p23, 1);
        }
        p = _mm256_shuffle_epi8(p, interleave);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * i));
        __m256i sum = _mm256_maddubs_epi16(p, w);
        sum = _mm256_srli_epi16(_mm256_add_epi16(sum, half), 6);
        // Lanes hold pixels 0, 1 and 2, 3: pack, then join the low halves.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm256_castsi256_si128(packed), mask));
    }
    sse2::BilinearRow(row, x0 + i, weights + 8 * i, out + i, count - i, orMask);
}

} // namespace avx2
#endif

namespace {

constexpr RowKernels Plain{"plain", plain::HalveRow, plain::BlendRows, plain::BilinearRow};
#if VISTREL_X86
constexpr RowKernels Sse2{"sse2", sse2::HalveRow, sse2::BlendRows, sse2::BilinearRow};
constexpr RowKernels Avx2{"avx2", sse2::HalveRow, avx2::BlendRows, avx2::BilinearRow};
#endif

struct Table {
    RowKernels kernels[3];
    int count = 0;
};

const Table& Available() {
    static const Table table = [] {
        Table t;
        t.kernels[t.count++] = Plain;
#if VISTREL_X86
        __builtin_cpu_init();
        if (__builtin_cpu_supports("sse2"))
            t.kernels[t.count++] = Sse2;
        if (__builtin_cpu_supports("avx2"))
            t.kernels[t.count++] = Avx2;
#endif
        return t;
    }();
    return table;
}

// The fastest available.
const RowKernels& Best() {
    static const RowKernels& best = Available().kernels[Available().count - 1];
    return best;
}

} // namespace

const RowKernels* AvailableKernels(int* count) {
    *count = Available().count;
    return Available().kernels;
}

void HalveRow(const QRgb* in0, const QRgb* in1, int inWidth, QRgb* out) { Best().halveRow(in0, in1, inWidth, out); }

void BlendRows(const QRgb* a, const QRgb* b, int w, QRgb* out, int count) {
    Best().blendRows(a, b, w, out, count);
}

void BilinearRow(const QRgb* row, const int32_t* x0, const uint8_t* weights, QRgb* out, int count, QRgb orMask) {
    Best().bilinearRow(row, x0, weights, out, count, orMask);
}

void GatherRow(const QRgb* row, const int32_t* x, QRgb* out, int count, QRgb orMask) {
    for (int i = 0; i < count; ++i)
        out[i] = row[x[i]] | orMask;
}

void CopyRow(const QRgb* in, QRgb* out, int count, QRgb orMask) {
    if (orMask == 0) {
        if (count > 0)
            std::memcpy(out, in, std::size_t(count) * sizeof(QRgb));
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = in[i] | orMask;
}

void PrefetchRow(const QRgb* row, int count) {
    constexpr int PixelsPerLine = 64 / int(sizeof(QRgb));
    for (int i = 0; i < count; i += PixelsPerLine)
        __builtin_prefetch(row + i);
}

bool RowIsOpaque(const QRgb* row, int count) {
    QRgb all = 0xffffffffu;
    for (int i = 0; i < count; ++i)
        all &= row[i];
    return (all >> 24) == 0xff;
}

} // namespace vistrel::kernels
