// Deleting a file in a folder of 10,000 pictures, as the user does it: from
// the confirmation to the first paint of the next picture (the trash move,
// the next row found and selected, its decode). Beside it, the trash move
// alone, so the window's own share can be read off.
#include "app/ui/main_form.h"
#include "app/ui/screen_metrics.h"
#include "bench_main_window.h"
#include "browser/core/desktop_trash.h"
#include "browser/core/file_command_prompts.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "formats/registry/format_registry.h"
#include "formats/writers/jpeg_writer.h"
#include "formats_bench_fixtures.h"
#include "qt_benchmark_main.h"
#include "viewer/core/picture_load_queue.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>
#include <benchmark/benchmark.h>

namespace vistrel::bench {
namespace {

using formats::bench::FixtureDir;
using formats::bench::FixturePath;
using formats::bench::PhotoLike;

constexpr int FolderSize = 10000;

// Says Yes to every question.
class YesPrompts final : public FileCommandPrompts {
public:
    bool confirm(const QString&) override { return true; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    QStringList chooseFiles(const QString&, const QStringList&, const QString&) override { return {}; }
    void report(const QString& message) override { qFatal("%s", qPrintable(message)); }
    ClashAnswer askReplace(const QString&) override { return ClashAnswer::Skip; }
};

QString PicturePath(int index) {
    return FixturePath(QStringLiteral("big/p%1.jpg").arg(index, 5, 10, QLatin1Char('0')));
}

void MakeFixtures() {
    static bool made = false;
    if (made)
        return;
    made = true;
    QDir().mkpath(FixturePath(QStringLiteral("big")));
    const QByteArray jpeg = formats::EncodeJpeg(PhotoLike(640, 480), 85, false);
    for (int i = 0; i < FolderSize; ++i) {
        QFile file(PicturePath(i));
        file.open(QIODevice::WriteOnly);
        file.write(jpeg);
    }
    // Trashed files go to a trash of the benchmark's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(FixturePath(QStringLiteral("data"))));
    WriteBenchSettings(QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n")
                           .arg(FixtureDir().path(), FixturePath(QStringLiteral("big"))));
}

// Destroyed by main while the application still exists: a window left to
// the exit handlers outlives QApplication and crashes on its way out.
std::unique_ptr<TMainForm>& WindowHolder() {
    static std::unique_ptr<TMainForm> form;
    return form;
}

TMainForm& Window() {
    std::unique_ptr<TMainForm>& form = WindowHolder();
    if (form)
        return *form;
    MakeFixtures();
    MainFormEnvironment env;
    env.fileCommandPrompts = std::make_shared<YesPrompts>();
    form = ShowBenchWindow(env);
    FileListView* list = form->fileList();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000 &&
           !(list->listModel()->isFolderLoaded() && list->model()->rowCount(list->rootIndex()) == FolderSize))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (list->model()->rowCount(list->rootIndex()) != FolderSize)
        qFatal("the list holds %d files", list->model()->rowCount(list->rootIndex()));
    return *form;
}

void Show(TMainForm& form, int index) {
    FileListView* list = form.fileList();
    list->selectOnly(list->indexOfPath(PicturePath(index)));
    form.pictureLoads()->waitUntilIdle();
    QCoreApplication::processEvents();
    if (form.state().CurrentViewFileName != PicturePath(index))
        qFatal("p%d was not shown", index);
}

void BM_DeleteFileInTenThousand(benchmark::State& state) {
    TMainForm& form = Window();
    form.pictureLoads()->setMemoryCap(0);
    static int index = 0; // repetitions go on with the files left
    for (auto _ : state) {
        state.PauseTiming();
        Show(form, index);
        state.ResumeTiming();
        form.item(QStringLiteral("TBItem34"))->trigger();
        form.pictureLoads()->waitUntilIdle();
        QCoreApplication::processEvents();
        form.pictureView()->viewport()->repaint();
        state.PauseTiming();
        if (form.state().CurrentViewFileName != PicturePath(index + 1) ||
            QFileInfo::exists(PicturePath(index)))
            qFatal("deleting p%d did not show the next file", index);
        ++index;
        state.ResumeTiming();
    }
    state.SetLabel("confirmation to first paint of the next picture");
}
BENCHMARK(BM_DeleteFileInTenThousand)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same move to the trash, nothing else.
void BM_TrashMoveAlone(benchmark::State& state) {
    MakeFixtures();
    QDir().mkpath(FixturePath(QStringLiteral("loose")));
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FixturePath(QStringLiteral("loose/x%1.jpg").arg(index++));
        QFile::copy(PicturePath(FolderSize - 1), path);
        state.ResumeTiming();
        if (!MoveToTrash(path).trashed)
            qFatal("trash failed");
    }
}
BENCHMARK(BM_TrashMoveAlone)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vistrel::bench

int main(int argc, char** argv) {
    vistrel::formats::InitializeFormatRegistry();
    return vistrel::bench::RunQtBenchmarks<QApplication>(argc, argv,
                                                         [] { vistrel::bench::WindowHolder().reset(); });
}
