#pragma once

#include <QRgb>
#include <cstdint>

// Row loops of the reduced levels and of the view renderer, on 8-bit
// premultiplied ARGB pixels. Each exists plain, for SSE2 and for AVX2 (picked
// at run time); all round identically, so tests compare them bit for bit.
namespace vistrel::kernels {

// Bilinear weights are fractions of 64: 6 bits of sub-pixel position, which
// lets the vector code multiply 8-bit pixels by 8-bit weights in one step.
inline constexpr int WeightOne = 64;

// out[i] = the 2x2 average of in0[2i], in0[2i+1], in1[2i], in1[2i+1], per
// channel, rounded to nearest ((sum + 2) / 4). inWidth may be odd: the last
// output pixel then averages its single column with itself.
void HalveRow(const QRgb* in0, const QRgb* in1, int inWidth, QRgb* out);

// out[i] = (a[i] * (64 - w) + b[i] * w + 32) / 64 per channel; 0 <= w <= 64.
void BlendRows(const QRgb* a, const QRgb* b, int w, QRgb* out, int count);

// A horizontal bilinear pass: out[i] mixes row[x0[i]] and row[x0[i] + 1] as
// BlendRows does, with weights[8i .. 8i + 7] = {64 - w, w} four times (one
// pair per channel, the layout the vector code multiplies by), or'ed with
// orMask. row[x0[i]] to row[x0[i] + 7] must be readable (the vector code
// loads eight pixels at once).
void BilinearRow(const QRgb* row, const int32_t* x0, const uint8_t* weights, QRgb* out, int count, QRgb orMask);

// out[i] = row[x[i]] | orMask.
void GatherRow(const QRgb* row, const int32_t* x, QRgb* out, int count, QRgb orMask);

// out[i] = in[i] | orMask.
void CopyRow(const QRgb* in, QRgb* out, int count, QRgb orMask);

// Asks the memory system for a row that is needed soon, so that fetching it
// overlaps the work on the current one.
void PrefetchRow(const QRgb* row, int count);

// Whether every alpha is 255.
bool RowIsOpaque(const QRgb* row, int count);

// One implementation of the loops that differ by instruction set.
struct RowKernels {
    const char* name;
    void (*halveRow)(const QRgb*, const QRgb*, int, QRgb*);
    void (*blendRows)(const QRgb*, const QRgb*, int, QRgb*, int);
    void (*bilinearRow)(const QRgb*, const int32_t*, const uint8_t*, QRgb*, int, QRgb);
};

// The plain one first; then those this processor can run.
const RowKernels* AvailableKernels(int* count);

} // namespace vistrel::kernels
