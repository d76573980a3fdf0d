#pragma once

// main() of the benchmarks that need a Qt application object: widgets run on
// the offscreen platform unless one is set.

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <functional>
#include <type_traits>

namespace vistrel::bench {

// `beforeExit` runs while the application still exists: windows kept across
// benchmarks must go before it.
template <typename Application>
int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    // Every application class but the core one drives widgets here.
    if constexpr (!std::is_same_v<Application, QCoreApplication>) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}

} // namespace vistrel::bench
