// Painting the view without the widget: rendering the visible 1920x1080 part
// of a 6000x4000 picture at several scales, a pan frame, making the reduced
// levels, and the flips and the rotation.
#include "viewer/core/bitmap32.h"
#include "viewer/core/bitmap32_transforms.h"
#include "viewer/core/huge_page_buffer.h"
#include "viewer/core/reduced_levels.h"
#include "viewer/core/view_geometry.h"
#include "viewer/core/view_render.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

using namespace vistrel;

constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;
constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;

const Bitmap32& Picture() {
    static const Bitmap32 picture = [] {
        Bitmap32 bitmap(PictureWidth, PictureHeight);
        for (int y = 0; y < PictureHeight; ++y) {
            QRgb* row = bitmap.scanLine(y);
            for (int x = 0; x < PictureWidth; ++x)
                row[x] = 0xff000000u | uint32_t(x * 2654435761u ^ y * 40503u) >> 8;
        }
        return bitmap;
    }();
    return picture;
}

ReducedLevels& Levels() {
    static ReducedLevels levels(Picture());
    static const bool made = (levels.level(levels.levelCount() - 1), true);
    (void)made;
    return levels;
}

// The view centred on the picture, as after fitting or zooming about the centre.
ViewMapping CentredMapping(double scale) {
    const int w = ScaledExtent(PictureWidth, scale);
    const int h = ScaledExtent(PictureHeight, scale);
    const int x = ViewOrigin(ScrollMaximum(w, ViewWidth) / 2, w, ViewWidth);
    const int y = ViewOrigin(ScrollMaximum(h, ViewHeight) / 2, h, ViewHeight);
    return {scale, double(x), double(y)};
}

QImage Frame() {
    return AllocateImage(ViewWidth, ViewHeight, QImage::Format_RGB32);
}

void BM_RenderView(benchmark::State& state) {
    const double scale = double(float(state.range(0)) / 100.0f);
    ReducedLevels& levels = Levels();
    QImage frame = Frame();
    const ViewMapping mapping = CentredMapping(scale);
    const int threads = int(state.range(1));
    for (auto _ : state) {
        RenderView(levels, mapping, frame, frame.rect(), LevelAccess::Make, threads);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel("scale " + std::to_string(scale).substr(0, 4) + ", levels made beforehand, " +
                   (threads == 1 ? std::string("1 thread") : std::string("threads per processor")));
}
// Second argument: 1 = one thread (what the view uses), 0 = bands on one
// thread per processor. Times are wall-clock.
BENCHMARK(BM_RenderView)
    ->ArgsProduct({{10, 37, 100, 400}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What a pan of 50 px costs: the pixels already shown move over (as the
// window system's backing store does) and only the uncovered strip is drawn.
void BM_PanFrame(benchmark::State& state) {
    const double scale = double(state.range(0)) / 100.0;
    ReducedLevels& levels = Levels();
    QImage frame = Frame();
    ViewMapping mapping = CentredMapping(scale);
    RenderView(levels, mapping, frame, frame.rect());
    constexpr int Step = 50;
    int direction = 1;
    for (auto _ : state) {
        const int dx = Step * direction;
        direction = -direction; // back and forth, never reaching an edge
        mapping.originX += dx;
        uchar* bits = frame.bits();
        for (int y = 0; y < ViewHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * frame.bytesPerLine());
            if (dx > 0)
                std::memmove(row, row + dx, std::size_t(ViewWidth - dx) * sizeof(QRgb));
            else
                std::memmove(row - dx, row, std::size_t(ViewWidth + dx) * sizeof(QRgb));
        }
        const QRect strip = dx > 0 ? QRect(ViewWidth - dx, 0, dx, ViewHeight) : QRect(0, 0, -dx, ViewHeight);
        RenderView(levels, mapping, frame, strip);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PanFrame)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanStripOnly(benchmark::State& state) {
    const double scale = double(state.range(0)) / 100.0;
    ReducedLevels& levels = Levels();
    QImage frame = Frame();
    const ViewMapping mapping = CentredMapping(scale);
    for (auto _ : state) {
        RenderView(levels, mapping, frame, QRect(ViewWidth - 50, 0, 50, ViewHeight));
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PanStripOnly)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MakeReducedLevels(benchmark::State& state) {
    for (auto _ : state) {
        ReducedLevels levels(Picture());
        benchmark::DoNotOptimize(levels.level(levels.levelCount() - 1).constBits());
    }
    state.SetLabel("6000x4000, opacity scan and every level");
}
BENCHMARK(BM_MakeReducedLevels)->Unit(benchmark::kMillisecond);

// The reference for the flips and the rotation: the same 6000x4000 bitmap
// copied into a fresh buffer of its size, allocated as a Bitmap32 allocates
// (huge pages), so both sides pay the same first touch of new memory.
// Targets: a flip at most 1.2 times this, the rotation at most 2 times.
void BM_MemcpyReference(benchmark::State& state) {
    const Bitmap32& picture = Picture();
    const std::size_t bytes = std::size_t(picture.image().bytesPerLine()) * std::size_t(picture.Height());
    for (auto _ : state) {
        QImage copy = AllocateImage(picture.Width(), picture.Height(), QImage::Format_ARGB32);
        std::memcpy(copy.bits(), picture.constBits(), bytes);
        benchmark::DoNotOptimize(copy.constBits());
    }
    state.SetLabel(std::to_string(PictureWidth) + "x" + std::to_string(PictureHeight) +
                   (IsHugePageImage(AllocateImage(PictureWidth, PictureHeight, QImage::Format_ARGB32))
                        ? ", huge-page buffer"
                        : ", plain buffer"));
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond);

void BM_FlipHorizontal(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FlipHorizontal(Picture()).constBits());
}
BENCHMARK(BM_FlipHorizontal)->Unit(benchmark::kMillisecond);

void BM_FlipVertical(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FlipVertical(Picture()).constBits());
}
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond);

void BM_Rotate90(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Rotate90(Picture()).constBits());
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
