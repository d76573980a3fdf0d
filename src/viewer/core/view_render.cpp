#include "viewer/core/view_render.h"

#include "viewer/core/resample_kernels.h"

#include "formats/common/spare_threads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace vistrel {

namespace {

constexpr QRgb Black = 0xff000000u;

struct Span {
    int begin = 0;
    int end = 0;
    int size() const { return std::max(0, end - begin); }
};

// The target pixels of [areaBegin, areaEnd) whose centres fall inside a
// picture side of `extent` pixels.
Span Covered(double origin, double scale, int extent, int areaBegin, int areaEnd) {
    const double first = std::ceil(-origin - 0.5);
    const double last = std::ceil(double(extent) * scale - origin - 0.5);
    Span span;
    span.begin = int(std::clamp(first, double(areaBegin), double(areaEnd)));
    span.end = int(std::clamp(last, double(areaBegin), double(areaEnd)));
    return span;
}

int NearestIndex(int x, double origin, double scale, int extent) {
    const double at = std::floor((x + 0.5 + origin) / scale);
    return int(std::clamp(at, 0.0, double(extent - 1)));
}

// Left neighbour and the right one's weight (of WeightOne).
struct Tap {
    int index;
    int weight;
};

Tap BilinearTap(int x, double origin, double scale, int extent) {
    const double at = std::clamp((x + 0.5 + origin) / scale - 0.5, 0.0, double(extent - 1));
    Tap tap{int(at), 0};
    tap.weight = int(std::lround((at - tap.index) * kernels::WeightOne));
    if (tap.weight == kernels::WeightOne) {
        ++tap.index;
        tap.weight = 0;
    }
    return tap;
}

const QRgb* LevelRow(const QImage& level, int y) { return reinterpret_cast<const QRgb*>(level.constScanLine(y)); }

struct Target {
    uchar* bits;
    qsizetype stride;
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
};

void FillBlack(const Target& target, const QRect& area, const Span& cols, const Span& rows) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* row = target.row(y);
        if (y < rows.begin || y >= rows.end || cols.size() == 0) {
            std::fill(row + area.left(), row + area.right() + 1, Black);
            continue;
        }
        std::fill(row + area.left(), row + cols.begin, Black);
        std::fill(row + cols.end, row + area.right() + 1, Black);
    }
}

void RenderNearest(const QImage& level, const ViewMapping& m, const Target& target, const Span& cols,
                   const Span& rows, QRgb orMask) {
    const int n = cols.size();
    const bool copy = m.scale == 1.0 && m.originX == std::floor(m.originX);
    std::vector<int32_t> columns;
    if (!copy) {
        columns.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            columns[std::size_t(i)] = NearestIndex(cols.begin + i, m.originX, m.scale, level.width());
    }
    int previous = -1;
    for (int y = rows.begin; y < rows.end; ++y) {
        const int sy = NearestIndex(y, m.originY, m.scale, level.height());
        QRgb* out = target.row(y) + cols.begin;
        if (copy) {
            const int sx = cols.begin + int(m.originX);
            kernels::CopyRow(LevelRow(level, sy) + sx, out, n, orMask);
        } else if (sy == previous) {
            // Enlarged rows repeat: copy the one just made.
            std::memcpy(out, target.row(y - 1) + cols.begin, std::size_t(n) * sizeof(QRgb));
        } else {
            kernels::GatherRow(LevelRow(level, sy), columns.data(), out, n, orMask);
        }
        previous = sy;
    }
}

void RenderBilinear(const QImage& level, const ViewMapping& m, const Target& target, const Span& cols,
                    const Span& rows, QRgb orMask) {
    const int n = cols.size();
    std::vector<int32_t> lefts(static_cast<std::size_t>(n));
    std::vector<uint8_t> rightWeights(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Tap tap = BilinearTap(cols.begin + i, m.originX, m.scale, level.width());
        lefts[std::size_t(i)] = tap.index;
        rightWeights[std::size_t(i)] = uint8_t(tap.weight);
    }
    // Only the level columns the taps reach are blended, into a row whose
    // spare pixels let the row loop read eight pixels from any tap.
    const int first = lefts.front();
    const int last = std::min(lefts.back() + 1, level.width() - 1);
    const int span = last - first + 1;
    for (int32_t& left : lefts)
        left -= first;
    const kernels::BilinearTaps taps = kernels::MakeBilinearTaps(lefts.data(), rightWeights.data(), n);
    std::vector<QRgb> blended(static_cast<std::size_t>(span) + 8);
    Tap tap = BilinearTap(rows.begin, m.originY, m.scale, level.height());
    for (int y = rows.begin; y < rows.end; ++y) {
        const int below = std::min(tap.index + 1, level.height() - 1);
        kernels::BlendRows(LevelRow(level, tap.index) + first, LevelRow(level, below) + first, tap.weight,
                           blended.data(), span);
        std::fill(blended.begin() + span, blended.end(), blended[std::size_t(span) - 1]);
        // This loop waits on memory more than it computes: fetch the row the
        // next output row adds while this one is resampled.
        const Tap next = BilinearTap(y + 1, m.originY, m.scale, level.height());
        const int nextBelow = std::min(next.index + 1, level.height() - 1);
        if (y + 1 < rows.end && nextBelow != below)
            kernels::PrefetchRow(LevelRow(level, nextBelow) + first, span);
        tap = next;
        kernels::BilinearRow(blended.data(), taps, target.row(y) + cols.begin, orMask);
    }
}

// Below this many pixels a thread costs more than it saves.
constexpr qint64 PixelsPerBand = 256 * 1024;
constexpr int MaxBands = 4;

int BandCount(int threads, qint64 pixels) {
    if (threads <= 0)
        threads = int(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), MaxBands));
    return int(std::clamp<qint64>(pixels / PixelsPerBand, 1, threads));
}

Span BandOf(const Span& rows, int band, int bands) {
    const qint64 size = rows.size();
    return {rows.begin + int(size * band / bands), rows.begin + int(size * (band + 1) / bands)};
}

} // namespace

int LevelForScale(double scale) {
    int n = 0;
    // 2^-n >= scale; the bound keeps absurd scales from looping long.
    while (n < 62 && std::ldexp(1.0, -(n + 1)) >= scale)
        ++n;
    return n;
}

int RenderThreadsFor(double scale) {
    if (!(scale > 0) || !(scale < 1.0))
        return 1;
    return std::ldexp(scale, LevelForScale(scale)) == 1.0 ? 1 : 0;
}

RenderOutcome RenderView(ReducedLevels& levels, const ViewMapping& mapping, QImage& target, const QRect& area,
                         LevelAccess access, int threads) {
    RenderOutcome outcome;
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied)
        return outcome;
    const QRect clipped = area & target.rect();
    if (clipped.isEmpty())
        return outcome;
    const Target out{target.bits(), target.bytesPerLine()};
    const bool valid = levels.levelCount() > 0 && std::isfinite(mapping.scale) && mapping.scale > 0 &&
                       std::isfinite(mapping.originX) && std::isfinite(mapping.originY);
    if (!valid) {
        FillBlack(out, clipped, {}, {});
        return outcome;
    }

    outcome.levelWanted = std::min(LevelForScale(mapping.scale), levels.levelCount() - 1);
    QImage level;
    outcome.levelUsed = outcome.levelWanted;
    if (access == LevelAccess::ReadyOnly) {
        while (outcome.levelUsed > 0 && (level = levels.readyLevel(outcome.levelUsed)).isNull())
            --outcome.levelUsed;
    }
    if (level.isNull()) {
        // A preview has no level finer than its own: drawn magnified from it.
        outcome.levelUsed = std::max(outcome.levelUsed, levels.firstLevel());
        level = levels.level(outcome.levelUsed);
    }
    const QRgb orMask = levels.isOpaque() ? 0 : Black;

    const Span cols = Covered(mapping.originX, mapping.scale, levels.width(), clipped.left(), clipped.right() + 1);
    const Span rows = Covered(mapping.originY, mapping.scale, levels.height(), clipped.top(), clipped.bottom() + 1);
    FillBlack(out, clipped, cols, rows);
    if (cols.size() == 0 || rows.size() == 0)
        return outcome;

    // The same mapping in the level's own pixels.
    ViewMapping inLevel = mapping;
    inLevel.scale = std::ldexp(mapping.scale, outcome.levelUsed);
    const auto render = [&](Span band) {
        if (inLevel.scale >= 1.0)
            RenderNearest(level, inLevel, out, cols, band, orMask);
        else
            RenderBilinear(level, inLevel, out, cols, band, orMask);
    };
    // Bands of rows on threads of their own: the work is mostly waiting on
    // memory, and each core brings its own share of memory bandwidth.
    const int bands = BandCount(threads, qint64(cols.size()) * rows.size());
    // Parked threads: a new one could wait for this core to finish first.
    std::vector<formats::SpareThread> helpers;
    for (int band = 1; band < bands; ++band)
        helpers.emplace_back([&render, rows = BandOf(rows, band, bands)] { render(rows); });
    render(BandOf(rows, 0, bands));
    for (formats::SpareThread& helper : helpers)
        helper.join();
    return outcome;
}

} // namespace vistrel
