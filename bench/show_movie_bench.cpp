// Showing a movie in the main window: from the file list's focus change
// (which calls ShowMediaFile) to the first video frame the movie panel's view
// holds, for a 1920 x 1080 WebM; and seeking by the position slider, from the
// slider's new value to the next frame. Beside them, the same file decoded by
// GStreamer alone to its first frame (filesrc ! matroskademux ! vp8dec !
// fakesink), timed as a whole process and by GStreamer's own clock: the time
// its debug log stamps on the sink's first (preroll) buffer, counted from
// the library's start in that process.
#include "annotations/ui/movie_player.h"
#include "annotations/ui/video_frame_view.h"
#include "app/ui/main_form.h"
#include "app/ui/main_form_parts.h"
#include "bench_main_window.h"
#include "browser/ui/file_list_view.h"
#include "formats/registry/format_registry.h"
#include "formats_bench_fixtures.h"
#include "process_timer.h"
#include "qt_benchmark_main.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>

namespace vistrel::bench {
namespace {

using formats::bench::FixturePath;

const char* const GstLaunch = "/usr/bin/gst-launch-1.0";
constexpr int ClipMilliseconds = 3000;

// The folder and the clip's name hold spaces, as users' names do.
QString Folder() {
    return FixturePath(QStringLiteral("movie folder"));
}
QString ClipPath() {
    return Folder() + QStringLiteral("/hd clip.webm");
}
// The same pictures with a key frame every half second.
QString KeyFramesClipPath() {
    return Folder() + QStringLiteral("/hd clip, key frames.webm");
}
QString PicturePath() {
    return Folder() + QStringLiteral("/still.png");
}

// gst-launch-1.0 joins its arguments into one pipeline text: a location
// with spaces is quoted inside it.
QString Location(const QString& path) {
    return QStringLiteral("location=\"%1\"").arg(path);
}

// Three seconds of 1080p test pattern at 30 frames a second, VP8 in WebM;
// the encoder's own key frame spacing (128 frames) gives one key frame.
void MakeClip(const QString& path, int keyFrameDistance) {
    QProcess gst;
    gst.setProcessChannelMode(QProcess::MergedChannels);
    gst.start(QString::fromLatin1(GstLaunch),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=90"),
               QStringLiteral("!"), QStringLiteral("video/x-raw,width=1920,height=1080,framerate=30/1"),
               QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("deadline=1"),
               QStringLiteral("cpu-used=16"), QStringLiteral("keyframe-max-dist=%1").arg(keyFrameDistance),
               QStringLiteral("!"), QStringLiteral("webmmux"), QStringLiteral("!"),
               QStringLiteral("filesink"), Location(path)});
    if (!gst.waitForFinished(300000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0)
        qFatal("gst-launch-1.0 could not make %s: %s", qPrintable(path), gst.readAll().constData());
}

void MakeFixtures() {
    static bool made = false;
    if (made)
        return;
    made = true;
    QDir().mkpath(Folder());
    MakeClip(ClipPath(), 128);
    MakeClip(KeyFramesClipPath(), 15);
    QImage still(64, 48, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    still.save(PicturePath());
    WriteBenchSettings(QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n"
                                      "\"ShowMovieFiles\"=dword:00000001\r\n"
                                      "\"Width\"=dword:00000780\r\n\"Height\"=dword:00000438\r\n")
                           .arg(formats::bench::FixtureDir().path(), Folder()));
}

// Destroyed by main while the application still exists.
std::unique_ptr<TMainForm>& WindowHolder() {
    static std::unique_ptr<TMainForm> form;
    return form;
}

TMainForm& Window() {
    std::unique_ptr<TMainForm>& form = WindowHolder();
    if (form)
        return *form;
    MakeFixtures();
    form = ShowBenchWindow(MainFormEnvironment{});
    FileListView* list = form->fileList();
    const auto listed = [list] {
        return list->indexOfPath(ClipPath()).isValid() && list->indexOfPath(KeyFramesClipPath()).isValid() &&
               list->indexOfPath(PicturePath()).isValid();
    };
    for (int i = 0; i < 2000 && !listed(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (!listed())
        qFatal("the file list did not list the movie and the picture: %d rows of %s",
               list->model()->rowCount(list->rootIndex()), qPrintable(list->folder()));
    return *form;
}

// Runs the event loop until the player hands the panel a frame.
void WaitForFrame(TMainForm& form) {
    QEventLoop loop;
    bool arrived = false;
    const QMetaObject::Connection done =
        QObject::connect(form.moviePlayer(), &MoviePlayer::frameReady, &loop, [&loop, &arrived] {
            arrived = true;
            loop.quit();
        });
    const QMetaObject::Connection failed =
        QObject::connect(form.moviePlayer(), &MoviePlayer::failed, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(done);
    QObject::disconnect(failed);
    if (!arrived || form.videoView()->frame().isNull())
        qFatal("no frame of %s: %s", qPrintable(form.state().CurrentViewFileName),
               qPrintable(form.videoView()->message()));
}

// Focuses a file's row, as a click or a key in the list does.
void Focus(TMainForm& form, const QString& path) {
    FileListView* list = form.fileList();
    list->selectOnly(list->indexOfPath(path));
}

// Back to the picture: the movie is left and its player closed.
void LeaveTheMovie(TMainForm& form) {
    Focus(form, PicturePath());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    if (form.state().MovieMode || !form.videoView()->frame().isNull())
        qFatal("the picture did not replace the movie");
}

void BM_ShowMovieFirstFrame(benchmark::State& state) {
    TMainForm& form = Window();
    for (auto _ : state) {
        state.PauseTiming();
        LeaveTheMovie(form);
        state.ResumeTiming();
        Focus(form, ClipPath());
        WaitForFrame(form);
    }
    if (form.videoView()->frame().size() != QSize(1920, 1080))
        qFatal("the frame is %dx%d", form.videoView()->frame().width(), form.videoView()->frame().height());
    state.SetLabel("1920x1080 VP8 WebM, focus change to the panel's first frame");
}
BENCHMARK(BM_ShowMovieFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Slider to the next frame, paused, jumping between places that need
// decoding from the clip's first key frame (Arg 0), or from a key frame at
// most half a second before (Arg 1).
void BM_SeekBySlider(benchmark::State& state) {
    TMainForm& form = Window();
    LeaveTheMovie(form);
    Focus(form, state.range(0) ? KeyFramesClipPath() : ClipPath());
    WaitForFrame(form);
    QSlider* slider = form.parts().movie.VideoPositionSlider;
    for (int i = 0; i < 500 && slider->maximum() < ClipMilliseconds - 200; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (slider->maximum() < ClipMilliseconds - 200)
        qFatal("the slider does not span the clip: %d", slider->maximum());
    const int places[] = {2500, 700, 1900, 1200, 2800, 300};
    std::size_t next = 0;
    for (auto _ : state) {
        const int target = places[next];
        next = (next + 1) % std::size(places);
        slider->setValue(target);
        WaitForFrame(form);
    }
    const qint64 position = form.moviePlayer()->position();
    if (qAbs(position - places[(next + std::size(places) - 1) % std::size(places)]) > 200)
        qFatal("the seek ended at %lld ms", qint64(position));
    state.SetLabel(state.range(0)
                       ? "1920x1080 VP8 WebM, a key frame every 0.5 s, paused, slider to next frame"
                       : "1920x1080 VP8 WebM, one key frame, paused, slider to next frame");
}
BENCHMARK(BM_SeekBySlider)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

std::vector<std::string> DecodeFirstFrame() {
    return {GstLaunch,
            "-q",
            "filesrc",
            Location(ClipPath()).toStdString(),
            "!",
            "matroskademux",
            "!",
            "vp8dec",
            "!",
            "fakesink",
            "num-buffers=1"};
}

// The whole gst-launch-1.0 process: start, plugin registry, preroll of the
// first frame, end.
void BM_GstLaunchFirstFrameProcess(benchmark::State& state) {
    MakeFixtures();
    for (auto _ : state) {
        const RunTime run = RunCommand(DecodeFirstFrame());
        if (!run.ok)
            qFatal("gst-launch-1.0 failed on %s", qPrintable(ClipPath()));
    }
    state.SetLabel("gst-launch-1.0 filesrc ! matroskademux ! vp8dec ! fakesink num-buffers=1, whole process");
}
BENCHMARK(BM_GstLaunchFirstFrameProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// GStreamer's own time to the first frame: its debug log stamps each line
// with the time since the library started; the base sink logs "prerolling
// object" when the first buffer reaches it.
double GstOwnFirstBufferMs() {
    QProcess gst;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GST_DEBUG"), QStringLiteral("basesink:5"));
    env.insert(QStringLiteral("GST_DEBUG_NO_COLOR"), QStringLiteral("1"));
    gst.setProcessEnvironment(env);
    gst.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args;
    for (const std::string& a : DecodeFirstFrame())
        args << QString::fromStdString(a);
    gst.start(args.takeFirst(), args);
    if (!gst.waitForFinished(60000) || gst.exitCode() != 0)
        qFatal("gst-launch-1.0 failed on %s", qPrintable(ClipPath()));
    static const QRegularExpression line(
        QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)\\.(\\d{9}) .*prerolling object"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(gst.readAll()));
    if (!m.hasMatch())
        qFatal("gst-launch-1.0 logged no preroll");
    return (m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble()) *
               1e3 +
           m.captured(4).toDouble() / 1e6;
}

void BM_GstOwnFirstFrame(benchmark::State& state) {
    MakeFixtures();
    for (auto _ : state) {
        const double ms = GstOwnFirstBufferMs();
        state.SetIterationTime(ms / 1e3);
    }
    state.SetLabel("the same pipeline, GStreamer's start to its first buffer at the sink");
}
BENCHMARK(BM_GstOwnFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace
} // namespace vistrel::bench

int main(int argc, char** argv) {
    vistrel::formats::InitializeFormatRegistry();
    return vistrel::bench::RunQtBenchmarks<QApplication>(argc, argv,
                                                         [] { vistrel::bench::WindowHolder().reset(); });
}
