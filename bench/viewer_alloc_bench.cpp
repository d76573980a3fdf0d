// Allocating a 96 MB picture (6000 x 4000 ARGB32 pixels) and
// touching it for the first time, the cost a large decode or transform pays
// before any pixel work. Each benchmark's label says which allocation it
// measured.
#include "viewer/core/bitmap32.h"
#include "viewer/core/huge_page_buffer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace {

using namespace vistrel;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Bytes = std::size_t(Width) * Height * 4;
constexpr std::size_t SmallPage = 4096;

void TouchEveryPage(uchar* data, std::size_t bytes) {
    for (std::size_t at = 0; at < bytes; at += SmallPage)
        data[at] = 1;
    benchmark::ClobberMemory();
}

void BM_HugePageBufferFirstTouch(benchmark::State& state) {
    for (auto _ : state) {
        void* data = AllocateHugePageBuffer(Bytes);
        TouchEveryPage(static_cast<uchar*>(data), Bytes);
        FreeHugePageBuffer(data, Bytes);
    }
    state.SetLabel("mmap 2 MiB aligned + MADV_HUGEPAGE, one write per 4 KiB");
}
BENCHMARK(BM_HugePageBufferFirstTouch)->Unit(benchmark::kMillisecond);

void BM_PlainNewFirstTouch(benchmark::State& state) {
    for (auto _ : state) {
        auto data = std::unique_ptr<uchar[]>(new uchar[Bytes]);
        TouchEveryPage(data.get(), Bytes);
    }
    state.SetLabel("new uchar[], one write per 4 KiB");
}
BENCHMARK(BM_PlainNewFirstTouch)->Unit(benchmark::kMillisecond);

void BM_Bitmap32Clear(benchmark::State& state) {
    for (auto _ : state) {
        Bitmap32 bitmap(Width, Height);
        bitmap.Clear(0xff000000u);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.SetLabel("Bitmap32 (huge-page buffer) + Clear of every pixel");
}
BENCHMARK(BM_Bitmap32Clear)->Unit(benchmark::kMillisecond);

void BM_PlainQImageFill(benchmark::State& state) {
    for (auto _ : state) {
        QImage image(Width, Height, QImage::Format_ARGB32);
        image.fill(0xff000000u);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("QImage's own malloc + fill of every pixel");
}
BENCHMARK(BM_PlainQImageFill)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
