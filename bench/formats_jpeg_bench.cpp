// JPEG decoding: our reader (accurate and fast settings) against TurboJPEG's
// tjDecompress2 to BGRA on the same file in the same run.
#include "formats/jpeg/jpeg_reader.h"
#include "formats/writers/jpeg_writer.h"
#include "formats_bench_fixtures.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <map>

namespace vistrel::formats::bench {
namespace {

const QByteArray& JpegOfSize(int width, int height) {
    static std::map<std::pair<int, int>, QByteArray> files;
    QByteArray& jpeg = files[{width, height}];
    if (jpeg.isEmpty())
        jpeg = EncodeJpeg(PhotoLike(width, height), 90, false);
    return jpeg;
}

void SetCounters(benchmark::State& state, int width, int height) {
    state.counters["Mpx/s"] =
        benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OurJpeg(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool fast = state.range(2) != 0;
    const QByteArray& jpeg = JpegOfSize(width, height);
    for (auto _ : state) {
        QImage image = DecodeJpeg(reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), {},
                                  fast ? JpegSpeed::Fast : JpegSpeed::Accurate);
        benchmark::DoNotOptimize(image.constBits());
    }
    SetCounters(state, width, height);
}

void BM_TurboJpeg(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const int flags = state.range(2) != 0 ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0;
    const QByteArray& jpeg = JpegOfSize(width, height);
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        // A fresh picture each time, as our reader allocates one.
        QImage image(width, height, QImage::Format_ARGB32);
        tjDecompress2(handle, reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), image.bits(),
                      width, int(image.bytesPerLine()), height, TJPF_BGRA, flags);
        benchmark::DoNotOptimize(image.constBits());
    }
    tjDestroy(handle);
    SetCounters(state, width, height);
}

// Arguments: width, height, fast (1) or accurate (0).
BENCHMARK(BM_OurJpeg)
    ->Args({6000, 4000, 0})
    ->Args({6000, 4000, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpeg)
    ->Args({6000, 4000, 0})
    ->Args({6000, 4000, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vistrel::formats::bench

BENCHMARK_MAIN();
