// JPEG decoding: the program's full decode (JpegReader, accurate and fast
// settings) against TurboJPEG's tjDecompress2 with the same settings, both
// timed in alternation in the same run. The reference writes into a huge-page
// buffer it has already touched; ours allocates its picture each time, as the
// program does (the mapping freed by the picture before is reused). Targets:
// at most 1.10 times the reference for 24 MP, 1.05 for 1920x1080.
// Lossless copies turned a quarter counter-clockwise against jpegtran run as
// the user runs it (target: at most 1.1 times jpegtran) and against
// tjTransform called here.
#include "decoder_bench_compare.h"
#include "formats/common/large_buffer.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/writers/jpeg_lossless.h"
#include "formats_bench_fixtures.h"
#include "process_timer.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstring>
#include <map>

namespace vistrel::formats::bench {
namespace {

// An Exif block as a camera writes it (orientation 1, upright), so that our
// reader also looks for the orientation as it does on real photographs.
QByteArray ExifApp1() {
    // "Exif\0\0", a little-endian TIFF header with IFD0 at 8, and one entry:
    // Orientation (0x0112), SHORT, count 1, value 1; no next IFD.
    static const char ifd[] = "Exif\0\0"
                              "II\x2A\0\x08\0\0\0"
                              "\x01\0"
                              "\x12\x01\x03\0\x01\0\0\0\x01\0\0\0"
                              "\0\0\0\0";
    const int size = int(sizeof ifd) - 1;
    QByteArray segment("\xFF\xE1", 2);
    const int length = size + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(ifd, size);
    return segment;
}

// Camera-like: 24 MP at quality 92 with 4:2:2 chroma and an Exif block; the
// 1920x1080 one at quality 90 with 4:2:0, as phones and the web have it.
const QByteArray& CameraLikeJpeg(int width, int height) {
    static std::map<std::pair<int, int>, QByteArray> files;
    QByteArray& jpeg = files[{width, height}];
    if (!jpeg.isEmpty())
        return jpeg;
    const bool camera = width * height > 4'000'000;
    const QImage picture = PhotoLike(width, height);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, picture.constBits(), width, int(picture.bytesPerLine()), height, TJPF_BGRA, &out,
                    &size, camera ? TJSAMP_422 : TJSAMP_420, camera ? 92 : 90, 0) == 0) {
        jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
        if (camera)
            jpeg.insert(2, ExifApp1()); // right after the start of image
    }
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

// Arguments: width, height, fast (1) or accurate (0).
void BM_JpegDecode(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool fast = state.range(2) != 0;
    const QByteArray& jpeg = CameraLikeJpeg(width, height);
    const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
    if (jpeg.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    JpegFastSettings::setEnabled(fast);
    // The settings our reader uses: ISLOW DCT and fancy upsampling, or the
    // IFAST DCT without fancy upsampling.
    const int flags = fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0;
    LargeBuffer target(std::size_t(width) * 4 * std::size_t(height));
    std::memset(target.data(), 0, target.size()); // warm: every page faulted in
    tjhandle handle = tjInitDecompress();
    const std::string name = std::string("jpeg ") + (fast ? "fast " : "accurate ") + std::to_string(width) +
                             "x" + std::to_string(height);
    vistrel::bench::CompareInProcess(
        state, name, width * height > 4'000'000 ? 1.10 : 1.05, "JpegReader / tjDecompress2 into huge pages",
        [&] {
            JpegReader reader;
            const QImage image = reader.decode(data, jpeg.size());
            benchmark::DoNotOptimize(image.constBits());
            return image.width() == width && image.height() == height;
        },
        [&] {
            const int result = tjDecompress2(handle, data, jpeg.size(), target.data(), width, width * 4,
                                             height, TJPF_BGRA, flags);
            benchmark::DoNotOptimize(target.data());
            return result == 0;
        },
        {}, vistrel::bench::Clock::Wall);
    tjDestroy(handle);
    JpegFastSettings::setEnabled(false);
    state.counters["Mpx/s"] =
        benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_JpegDecode)
    ->Args({6000, 4000, 0})
    ->Args({6000, 4000, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_JpegDecode)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The preview of a fitted picture: our decode at 1/reduction of the size
// (DCT scaling) against one full decode by tjDecompress2 into huge pages.
// For information: the budget (first fitted paint at most 0.75 times a full
// decode) also counts the paint.
// Arguments: width, height, reduction.
void BM_JpegReducedDecode(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const int reduction = int(state.range(2));
    const QByteArray& jpeg = CameraLikeJpeg(width, height);
    const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
    if (jpeg.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    const int flags = TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE; // the settings the program shows pictures with
    LargeBuffer target(std::size_t(width) * 4 * std::size_t(height));
    std::memset(target.data(), 0, target.size());
    tjhandle handle = tjInitDecompress();
    vistrel::bench::CompareInProcess(
        state,
        "jpeg fast " + std::to_string(width) + "x" + std::to_string(height) + " at 1/" +
            std::to_string(reduction),
        0,
        "reduced decode / full tjDecompress2 into huge pages",
        [&] {
            const QImage image = DecodeJpegReduced(data, jpeg.size(), reduction, JpegSpeed::Fast);
            benchmark::DoNotOptimize(image.constBits());
            return image.width() == (width + reduction - 1) / reduction;
        },
        [&] {
            const int result = tjDecompress2(handle, data, jpeg.size(), target.data(), width, width * 4,
                                             height, TJPF_BGRA, flags);
            benchmark::DoNotOptimize(target.data());
            return result == 0;
        });
    tjDestroy(handle);
}
BENCHMARK(BM_JpegReducedDecode)
    ->Args({6000, 4000, 2})
    ->Args({6000, 4000, 4})
    ->Args({6000, 4000, 8})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_JpegReducedDecode)
    ->Args({1920, 1080, 2})
    ->Args({1920, 1080, 4})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

int main(int argc, char** argv) {
    return vistrel::bench::RunWithRatioSummary(argc, argv);
}
