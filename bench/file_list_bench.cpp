// The file list over a folder of 10,000 pictures: the time from choosing the
// folder until every row is in, and until the first rows are painted, against
// the floor of reading the same names and sizes with readdir and stat.
#include "qt_benchmark_main.h"
#include "browser/core/media_kinds.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 10000;

const QString& bigFolder() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString root = QDir::cleanPath(dir.path());
        for (int i = 0; i < FileCount; ++i) {
            QFile file(root + QStringLiteral("/Photo %1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(1 + i % 97, 'x'));
        }
        return root;
    }();
    return path;
}

struct Entry {
    std::string name;
    off_t size;
};

// What any lister has to do: every name and its size (links followed).
void BM_ReaddirStatTenThousandFiles(benchmark::State& state) {
    const QByteArray root = QFile::encodeName(bigFolder());
    for (auto _ : state) {
        std::vector<Entry> entries;
        DIR* dir = opendir(root.constData());
        if (dir == nullptr) {
            state.SkipWithError("cannot open the folder");
            return;
        }
        while (const dirent* entry = readdir(dir)) {
            struct stat info {};
            if (fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
                entries.push_back({entry->d_name, info.st_size});
        }
        closedir(dir);
        if (entries.size() != std::size_t(FileCount))
            state.SkipWithError("not every file was read");
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_ReaddirStatTenThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Notes when the view first paints with rows in it.
class FirstRowsPaint : public QObject {
public:
    FirstRowsPaint(vistrel::FileListView& view, QElapsedTimer& clock) : m_view(view), m_clock(clock) {
        view.viewport()->installEventFilter(this);
    }
    double seconds = -1;
    double paintStart = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && seconds < 0 && m_view.model()->rowCount(m_view.rootIndex()) > 0) {
            m_view.viewport()->removeEventFilter(this);
            paintStart = double(m_clock.nsecsElapsed()) / 1e9;
            // Painted first, then timed: the paint is part of it.
            QCoreApplication::sendEvent(m_view.viewport(), event);
            seconds = double(m_clock.nsecsElapsed()) / 1e9;
            return true;
        }
        return false;
    }

private:
    vistrel::FileListView& m_view;
    QElapsedTimer& m_clock;
};

struct Listing {
    double rowsIn = -1; // the first rows reach the list's model
    double paintStart = -1;
    double firstRows = -1;
    double complete = -1;
    int rows = 0;
};

// One listing by a new list, as the window's list gets a folder chosen in the tree.
Listing listOnce() {
    static const vistrel::MediaKindRows table = [] {
        vistrel::MediaKindRows rows;
        vistrel::FillMediaKindTable(rows);
        return rows;
    }();
    auto view = std::make_unique<vistrel::FileListView>(table);
    view->resize(600, 800);
    view->show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    FirstRowsPaint firstPaint(*view, clock);
    QEventLoop loop;
    Listing listing;
    QObject::connect(view->listModel(), &vistrel::FileListModel::folderLoaded, &loop, [&] {
        listing.complete = double(clock.nsecsElapsed()) / 1e9;
        loop.quit();
    });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, &loop, [&] {
        if (listing.rowsIn < 0)
            listing.rowsIn = double(clock.nsecsElapsed()) / 1e9;
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    clock.start();
    view->setFolder(bigFolder());
    loop.exec();
    // The first paint after the last rows, if none came before.
    while (firstPaint.seconds < 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    listing.firstRows = firstPaint.seconds;
    listing.paintStart = firstPaint.paintStart;
    listing.rows = view->model()->rowCount(view->rootIndex());
    return listing;
}

void BM_ListTenThousandFiles(benchmark::State& state) {
    bigFolder();
    for (auto _ : state) {
        const Listing listing = listOnce();
        if (listing.rows != FileCount || listing.complete < 0) {
            state.SkipWithError("not every file arrived");
            return;
        }
        state.SetIterationTime(listing.complete);
    }
    state.SetLabel("wall-clock, choosing the folder to the last row in");
}
BENCHMARK(BM_ListTenThousandFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FirstRowsOfTenThousandFiles(benchmark::State& state) {
    bigFolder();
    double rowsIn = 0, paintStart = 0;
    for (auto _ : state) {
        const Listing listing = listOnce();
        if (listing.firstRows < 0) {
            state.SkipWithError("no rows were painted");
            return;
        }
        state.SetIterationTime(listing.firstRows);
        rowsIn += listing.rowsIn;
        paintStart += listing.paintStart;
    }
    state.counters["paint_start_ms"] = benchmark::Counter(paintStart * 1000, benchmark::Counter::kAvgIterations);
    state.counters["rows_in_ms"] = benchmark::Counter(rowsIn * 1000, benchmark::Counter::kAvgIterations);
    state.SetLabel("wall-clock, choosing the folder to the first paint with rows");
}
BENCHMARK(BM_FirstRowsOfTenThousandFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) { return vistrel::bench::RunQtBenchmarks<QApplication>(argc, argv); }
