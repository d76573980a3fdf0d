// Switching the window's layout (small, normal, full screen) with a
// 6000 x 4000 photo on show, until the new layout is painted; beside it a
// plain fit to window and repaint of the same window.
#include "app/ui/main_form.h"
#include "bench_main_window.h"
#include "browser/ui/file_list_view.h"
#include "formats/registry/format_registry.h"
#include "formats/writers/jpeg_writer.h"
#include "formats_bench_fixtures.h"
#include "qt_benchmark_main.h"
#include "viewer/core/picture_load_queue.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace vistrel::bench {
namespace {

using formats::bench::FixturePath;
using formats::bench::PhotoLike;

// Destroyed by main while the application still exists.
std::unique_ptr<TMainForm>& WindowHolder() {
    static std::unique_ptr<TMainForm> form;
    return form;
}

TMainForm& Window() {
    std::unique_ptr<TMainForm>& form = WindowHolder();
    if (form)
        return *form;
    QDir().mkpath(FixturePath(QStringLiteral("modes")));
    const QString photo = FixturePath(QStringLiteral("modes/big.jpg"));
    formats::WriteJpegFile(PhotoLike(6000, 4000), photo, 90, false);
    WriteBenchSettings(QStringLiteral("\"LastSelectedPath\"=\"%1\"\r\n\"Width\"=dword:00000500\r\n"
                                      "\"Height\"=dword:00000320\r\n")
                           .arg(FixturePath(QStringLiteral("modes"))));
    form = ShowBenchWindow(MainFormEnvironment{});
    FileListView* list = form->fileList();
    for (int i = 0; i < 500 && !list->indexOfPath(photo).isValid(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    list->selectOnly(list->indexOfPath(photo));
    for (int i = 0;
         i < 1000 && (form->state().CurrentViewFileName != photo || form->sourceBitmap().isEmpty()); ++i) {
        form->pictureLoads()->waitUntilIdle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (form->sourceBitmap().isEmpty())
        qFatal("the photo was not shown: '%s', list of %s", qPrintable(form->state().CurrentViewFileName),
               qPrintable(list->folder()));
    return *form;
}

// The whole window painted, as the user sees the new layout.
void Painted(TMainForm& form) {
    QCoreApplication::processEvents();
    form.repaint();
}

void BM_SwitchViewMode(benchmark::State& state) {
    TMainForm& form = Window();
    void (TMainForm::*const modes[])() = {&TMainForm::TBItem79Click, &TMainForm::TBItem80Click,
                                          &TMainForm::TBItem81Click, &TMainForm::TBItem80Click};
    size_t next = 0;
    for (auto _ : state) {
        (form.*modes[next])();
        Painted(form);
        next = (next + 1) % std::size(modes);
    }
    form.TBItem80Click();
    Painted(form);
    state.SetLabel("F4, F6, F7, F6 in turn");
}
BENCHMARK(BM_SwitchViewMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// The reference: fit the picture to the window and repaint it.
void BM_FitAndRepaint(benchmark::State& state) {
    TMainForm& form = Window();
    for (auto _ : state) {
        form.state().AlwaysFitToWindow = false;
        form.TBItem72Click();
        Painted(form);
    }
}
BENCHMARK(BM_FitAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

} // namespace
} // namespace vistrel::bench

int main(int argc, char** argv) {
    vistrel::formats::InitializeFormatRegistry();
    const int result = vistrel::bench::RunQtBenchmarks<QApplication>(argc, argv,
                                                                     [] { vistrel::bench::WindowHolder().reset(); });
    vistrel::formats::FinalizeFormatRegistry();
    return result;
}
