// The picture view on the offscreen platform: a full repaint of a view of
// 1920x1080 device pixels showing a 6000x4000 picture at several scales
// (render, then draw into the backing store), and a pan frame (scroll by 50
// px, then the paint Qt asks for). Run with QT_SCALE_FACTOR=2 for a screen of
// two device pixels per control pixel: the view is then 960x540 controls.
#include "qt_benchmark_main.h"
#include "viewer/ui/picture_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QWindow>
#include <benchmark/benchmark.h>

namespace {

using namespace vistrel;

Bitmap32 MakePicture() {
    Bitmap32 bitmap(6000, 4000);
    for (int y = 0; y < bitmap.Height(); ++y) {
        QRgb* row = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            row[x] = 0xff000000u | uint32_t(x * 2654435761u ^ y * 40503u) >> 8;
    }
    return bitmap;
}

// A shown view of 1920x1080 device pixels at `scale`, centred, every level made.
std::unique_ptr<PictureView> MakeView(float scale) {
    static const Bitmap32 picture = MakePicture();
    auto view = std::make_unique<PictureView>();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const qreal ratio = qApp->devicePixelRatio();
    view->resize(QSizeF(1920 / ratio, 1080 / ratio).toSize());
    view->setBitmap(picture);
    view->show();
    // repaint() paints nothing until the window is exposed.
    for (int i = 0; i < 100 && !view->windowHandle()->isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view->setScale(scale);
    view->scrollBy(view->horizontalScrollBar()->maximum() / 2, view->verticalScrollBar()->maximum() / 2);
    view->viewport()->repaint();
    if (scale < 1.0f) {
        // That paint started making the reduced levels in the background and
        // used a finer one meanwhile; the view asks for a repaint when done.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5000);
        view->viewport()->repaint();
    }
    return view;
}

void BM_WidgetRepaint(benchmark::State& state) {
    const float scale = float(state.range(0)) / 100.0f;
    auto view = MakeView(scale);
    for (auto _ : state)
        view->viewport()->repaint();
    state.SetLabel("1920x1080 device pixels, ratio " + std::to_string(qApp->devicePixelRatio()).substr(0, 3) +
                   ", synchronous repaint()");
}
BENCHMARK(BM_WidgetRepaint)->Arg(10)->Arg(37)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WidgetPanFrame(benchmark::State& state) {
    const float scale = float(state.range(0)) / 100.0f;
    auto view = MakeView(scale);
    int direction = 1;
    for (auto _ : state) {
        view->scrollBy(50 * direction, 0);
        direction = -direction;
        QCoreApplication::processEvents(); // the repaint of the uncovered strip
    }
    state.SetLabel("ratio " + std::to_string(qApp->devicePixelRatio()).substr(0, 3) +
                   ", scrollBy(50, 0) + the paint it causes");
}
BENCHMARK(BM_WidgetPanFrame)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return vistrel::bench::RunQtBenchmarks<QApplication>(argc, argv); }
