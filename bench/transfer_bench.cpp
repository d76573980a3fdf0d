// The transfer engine copying 1 GB of pictures (200 files of 5 MB, random
// bytes, read into the page cache first) into a fresh folder, against
// `cp -r` of the same tree in the same run, and `cp -r` followed by
// `sync -f`, which puts the data on disk as the engine does. Beside it the
// worst gap of a 5 ms timer on the UI thread while the runner runs the
// same job.
#include "browser/core/transfer_engine.h"
#include "browser/ui/transfer_runner.h"
#include "process_timer.h"
#include "qt_benchmark_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

using vistrel::bench::Median;
using vistrel::bench::MonotonicMs;
using vistrel::bench::RunCommand;

constexpr int PictureCount = 200;
constexpr qsizetype PictureBytes = qsizetype(5) << 20;

class NeverAsked final : public vistrel::ClashPrompt {
public:
    vistrel::ClashAnswer askReplace(const QString&) override { return vistrel::ClashAnswer::Cancel; }
};

struct Fixture {
    QTemporaryDir dir;
    QString source;
    int nextTarget = 0;
    bool ok = true;

    Fixture() {
        source = dir.path() + QStringLiteral("/pictures");
        QDir().mkpath(source);
        QByteArray bytes(PictureBytes, '\0');
        for (int i = 0; i < PictureCount && ok; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                                  bytes.size() / qsizetype(sizeof(quint32)));
            QFile file(source + QStringLiteral("/photo %1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        }
    }

    // An empty folder, every earlier write on disk so that no run pays for
    // another's flush, the sources in the page cache.
    QString freshTarget() {
        const QString target = dir.path() + QStringLiteral("/to-%1").arg(nextTarget++);
        QDir().mkpath(target);
        ::sync();
        return target;
    }

    bool complete(const QString& target) const {
        return QDir(target + QStringLiteral("/pictures")).entryList(QDir::Files | QDir::Hidden).size() ==
               PictureCount;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

vistrel::IsPicture pictures() {
    vistrel::MediaKindRows table;
    vistrel::FillMediaKindTable(table);
    return vistrel::PicturesOf(table);
}

double engine(const QString& target) {
    NeverAsked prompt;
    const double start = MonotonicMs();
    const vistrel::CopyReport report =
        vistrel::TransferFiles({{fixture().source}, target, vistrel::TransferKind::Copy}, prompt, pictures());
    const double ms = MonotonicMs() - start;
    return report.copied == PictureCount ? ms : -1;
}

double cpR(const QString& target) {
    const vistrel::bench::RunTime run =
        RunCommand({"/bin/cp", "-r", "--", QFile::encodeName(fixture().source).toStdString(),
                    QFile::encodeName(target).toStdString()});
    return run.ok ? run.wallMs : -1;
}

double cpRThenSync(const QString& target) {
    const double copy = cpR(target);
    const vistrel::bench::RunTime sync =
        RunCommand({"/bin/sync", "-f", QFile::encodeName(target).toStdString()});
    return copy >= 0 && sync.ok ? copy + sync.wallMs : -1;
}

// All three in turn, so that they see the same load; the medians and ratios.
void BM_TransferOverCp(benchmark::State& state) {
    if (!fixture().ok) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    using Copy = double (*)(const QString&);
    const Copy copies[] = {engine, cpR, cpRThenSync};
    std::vector<double> times[3];
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < 3; ++i) {
            const QString target = fixture().freshTarget();
            const double ms = copies[i](target);
            if (ms < 0 || !fixture().complete(target)) {
                state.SkipWithError("the copy failed");
                return;
            }
            times[i].push_back(ms);
            total += ms;
            QDir(target).removeRecursively();
        }
        state.SetIterationTime(total / 1e3);
    }
    const double ours = Median(times[0]);
    const double cp = Median(times[1]);
    const double cpSync = Median(times[2]);
    state.counters["ours_ms"] = ours;
    state.counters["cp_r_ms"] = cp;
    state.counters["cp_r_sync_ms"] = cpSync;
    state.counters["ratio"] = cp > 0 ? ours / cp : 0;
    state.counters["ratio_to_cp_r_sync"] = cpSync > 0 ? ours / cpSync : 0;
    state.SetBytesProcessed(state.iterations() * PictureCount * PictureBytes * 3);
}
BENCHMARK(BM_TransferOverCp)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The largest gap between the ticks of a 5 ms timer while the runner copies
// 1 GB (its progress dialog shows half way through the first second).
void BM_RunnerUiStall(benchmark::State& state) {
    if (!fixture().ok) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    std::vector<double> worst;
    for (auto _ : state) {
        const QString target = fixture().freshTarget();
        QElapsedTimer clock;
        double last = 0;
        double gap = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            gap = std::max(gap, now - last);
            last = now;
        });
        NeverAsked prompt;
        clock.start();
        tick.start(5);
        const double start = MonotonicMs();
        const vistrel::CopyReport report = vistrel::RunTransfer(
            nullptr, {{fixture().source}, target, vistrel::TransferKind::Copy}, prompt, pictures());
        const double ms = MonotonicMs() - start;
        tick.stop();
        if (report.copied != PictureCount) {
            state.SkipWithError("the copy failed");
            return;
        }
        worst.push_back(gap);
        state.SetIterationTime(ms / 1e3);
        QDir(target).removeRecursively();
    }
    state.counters["worst_gap_ms"] = *std::max_element(worst.begin(), worst.end());
    state.counters["median_worst_gap_ms"] = Median(worst);
}
BENCHMARK(BM_RunnerUiStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vistrel::bench::RunQtBenchmarks<QApplication>(argc, argv);
}
