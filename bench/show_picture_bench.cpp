// Showing a picture in the main window, as the user does it: from the file
// list's focus change to the view's first paint of the picture. Beside it,
// a plain TurboJPEG decode of the same file (read from disk, into warm
// huge-page memory), so the overhead of the whole path can be read off.
#include "app/ui/main_form.h"
#include "app/ui/screen_metrics.h"
#include "bench_main_window.h"
#include "browser/ui/file_list_view.h"
#include "formats/common/large_buffer.h"
#include "formats/registry/format_registry.h"
#include "formats/writers/jpeg_writer.h"
#include "formats_bench_fixtures.h"
#include "qt_benchmark_main.h"
#include "viewer/core/picture_load_queue.h"
#include "viewer/core/zoom_rules.h"
#include "viewer/ui/picture_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

namespace vistrel::bench {
namespace {

using formats::bench::FixtureDir;
using formats::bench::FixturePath;
using formats::bench::PhotoLike;

constexpr int SeriesLength = 12;

QString SeriesPath(int index) {
    return FixturePath(QStringLiteral("pictures/series-%1.jpg").arg(index, 2, 10, QLatin1Char('0')));
}

void MakeFixtures() {
    static bool made = false;
    if (made)
        return;
    made = true;
    QDir().mkpath(FixturePath(QStringLiteral("pictures")));
    formats::WriteJpegFile(PhotoLike(6000, 4000), FixturePath(QStringLiteral("pictures/big.jpg")), 90, false);
    formats::WriteJpegFile(PhotoLike(5000, 3000), FixturePath(QStringLiteral("pictures/other.jpg")), 90,
                           false);
    // Progressive: decoded in one band, so a reduced decode can come first.
    formats::WriteJpegFile(PhotoLike(6000, 4000), FixturePath(QStringLiteral("pictures/big-progressive.jpg")), 90,
                           true);
    // Two 24 MP photos side by side in the list, to page from one to the other.
    for (const char* name : {"pictures/paged-a.jpg", "pictures/paged-b.jpg"}) {
        QFile::remove(FixturePath(QString::fromLatin1(name)));
        QFile::copy(FixturePath(QStringLiteral("pictures/big.jpg")), FixturePath(QString::fromLatin1(name)));
    }
    PhotoLike(1920, 1080).save(FixturePath(QStringLiteral("pictures/hd.png")));
    PhotoLike(16, 16).save(FixturePath(QStringLiteral("pictures/tiny.png")));
    // A series of HD photos to page through.
    for (int i = 0; i < SeriesLength; ++i)
        formats::WriteJpegFile(PhotoLike(1920 + i, 1080), SeriesPath(i), 90, false);
    WriteBenchSettings(QStringLiteral("\"LastSelectedPath\"=\"%1\"\r\n\"Width\"=dword:00000780\r\n"
                                      "\"Height\"=dword:00000438\r\n")
                           .arg(FixturePath(QStringLiteral("pictures"))));
}

// Destroyed by main while the application still exists.
std::unique_ptr<TMainForm>& WindowHolder() {
    static std::unique_ptr<TMainForm> form;
    return form;
}

// A shown main window over the fixture folder, its list filled.
TMainForm& Window() {
    std::unique_ptr<TMainForm>& form = WindowHolder();
    if (form)
        return *form;
    MakeFixtures();
    form = ShowBenchWindow(MainFormEnvironment{});
    FileListView* list = form->fileList();
    // processEvents with a time does not wait for events: wait by the clock.
    for (const QDeadlineTimer deadline(60000);
         !deadline.hasExpired() && list->model()->rowCount(list->rootIndex()) < 4;)
        QTest::qWait(10);
    if (list->model()->rowCount(list->rootIndex()) < 4)
        qFatal("the file list did not show the fixture folder %s", qPrintable(list->folder()));
    return *form;
}

// Delivers events until `done` holds after a load's outcome or preview (at
// most a minute). The window takes both first (it connected first), so what
// they show is on show when `done` is asked.
void DeliverEventsUntil(TMainForm& form, const std::function<bool()>& done) {
    if (done())
        return;
    QEventLoop loop;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(form.pictureLoads(), &PictureLoadQueue::finished, &loop, check);
    QObject::connect(form.pictureLoads(), &PictureLoadQueue::previewed, &loop, check);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether the view painted while `onShow` held. The window paints a picture
// in the same pass of the event loop that delivers it: that paint is the
// one to count, and a second one would count the paint twice.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* viewport, std::function<bool()> onShow)
        : m_viewport(viewport), m_onShow(std::move(onShow)) {
        m_viewport->installEventFilter(this);
    }
    ~PaintWatch() override { m_viewport->removeEventFilter(this); }
    // Paints now unless the view has painted it already.
    void paintIfNotPainted() {
        if (!m_painted)
            m_viewport->repaint();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_viewport && event->type() == QEvent::Paint && m_onShow())
            m_painted = true;
        return false;
    }

private:
    QWidget* m_viewport;
    std::function<bool()> m_onShow;
    bool m_painted = false;
};

// Delivers events until the picture is on show (a decode ahead may go on)
// and painted. A width of 0 takes any.
void PaintWhenShown(TMainForm& form, const QString& path, int width = 0) {
    auto onShow = [&] {
        return form.state().CurrentViewFileName == path && !form.sourceBitmap().isEmpty() &&
               (width == 0 || form.sourceBitmap().Width() == width);
    };
    auto shown = [&] { return onShow() && !form.pictureLoads()->isBusy(); };
    PaintWatch paint(form.pictureView()->viewport(), onShow);
    DeliverEventsUntil(form, shown);
    paint.paintIfNotPainted();
    if (!shown())
        qFatal("%s was not shown", qPrintable(path));
}

// Focus change, decode, and the first paint of the picture.
void Show(TMainForm& form, const QString& name) {
    FileListView* list = form.fileList();
    const QString path = FixturePath(QStringLiteral("pictures/") + name);
    list->selectOnly(list->indexOfPath(path));
    PaintWhenShown(form, path);
}

void FitPictures(TMainForm& form, bool fit) {
    form.state().AlwaysFitToWindow = fit;
}

void BM_ShowPicture(benchmark::State& state, const char* name) {
    TMainForm& form = Window();
    FitPictures(form, state.range(0) != 0);
    form.pictureLoads()->setMemoryCap(0); // every showing decodes
    for (auto _ : state) {
        state.PauseTiming();
        Show(form, QStringLiteral("tiny.png"));
        state.ResumeTiming();
        Show(form, QString::fromLatin1(name));
    }
    form.pictureLoads()->setMemoryCap(PictureCache::DefaultCapBytes);
    state.SetLabel(state.range(0) ? "fitted" : "100 %");
}
BENCHMARK_CAPTURE(BM_ShowPicture, Jpeg6000x4000, "big.jpg")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ShowPicture, ProgressiveJpeg6000x4000, "big-progressive.jpg")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ShowPicture, Png1920x1080, "hd.png")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Focus change to the first paint of a 24 MP JPEG fitted to the window: the
// preview from a reduced decode when it comes first, otherwise the whole
// picture. BM_ShowPicture/Jpeg6000x4000/1 is the time until the whole
// picture is in place. The counter says how often the preview came first.
void BM_FirstFittedPaint(benchmark::State& state, const char* name) {
    TMainForm& form = Window();
    FitPictures(form, true);
    form.pictureLoads()->setMemoryCap(0);
    FileListView* list = form.fileList();
    const QString path = FixturePath(QStringLiteral("pictures/") + QLatin1String(name));
    PictureView* view = form.pictureView();
    int previewed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Show(form, QStringLiteral("tiny.png"));
        state.ResumeTiming();
        list->selectOnly(list->indexOfPath(path));
        auto painted = [&] {
            return form.state().CurrentViewFileName == path && (view->showsPreview() || !form.sourceBitmap().isEmpty());
        };
        PaintWatch paint(view->viewport(), painted);
        DeliverEventsUntil(form, painted);
        paint.paintIfNotPainted();
        state.PauseTiming();
        if (!painted())
            qFatal("big.jpg was not shown");
        previewed += view->showsPreview() ? 1 : 0;
        PaintWhenShown(form, path); // the whole decode ends before the next round
        state.ResumeTiming();
    }
    form.pictureLoads()->setMemoryCap(PictureCache::DefaultCapBytes);
    state.counters["previewed"] = double(previewed) / double(state.iterations());
    state.SetLabel("fitted, 6000x4000 JPEG");
}
BENCHMARK_CAPTURE(BM_FirstFittedPaint, Jpeg6000x4000, "big.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstFittedPaint, ProgressiveJpeg6000x4000, "big-progressive.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A field of /proc/self/status in kB (VmRSS, VmHWM), 0 when unreadable.
qint64 StatusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The peak memory while a 24 MP JPEG is decoded and shown, nothing kept or
// decoded ahead: how far the process's peak resident size rises above what
// it holds showing a tiny picture, per byte of the picture's 32-bit bitmap.
// The peak is reset before each showing (clear_refs), and the mapping the
// last large picture left for reuse is given back first, so the decode pays
// for its memory. Argument: 0 at 100 %, 1 fitted.
void BM_PeakMemoryShowing24MpPhoto(benchmark::State& state) {
    TMainForm& form = Window();
    FitPictures(form, state.range(0) != 0);
    form.pictureLoads()->setMemoryCap(0);
    const double bitmapBytes = 6000.0 * 4000.0 * 4.0;
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Show(form, QStringLiteral("tiny.png"));
        form.pictureLoads()->waitUntilIdle();
        QCoreApplication::processEvents();
        formats::LargeBuffer::ReleaseKeptMapping();
        const qint64 before = StatusKilobytes("VmRSS");
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            state.SkipWithError("cannot reset the peak resident size");
        clear.close();
        state.ResumeTiming();
        Show(form, QStringLiteral("big.jpg"));
        form.pictureLoads()->waitUntilIdle();
        form.pictureView()->viewport()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        ratio = std::max(ratio, double(StatusKilobytes("VmHWM") - before) * 1024.0 / bitmapBytes);
        state.ResumeTiming();
    }
    form.pictureLoads()->setMemoryCap(PictureCache::DefaultCapBytes);
    state.counters["ratio"] = ratio;
    state.counters["limit"] = 1.45;
    state.SetLabel(state.range(0) ? "fitted; peak rise / 32-bit bitmap, worst of the iterations"
                                  : "100 %; peak rise / 32-bit bitmap, worst of the iterations");
}
BENCHMARK(BM_PeakMemoryShowing24MpPhoto)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Going back to the picture shown before: it is kept, not decoded again.
void BM_ShowPictureAgain(benchmark::State& state) {
    TMainForm& form = Window();
    FitPictures(form, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        Show(form, QStringLiteral("other.jpg"));
        state.ResumeTiming();
        Show(form, QStringLiteral("big.jpg"));
    }
    state.SetLabel(state.range(0) ? "fitted, 6000x4000 JPEG" : "100 %, 6000x4000 JPEG");
}
BENCHMARK(BM_ShowPictureAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Huge-page memory for a reference decode, every page already faulted in,
// as the viewer's own pictures mostly land in the mapping freed last.
formats::LargeBuffer WarmPictureMemory(int width, int height) {
    formats::LargeBuffer memory(std::size_t(width) * 4 * std::size_t(height));
    std::memset(memory.data(), 0, memory.size());
    return memory;
}

void BM_PlainTurboJpegFromDisk(benchmark::State& state, const char* name) {
    MakeFixtures();
    tjhandle handle = tjInitDecompress();
    const int flags = state.range(0) ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0;
    formats::LargeBuffer target = WarmPictureMemory(6000, 4000);
    for (auto _ : state) {
        QFile file(FixturePath(QStringLiteral("pictures/") + QLatin1String(name)));
        file.open(QIODevice::ReadOnly);
        const QByteArray jpeg = file.readAll();
        tjDecompress2(handle, reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), target.data(),
                      6000, 6000 * 4, 4000, TJPF_BGRA, flags);
        benchmark::DoNotOptimize(target.data());
    }
    tjDestroy(handle);
    state.SetLabel(state.range(0) ? "fast settings, as the viewer uses" : "accurate settings");
}
BENCHMARK_CAPTURE(BM_PlainTurboJpegFromDisk, Jpeg6000x4000, "big.jpg")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainTurboJpegFromDisk, ProgressiveJpeg6000x4000, "big-progressive.jpg")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Page Down through a folder of 1920x1080 JPEGs: from the key to the first
// paint of the next picture, decode included. Argument 0: nothing kept or
// decoded ahead. 1: decoding ahead on, the key pressed as soon as a picture
// is painted, so the next one is still being decoded ahead (and taken over)
// or just ready.
void BM_PageDownThroughHdPhotos(benchmark::State& state) {
    TMainForm& form = Window();
    FitPictures(form, true);
    const bool ahead = state.range(0) != 0;
    form.pictureLoads()->setMemoryCap(ahead ? PictureCache::DefaultCapBytes : 0);
    FileListView* list = form.fileList();
    int index = SeriesLength;
    for (auto _ : state) {
        if (index + 1 >= SeriesLength) {
            state.PauseTiming();
            form.pictureLoads()->setMemoryCap(0); // nothing left from the round before
            form.pictureLoads()->setMemoryCap(ahead ? PictureCache::DefaultCapBytes : 0);
            list->setFocus();
            Show(form, QFileInfo(SeriesPath(0)).fileName());
            index = 0;
            state.ResumeTiming();
        }
        QTest::keyClick(list, Qt::Key_PageDown);
        ++index;
        PaintWhenShown(form, SeriesPath(index), 1920 + index);
    }
    form.pictureLoads()->waitUntilIdle();
    form.pictureLoads()->setMemoryCap(PictureCache::DefaultCapBytes);
    state.SetLabel(ahead ? "fitted, key to first paint, decoding ahead on" : "fitted, key to first paint");
}
BENCHMARK(BM_PageDownThroughHdPhotos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Page Down from one 24 MP photo to the next, from the key to the first paint.
// Argument 1: the next one was decoded ahead while the first was looked at;
// 0: nothing kept or decoded ahead, the reference of the same run.
void BM_PageDownTo24MpPhoto(benchmark::State& state) {
    TMainForm& form = Window();
    FitPictures(form, true);
    const bool ahead = state.range(0) != 0;
    FileListView* list = form.fileList();
    const QString next = FixturePath(QStringLiteral("pictures/paged-b.jpg"));
    form.pictureLoads()->setMemoryCap(0);
    form.pictureLoads()->setMemoryCap(ahead ? PictureCache::DefaultCapBytes : 0);
    for (auto _ : state) {
        state.PauseTiming();
        list->setFocus();
        Show(form, QStringLiteral("paged-a.jpg"));
        form.pictureLoads()->waitUntilIdle(); // the decode ahead too
        if (ahead != form.pictureLoads()->holds(next))
            qFatal("paged-b.jpg was %s", ahead ? "not decoded ahead" : "kept");
        state.ResumeTiming();
        QTest::keyClick(list, Qt::Key_PageDown);
        PaintWhenShown(form, next, 6000);
    }
    form.pictureLoads()->waitUntilIdle();
    form.pictureLoads()->setMemoryCap(PictureCache::DefaultCapBytes);
    state.SetLabel(ahead ? "fitted, decoded ahead" : "fitted, decoded on the key (reference)");
}
BENCHMARK(BM_PageDownTo24MpPhoto)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same files read and decoded by TurboJPEG alone.
void BM_PlainTurboJpegHdFromDisk(benchmark::State& state) {
    MakeFixtures();
    tjhandle handle = tjInitDecompress();
    formats::LargeBuffer target = WarmPictureMemory(1920 + SeriesLength, 1080);
    int index = 0;
    for (auto _ : state) {
        QFile file(SeriesPath(index));
        file.open(QIODevice::ReadOnly);
        const QByteArray jpeg = file.readAll();
        const int width = 1920 + index;
        tjDecompress2(handle, reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), target.data(),
                      width, width * 4, 1080, TJPF_BGRA, TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE);
        benchmark::DoNotOptimize(target.data());
        index = (index + 1) % SeriesLength;
    }
    tjDestroy(handle);
    state.SetLabel("fast settings, as the viewer uses");
}
BENCHMARK(BM_PlainTurboJpegHdFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

// One zoom click on the 6000x4000 picture: each eased step sets the scale and
// repaints the view. Reported per step.
void BM_ZoomStepRepaint(benchmark::State& state) {
    TMainForm& form = Window();
    FitPictures(form, true);
    form.pictureLoads()->setMemoryCap(0);
    Show(form, QStringLiteral("tiny.png"));
    Show(form, QStringLiteral("big.jpg"));
    form.pictureLoads()->setMemoryCap(PictureCache::DefaultCapBytes);
    PictureView* view = form.pictureView();
    // Let the reduced levels finish, as they do while the user looks.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const float start = float(state.range(0)) / 100.0f;
    qint64 steps = 0;
    double stepSeconds = 0;
    bool in = true;
    for (auto _ : state) {
        view->setScale(start);
        ZoomEasing easing(start, in ? ZoomEasing::Direction::In : ZoomEasing::Direction::Out);
        while (const std::optional<float> scale = easing.next(view->scale())) {
            const auto begin = std::chrono::steady_clock::now();
            view->setScale(*scale);
            view->viewport()->repaint();
            stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            ++steps;
        }
        in = !in;
    }
    state.counters["ms/step"] = steps ? stepSeconds * 1000.0 / double(steps) : 0.0;
    state.SetLabel("view of the main window, eased zoom in and out");
}
BENCHMARK(BM_ZoomStepRepaint)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vistrel::bench

int main(int argc, char** argv) {
    vistrel::formats::InitializeFormatRegistry();
    return vistrel::bench::RunQtBenchmarks<QApplication>(argc, argv,
                                                         [] { vistrel::bench::WindowHolder().reset(); });
}
