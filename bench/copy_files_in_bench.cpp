// "Add a file" with a thousand small pictures: CopyFilesInto (a temporary
// file per picture, flushed to disk, renamed into place) against cp copying
// the same files, each into a fresh folder. The interleaved run reports the
// ratio of the medians (the aim is at most 1.5), and beside it cp followed by
// `sync -f` on the target, which puts the data on disk as CopyFilesInto does
// and shows what of the gap is the disk.
#include "browser/core/copy_files_in.h"
#include "process_timer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

using vistrel::bench::Median;
using vistrel::bench::MonotonicMs;
using vistrel::bench::RunCommand;

constexpr int PictureCount = 1000;
constexpr int PictureBytes = 20 * 1024;

class NeverAsked final : public vistrel::ClashPrompt {
public:
    vistrel::ClashAnswer askReplace(const QString&) override { return vistrel::ClashAnswer::Cancel; }
};

struct Fixture {
    QTemporaryDir dir;
    QStringList pictures;
    std::vector<std::string> cpArgs; // cp -- <pictures...>, the target to be added
    int nextTarget = 0;

    Fixture() {
        const QString from = dir.path() + QStringLiteral("/from");
        QDir().mkpath(from);
        QByteArray bytes(PictureBytes, '\0');
        cpArgs = {"/bin/cp", "--"};
        for (int i = 0; i < PictureCount; ++i) {
            for (int j = 0; j < PictureBytes; ++j)
                bytes[j] = char((i * 131 + j * 7) >> 3);
            const QString path = from + QStringLiteral("/picture %1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return;
            pictures << path;
            cpArgs.push_back(QFile::encodeName(path).toStdString());
        }
    }

    // An empty folder, with every earlier write on disk so that no run pays
    // for another's flush.
    QString freshTarget() {
        const QString target = dir.path() + QStringLiteral("/to-%1").arg(nextTarget++);
        QDir().mkpath(target);
        ::sync();
        return target;
    }

    bool complete(const QString& target) const {
        return QDir(target).entryList(QDir::Files | QDir::Hidden).size() == PictureCount;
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

double copyFilesInto(const QString& target) {
    NeverAsked prompt;
    const double start = MonotonicMs();
    const vistrel::CopyReport report = vistrel::CopyFilesInto(fixture().pictures, target, prompt, pictures());
    const double ms = MonotonicMs() - start;
    return report.copied == PictureCount ? ms : -1;
}

double copyWithCp(const QString& target) {
    std::vector<std::string> args = fixture().cpArgs;
    args.push_back(QFile::encodeName(target).toStdString());
    const vistrel::bench::RunTime run = RunCommand(args);
    return run.ok ? run.wallMs : -1;
}

double copyWithCpThenSync(const QString& target) {
    const double copy = copyWithCp(target);
    const vistrel::bench::RunTime sync =
        RunCommand({"/bin/sync", "-f", QFile::encodeName(target).toStdString()});
    return copy >= 0 && sync.ok ? copy + sync.wallMs : -1;
}

template <double (*Copy)(const QString&)> void BM_Copy(benchmark::State& state) {
    if (fixture().pictures.size() != PictureCount) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    for (auto _ : state) {
        const QString target = fixture().freshTarget();
        const double ms = Copy(target);
        if (ms < 0 || !fixture().complete(target)) {
            state.SkipWithError("the copy failed");
            return;
        }
        state.SetIterationTime(ms / 1e3);
        QDir(target).removeRecursively();
    }
    state.SetItemsProcessed(state.iterations() * PictureCount);
}
BENCHMARK_TEMPLATE(BM_Copy, copyFilesInto)
    ->Name("CopyFilesInto/1000x20KB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Copy, copyWithCp)->Name("cp/1000x20KB")->UseManualTime()->Unit(benchmark::kMillisecond);

// Both in turn, so that both see the same load; the ratio of the medians.
void BM_CopyFilesIntoOverCp(benchmark::State& state) {
    if (fixture().pictures.size() != PictureCount) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    using Copy = double (*)(const QString&);
    const Copy copies[] = {copyFilesInto, copyWithCp, copyWithCpThenSync};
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
    state.counters["cp_ms"] = cp;
    state.counters["cp_sync_ms"] = cpSync;
    state.counters["ratio"] = cp > 0 ? ours / cp : 0;
    state.counters["ratio_to_cp_sync"] = cpSync > 0 ? ours / cpSync : 0;
}
BENCHMARK(BM_CopyFilesIntoOverCp)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
