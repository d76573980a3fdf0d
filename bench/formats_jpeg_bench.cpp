// JPEG decoding: our reader (accurate and fast settings) against TurboJPEG's
// tjDecompress2 to BGRA on the same file in the same run. Lossless copies
// turned a quarter counter-clockwise against jpegtran run as the user runs it
// (target: at most 1.1 times jpegtran) and against tjTransform called here.
#include "formats/jpeg/jpeg_reader.h"
#include "formats/writers/jpeg_lossless.h"
#include "formats/writers/jpeg_writer.h"
#include "formats_bench_fixtures.h"
#include "process_timer.h"

#include <QFile>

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

// 24 megapixels, quality 90, 4:2:0, written by TurboJPEG to a file.
const QString& TurnFixture() {
    static const QString path = [] {
        const QImage picture = PhotoLike(6000, 4000);
        tjhandle handle = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, picture.constBits(), picture.width(), int(picture.bytesPerLine()),
                    picture.height(), TJPF_BGRA, &out, &size, TJSAMP_420, 90, 0);
        QFile file(FixturePath(QStringLiteral("turn-24mp.jpg")));
        if (file.open(QIODevice::WriteOnly))
            file.write(reinterpret_cast<const char*>(out), qint64(size));
        tjFree(out);
        tjDestroy(handle);
        return file.fileName();
    }();
    return path;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// File to file, as jpegtran does it.
void BM_LosslessJpegCopy(benchmark::State& state) {
    const QString out = FixturePath(QStringLiteral("turned-ours.jpg"));
    for (auto _ : state) {
        const std::optional<QByteArray> copy =
            LosslessJpegCopy(ReadFile(TurnFixture()), QuarterTurnCounterClockwise);
        QFile file(out);
        if (!copy || !file.open(QIODevice::WriteOnly) || file.write(*copy) != copy->size()) {
            state.SkipWithError("no copy");
            break;
        }
    }
}
BENCHMARK(BM_LosslessJpegCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the user runs: the program started, the file read, turned and written.
void BM_JpegtranRotate270(benchmark::State& state) {
    const std::string program = "/usr/bin/jpegtran";
    if (!vistrel::bench::ProgramExists(program)) {
        state.SkipWithError("jpegtran is missing: run scripts/install-deps.sh");
        return;
    }
    const std::vector<std::string> argv{program,
                                        "-rotate",
                                        "270",
                                        "-perfect",
                                        "-outfile",
                                        FixturePath(QStringLiteral("turned-jpegtran.jpg")).toStdString(),
                                        TurnFixture().toStdString()};
    for (auto _ : state) {
        if (!vistrel::bench::RunCommand(argv).ok) {
            state.SkipWithError("jpegtran failed");
            break;
        }
    }
}
BENCHMARK(BM_JpegtranRotate270)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library call alone, in memory: the floor for both of the above.
void BM_TjTransformRotate270(benchmark::State& state) {
    const QByteArray jpeg = ReadFile(TurnFixture());
    tjhandle handle = tjInitTransform();
    for (auto _ : state) {
        tjtransform transform{};
        transform.op = TJXOP_ROT270;
        transform.options = TJXOPT_PERFECT;
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjTransform(handle, reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), 1, &out, &size,
                        &transform, 0) != 0)
            state.SkipWithError("tjTransform failed");
        benchmark::DoNotOptimize(out);
        tjFree(out);
    }
    tjDestroy(handle);
}
BENCHMARK(BM_TjTransformRotate270)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vistrel::formats::bench

BENCHMARK_MAIN();
