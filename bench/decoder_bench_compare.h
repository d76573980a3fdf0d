#pragma once

// Our decoder and a reference timed one after the other in each iteration,
// so both see the same machine load. Processor time is compared (the
// machine is shared); medians over the iterations become counters, and every
// ratio is kept for the summary printed after the run.

#include "decoder_bench_files.h"
#include "process_timer.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vistrel::bench {

// A ratio of ours to the reference (time, or time per input byte), with the
// most it may be: 1.1 is "within 1.1x", 0.33 is "at least 3x faster"; 0
// for a ratio shown for information only.
struct RatioRecord {
    double limit = 0;
    std::string what;
    std::vector<double> ratios;
    std::vector<double> oursMs;
    std::vector<double> refMs;
};

inline std::map<std::string, RatioRecord>& Ratios() {
    static std::map<std::string, RatioRecord> records;
    return records;
}

inline void PrintRatioSummary() {
    std::printf("\nRatios, ours / reference (median over repetitions; processor time unless marked):\n");
    std::printf("%-44s %10s %10s %8s %7s  %s\n", "case", "ours ms", "ref ms", "ratio", "limit", "");
    for (const auto& [name, r] : Ratios()) {
        const double ratio = Median(r.ratios);
        std::printf("%-44s %10.3f %10.3f %8.3f %7.3f  %s  %s\n", name.c_str(), Median(r.oursMs),
                    Median(r.refMs), ratio, r.limit,
                    r.limit <= 0       ? "info  "
                    : ratio <= r.limit ? "met   "
                                       : "MISSED",
                    r.what.c_str());
    }
}

// main() of a comparison benchmark, once its cases are registered: the run,
// then the summary of ratios.
inline int RunWithRatioSummary(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatioSummary();
    return 0;
}

struct Timed {
    double cpuMs = 0;
    double wallMs = 0;
};

inline Timed TimeCall(const std::function<bool()>& call, bool& ok) {
    const double w0 = MonotonicMs();
    const double c0 = ThreadCpuMs();
    ok = call() && ok;
    return {ThreadCpuMs() - c0, MonotonicMs() - w0};
}

// What a comparison times. A decoder that works on several threads is
// compared by wall-clock time: the calling thread's processor time would
// count only its own share.
enum class Clock { Processor, Wall };

// Per-unit scaling: ratio of (ours / oursUnits) to (ref / refUnits); units
// are input bytes for the per-byte comparisons, 1 otherwise.
struct Units {
    double ours = 1;
    double ref = 1;
};

inline void Report(benchmark::State& state, const std::string& name, double limit, const std::string& what,
                   const std::vector<double>& ours, const std::vector<double>& ref,
                   const std::vector<double>& oursWall, const std::vector<double>& refWall, Units units,
                   Clock clock = Clock::Processor) {
    const bool wall = clock == Clock::Wall;
    const double o = Median(wall ? oursWall : ours), r = Median(wall ? refWall : ref);
    const double ratio = (o / units.ours) / (r / units.ref);
    state.counters["ours_ms"] = o;
    state.counters["ref_ms"] = r;
    state.counters["ratio"] = ratio;
    state.counters["wall_ratio"] = (Median(oursWall) / units.ours) / (Median(refWall) / units.ref);
    state.counters["limit"] = limit;
    if (units.ours != 1 || units.ref != 1) {
        state.counters["ours_ns_per_B"] = o * 1e6 / units.ours;
        state.counters["ref_ns_per_B"] = r * 1e6 / units.ref;
    }
    RatioRecord& record = Ratios()[name];
    record.limit = limit;
    record.what = wall ? what + " (wall-clock)" : what;
    record.ratios.push_back(ratio);
    record.oursMs.push_back(o);
    record.refMs.push_back(r);
}

// Both in this process.
inline void CompareInProcess(benchmark::State& state, const std::string& name, double limit,
                             const std::string& what, const std::function<bool()>& ours,
                             const std::function<bool()>& ref, Units units = {},
                             Clock clock = Clock::Processor) {
    std::vector<double> o, r, ow, rw;
    bool ok = true;
    for (auto _ : state) {
        const Timed a = TimeCall(ours, ok);
        const Timed b = TimeCall(ref, ok);
        o.push_back(a.cpuMs), r.push_back(b.cpuMs), ow.push_back(a.wallMs), rw.push_back(b.wallMs);
    }
    if (!ok) {
        state.SkipWithError("a decoder failed");
        return;
    }
    Report(state, name, limit, what, o, r, ow, rw, units, clock);
}

// The reference a separate program, its start-up taken off.
inline void CompareWithProcess(benchmark::State& state, const std::string& name, double limit,
                               const std::string& what, const std::function<bool()>& ours,
                               const ReaderCommand& reader, const BenchFile& file) {
    if (!ProgramExists(reader.program)) {
        state.SkipWithError("reader program missing");
        return;
    }
    std::vector<double> o, r, ow, rw;
    bool ok = true;
    for (auto _ : state) {
        const Timed a = TimeCall(ours, ok);
        const ProcessSample b = TimeReader(reader, file.path, file.tiny);
        ok = ok && b.ok();
        o.push_back(a.cpuMs), r.push_back(b.cpuMs()), ow.push_back(a.wallMs), rw.push_back(b.wallMs());
    }
    if (!ok) {
        state.SkipWithError("a decoder or the reader program failed");
        return;
    }
    Report(state, name, limit, what, o, r, ow, rw, {});
}

// A fresh decoder of type D on the file held in memory.
template <class D> std::function<bool()> OurDecoder(const BenchFile& file) {
    return [&file] {
        D decoder;
        QImage image = decoder.decode(file.data(), file.size());
        benchmark::DoNotOptimize(image.constBits());
        return !image.isNull();
    };
}

// The sizes every case runs at, and how many iterations each takes.
struct Size {
    int width;
    int height;
    std::string label() const { return std::to_string(width) + "x" + std::to_string(height); }
};
inline const std::vector<Size>& BenchSizes() {
    static const std::vector<Size> sizes{{6000, 4000}, {1920, 1080}};
    return sizes;
}
inline int InProcessIterations(const Size& s) {
    return s.width > 2000 ? 8 : 30;
}
inline int ProcessIterations(const Size& s) {
    return s.width > 2000 ? 4 : 8;
}

// Registers one case per size under "<group>/<case>/<size>".
inline void
RegisterPerSize(const std::string& group, bool process,
                const std::function<void(benchmark::State&, const Size&, const std::string&)>& body) {
    for (const Size& size : BenchSizes()) {
        const std::string name = group + "/" + size.label();
        benchmark::RegisterBenchmark(name.c_str(),
                                     [body, size, name](benchmark::State& state) { body(state, size, name); })
            ->Iterations(process ? ProcessIterations(size) : InProcessIterations(size))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace vistrel::bench
