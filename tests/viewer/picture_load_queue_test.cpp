#include "viewer/core/picture_load_queue.h"
#include "viewer/core/reduced_levels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vistrel {
namespace {

// A loader the test releases file by file, recording what it was asked for.
class GatedLoader {
public:
    // The returned function keeps a pointer to this object, so the gate has to outlive the loads
    // that run through it.
    PictureLoadQueue::Loader loader() {
        return [this](const QString& path, const PictureLoadQueue::Progress& progress) {
            {
                // The lock covers the bookkeeping and the wait, and waiting gives the mutex up.
                // Several files can therefore be held at once while the test still reads the
                // lists.
                std::unique_lock lock(m_mutex);
                m_asked.append(path);
                // On Linux the nice value belongs to the thread, so it is read by thread id from
                // inside the decode. A later decode of the same file overwrites it.
                m_nice[path] = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
                // Tests in waitUntilAsked and loads at the gate sleep on the same condition
                // variable, so all are woken and each checks its own condition.
                m_cv.notify_all();
                m_cv.wait(lock, [&] { return m_released.contains(path) || m_releaseAll; });
            }
            // The handler throws when the load has been cancelled. Such a load leaves here, before
            // it is added to the completed list, which is how tests tell a stopped decode from a
            // finished one.
            progress(0, 0, QStringLiteral("Loading data..."));
            progress(1, 50, {});
            progress(2, 100, {});
            if (path.endsWith(QLatin1String(".bad")))
                throw std::runtime_error("Cannot load image. Invalid or unexpected PNG image format.");
            // The width is the length of the path, so "/a.png" gives 6 pixels and 24 bytes. The
            // memory cap test computes its sizes from this.
            QImage picture(int(path.size()), 1, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            // Which file and which decode of it, so a stale picture shows.
            picture.setText(QStringLiteral("path"), path);
            std::lock_guard lock(m_mutex);
            m_completed.append(path);
            // Numbered from 1 across all files, in order of completion. The newest decode
            // therefore carries the current length of the completed list.
            picture.setText(QStringLiteral("decode"), QString::number(m_completed.size()));
            return picture;
        };
    }
    // Blocks until the loader has been asked for the file `times` times.
    void waitUntilAsked(const QString& path, int times = 1) {
        std::unique_lock lock(m_mutex);
        // Counts requests since the start, including those already past the gate. There is no time
        // limit, so this blocks for good if the file is not asked for.
        m_cv.wait(lock, [&] { return m_asked.count(path) >= times; });
    }
    QStringList completed() {
        std::lock_guard lock(m_mutex);
        return m_completed;
    }
    void release(const QString& path) {
        std::lock_guard lock(m_mutex);
        // A released path stays released: later decodes of the same file pass without stopping.
        m_released.append(path);
        m_cv.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(m_mutex);
        m_releaseAll = true;
        m_cv.notify_all();
    }
    QStringList asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    // The nice value of the thread that last decoded the file.
    int niceOf(const QString& path) {
        std::lock_guard lock(m_mutex);
        // Nice values run from -20 to 19, so -100 means that the file was never decoded.
        return m_nice.value(path, -100);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QStringList m_asked, m_released, m_completed;
    QHash<QString, int> m_nice;
    bool m_releaseAll = false;
};

class PictureLoadQueueTest : public ::testing::Test {
protected:
    // Queued signals need an application object. Derived fixtures run this again, hence the check.
    // QCoreApplication keeps references to argc and argv, so both are static, and the object is
    // left in place for the suites that follow.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "picture_load_queue_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    void TearDown() override {
        // Opening the gates comes first, since waitUntilIdle would not return while a load is
        // still held.
        gate.releaseAll();
        queue.waitUntilIdle();
    }
    // Declared before the queue so that it is destroyed after it; the queue's loader points into
    // the gate.
    GatedLoader gate;
    PictureLoadQueue queue{gate.loader()};
};

// The loader's three progress calls must all have arrived by the time the picture does. The signal
// puts one value in front of the loader's arguments, so index 2 is the percentage and index 3 the
// text.
TEST_F(PictureLoadQueueTest, ReportsProgressAndThePictureOnTheCallingThread) {
    QSignalSpy progress(&queue, &PictureLoadQueue::progress);
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    const quint64 number = queue.request(QStringLiteral("/a.png"));
    EXPECT_TRUE(queue.isBusy());
    gate.release(QStringLiteral("/a.png"));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(queue.isBusy());
    EXPECT_EQ(finished[0][0].toULongLong(), number);
    EXPECT_EQ(finished[0][1].toString(), QStringLiteral("/a.png"));
    EXPECT_EQ(finished[0][2].value<QImage>().width(), 6);
    EXPECT_EQ(finished[0][3].toString(), QString());
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0][3].toString(), QStringLiteral("Loading data..."));
    EXPECT_EQ(progress[1][2].toInt(), 50);
}

// A loader says every pixel is opaque by giving Format_RGB32. The picture
// comes as ARGB32 (the same bytes) with levels that know it, kept until the
// next request even when the cache keeps nothing. The bytes here say
// otherwise (alpha 0), so a scan would show.
TEST_F(PictureLoadQueueTest, APictureItsLoaderKnowsOpaqueComesWithLevelsThatScanNothing) {
    PictureLoadQueue opacityQueue([](const QString& path, const PictureLoadQueue::Progress&) {
        QImage picture(8, 4, path.endsWith(QLatin1String(".jpg")) ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        std::memset(picture.bits(), 0, std::size_t(picture.sizeInBytes()));
        return picture;
    });
    // With a cap of 0 the cache cannot be what keeps the levels alive, so finding them shows that
    // the queue holds them itself.
    opacityQueue.setMemoryCap(0);
    QSignalSpy finished(&opacityQueue, &PictureLoadQueue::finished);
    opacityQueue.request(QStringLiteral("/opaque.jpg"));
    ASSERT_TRUE(finished.wait(5000));
    const QImage opaque = finished[0][2].value<QImage>();
    EXPECT_EQ(opaque.format(), QImage::Format_ARGB32);
    const std::shared_ptr<ReducedLevels> levels = opacityQueue.levelsFor(opaque);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->sourceKey(), opaque.cacheKey());
    EXPECT_TRUE(levels->isOpaque());

    opacityQueue.request(QStringLiteral("/unknown.png"));
    // Checked before any event is processed: the request itself lets go of the previous levels,
    // without waiting for the new picture.
    EXPECT_EQ(opacityQueue.levelsFor(opaque), nullptr) << "the last picture's memory is held past the next request";
    ASSERT_TRUE(finished.wait(5000));
    const QImage unknown = finished[1][2].value<QImage>();
    EXPECT_EQ(opacityQueue.levelsFor(unknown), nullptr);
    opacityQueue.waitUntilIdle();
}

// The first load is held when the other two requests arrive. The second is replaced by the third
// while waiting and never reaches the loader; the first is decoding but no longer wanted, so its
// result is not reported.
TEST_F(PictureLoadQueueTest, MovingOnDuringALoadShowsOnlyTheNewestAndSkipsTheOnesBetween) {
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    queue.request(QStringLiteral("/first.png"));
    queue.request(QStringLiteral("/second.png"));
    const quint64 newest = queue.request(QStringLiteral("/third.png"));
    gate.releaseAll();
    ASSERT_TRUE(finished.wait(5000));
    queue.waitUntilIdle();
    EXPECT_EQ(gate.asked(), (QStringList{QStringLiteral("/first.png"), QStringLiteral("/third.png")}));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toULongLong(), newest);
    EXPECT_EQ(finished[0][1].toString(), QStringLiteral("/third.png"));
}

// The loader's exception crosses from its thread as a null picture plus the text of what().
TEST_F(PictureLoadQueueTest, ADecoderErrorIsReportedWithItsMessage) {
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    queue.request(QStringLiteral("/x.bad"));
    gate.releaseAll();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished[0][2].value<QImage>().isNull());
    EXPECT_EQ(finished[0][3].toString(),
              QStringLiteral("Cannot load image. Invalid or unexpected PNG image format."));
}

TEST_F(PictureLoadQueueTest, ACancelledLoadIsNotReported) {
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    queue.request(QStringLiteral("/a.png"));
    queue.request(QStringLiteral("/b.png"));
    queue.cancel();
    gate.releaseAll();
    queue.waitUntilIdle();
    // A report queued by the load would only be delivered here; without this step the count below
    // would be 0 even if one had been sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(gate.asked(), QStringList{QStringLiteral("/a.png")});
}

TEST_F(PictureLoadQueueTest, GoingBackToAPictureReusesItUntilTheFileChanges) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png")), b = dir.filePath(QStringLiteral("b.png"));
    // The files must exist, because their size and time decide whether a kept picture may be used
    // again. Their content does not matter to the gated loader.
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    gate.releaseAll();
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    // The third request is answered from the cache: it is reported like the others, but the loader
    // is asked only twice.
    for (const QString& path : {a, b, a}) {
        queue.request(path);
        queue.waitUntilIdle();
    }
    EXPECT_EQ(finished.size(), 3);
    EXPECT_EQ(gate.asked(), (QStringList{a, b}));
    EXPECT_FALSE(finished[2][2].value<QImage>().isNull());

    // Appending changes the file's size, so the kept picture no longer matches and a is decoded
    // again.
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("changed");
    f.close();
    queue.request(a);
    queue.waitUntilIdle();
    EXPECT_EQ(gate.asked(), (QStringList{a, b, a}));

    // A cap of 0 throws out the kept b, although its file has not changed.
    queue.setMemoryCap(0);
    queue.request(b);
    queue.waitUntilIdle();
    EXPECT_EQ(gate.asked(), (QStringList{a, b, a, b}));
}

// Whether a thread of this process may go back from nice 19 to 0.
bool MayRaiseThreadPriority() {
    bool raised = false;
    // A thread of its own is used because the change may not be reversible: without the privilege
    // to lower a nice value it stays at 19, and that must not happen to the thread running the
    // tests.
    std::thread([&raised] {
        const id_t thread = id_t(syscall(SYS_gettid));
        (void)setpriority(PRIO_PROCESS, thread, 19);
        raised = setpriority(PRIO_PROCESS, thread, 0) == 0;
    }).join();
    return raised;
}

// Decoding ahead over real files: a picture is kept only with its file's identity.
class PrefetchTest : public PictureLoadQueueTest {
protected:
    // One byte per file is enough, since the gated loader only looks at the path. What counts is
    // that size and time can be read.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const QString& path : {a, b, c, d}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    }
    // Asks for a file, lets its decode through and returns the picture reported.
    QImage show(const QString& path) {
        // The spy's wait counts reports that arrive after it begins, so even a kept picture must
        // be reported through the event loop and not from inside request. On a timeout the null
        // picture returned has no path text, which makes the caller's comparison fail.
        QSignalSpy finished(&queue, &PictureLoadQueue::finished);
        gate.release(path);
        queue.request(path);
        if (!finished.wait(5000))
            return {};
        return finished.last()[2].value<QImage>();
    }
    void waitForPrefetched(QSignalSpy& prefetched, int count) {
        // One wait may end after a single report, so it is repeated until the spy holds enough of
        // them.
        while (prefetched.size() < count)
            ASSERT_TRUE(prefetched.wait(5000));
    }

    // Declared before the paths because their initialisers use it.
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg")), b = dir.filePath(QStringLiteral("b.jpg")),
                  c = dir.filePath(QStringLiteral("c.jpg")), d = dir.filePath(QStringLiteral("d.jpg"));
};

// The remembered picture at start: decoded while its folder is listed, at
// normal priority, and taken over by the request for it wherever it runs.
TEST_F(PrefetchTest, APictureDecodedSoonRunsAtNormalPriorityAndIsTakenOver) {
    queue.decodeSoon(c);
    gate.waitUntilAsked(c);
    EXPECT_EQ(queue.prefetching(), c);
    EXPECT_EQ(gate.niceOf(c), getpriority(PRIO_PROCESS, 0)) << "the nice value of the thread asking";
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    // A cancel while the folder changes at start leaves it running.
    queue.cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(queue.prefetching(), c);
    // A second cancel, right before the request, must not stop the decode either: the request
    // below still has to find it running.
    queue.cancel();
    const quint64 number = queue.request(c);
    gate.release(c);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished[0][0].toULongLong(), number);
    EXPECT_EQ(finished[0][2].value<QImage>().text(QStringLiteral("path")), c);
    EXPECT_EQ(gate.asked().count(c), 1) << "decoded once";

    // Asking for another file cancels it.
    queue.decodeSoon(d);
    gate.waitUntilAsked(d);
    // The decode of d is still held at its gate while a is requested and shown, so a cannot have
    // waited for it.
    queue.request(a);
    gate.release(a);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.last()[1].toString(), a);
    EXPECT_TRUE(queue.prefetching().isEmpty());
    // Let through only now, d stops at its progress call and must not end up in the cache.
    gate.release(d);
    queue.waitUntilIdle();
    EXPECT_FALSE(queue.holds(d));
}

TEST_F(PrefetchTest, NeighboursDecodedAheadAreShownWithoutDecodingAgain) {
    ASSERT_EQ(show(b).text(QStringLiteral("path")), b);
    QSignalSpy prefetched(&queue, &PictureLoadQueue::prefetched);
    gate.release(c);
    gate.release(a);
    // Both gates are open already, so the order of the reports is the order given here: the next
    // file before the previous one.
    queue.prefetch({c, a});
    waitForPrefetched(prefetched, 2);
    EXPECT_EQ(prefetched[0][0].toString(), c);
    EXPECT_EQ(prefetched[1][0].toString(), a);
    for (const QString& path : {c, a})
        EXPECT_EQ(show(path).text(QStringLiteral("path")), path);
    // Three decodes for four pictures shown or prepared: showing c and a afterwards did not reach
    // the loader.
    EXPECT_EQ(gate.asked(), (QStringList{b, c, a}));
}

// Showing a picture decoded ahead then converts and halves nothing on the
// user-interface thread: its levels are made on the decode-ahead thread.
TEST_F(PrefetchTest, APictureDecodedAheadComesWithEveryReducedLevel) {
    const QImage shown = show(b);
    EXPECT_EQ(queue.levelsFor(shown), nullptr); // what the user waited for is reported at once
    QSignalSpy prefetched(&queue, &PictureLoadQueue::prefetched);
    gate.release(c);
    queue.prefetch({c});
    waitForPrefetched(prefetched, 1);
    const QImage ahead = show(c);
    // The levels are found through the picture's cache key, so the picture reported must be the
    // very one they were made from, not a changed copy.
    const std::shared_ptr<ReducedLevels> levels = queue.levelsFor(ahead);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->sourceKey(), ahead.cacheKey());
    EXPECT_TRUE(levels->isComplete());
    EXPECT_EQ(levels->width(), ahead.width());
    EXPECT_EQ(ahead.text(QStringLiteral("path")), c);
}

// The decode ahead runs at low priority. Where the system lets a thread raise its priority again,
// the request adopts the running decode; elsewhere that decode is given up and a new one started.
TEST_F(PrefetchTest, ARequestTakesOverTheDecodeAheadOfItsFile) {
    show(b);
    queue.prefetch({c});
    gate.waitUntilAsked(c);
    EXPECT_EQ(queue.prefetching(), c);
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    // As moving to the next row does: the view is cleared, then the file asked for.
    queue.cancel();
    const quint64 number = queue.request(c);
    gate.release(c);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished[0][0].toULongLong(), number);
    EXPECT_EQ(finished[0][1].toString(), c);
    EXPECT_EQ(finished[0][2].value<QImage>().text(QStringLiteral("path")), c);
    // Taken over where its priority can be raised again, decoded afresh otherwise.
    EXPECT_EQ(gate.asked().count(c), MayRaiseThreadPriority() ? 1 : 2);
    // Holds in both cases: a decode that was given up passes the gate too, but stops at its first
    // progress call and is not counted.
    EXPECT_EQ(gate.completed().count(c), 1);
}

// A way of leaving c while it is being decoded ahead. The function takes the base fixture because
// the parameterised one is declared further down; the cast back is valid as the test passes
// itself.
struct MoveElsewhere {
    const char* name;
    std::function<void(PrefetchTest& test, PictureLoadQueue& queue)> move;
    bool showsD; // whether d is asked for and shown
};

void PrintTo(const MoveElsewhere& m, std::ostream* os) {
    *os << m.name;
}

class PrefetchCancelTest : public PrefetchTest, public ::testing::WithParamInterface<MoveElsewhere> {
public:
    // Public access to protected members, for the table's lambdas, which are not members of the
    // fixture.
    QString fileC() const { return c; }
    QString fileD() const { return d; }
};

TEST_P(PrefetchCancelTest, TheDecodeAheadStopsAndItsPictureIsNeverShownNorKept) {
    show(b);
    queue.prefetch({c});
    gate.waitUntilAsked(c);
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    QSignalSpy prefetched(&queue, &PictureLoadQueue::prefetched);
    // Opened in advance so that d can be shown while c is still held.
    gate.release(d);
    GetParam().move(*this, queue);
    if (GetParam().showsD) {
        // Shown while the cancelled decode is still held at its gate.
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_FALSE(gate.completed().contains(c));
    }
    QCoreApplication::processEvents();
    // Compared with c instead of an empty string, since one of the moves starts decoding d ahead.
    EXPECT_NE(queue.prefetching(), c);
    // Only now can c pass its gate. If the cancellation had been lost, c would complete and appear
    // in the checks below.
    gate.releaseAll();
    queue.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.completed().contains(c)); // stopped at its first row
    EXPECT_FALSE(queue.holds(c));
    for (const QList<QVariant>& outcome : finished) {
        EXPECT_EQ(outcome[1].toString(), d);
        EXPECT_EQ(outcome[2].value<QImage>().text(QStringLiteral("path")), d);
    }
    // Reports are due only for a requested file. When d is merely decoded ahead, or nothing is
    // asked for, there must be none.
    EXPECT_EQ(finished.size(), GetParam().showsD ? 1 : 0);
    for (const QList<QVariant>& kept : prefetched)
        EXPECT_NE(kept[0].toString(), c);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PrefetchCancelTest,
    ::testing::Values(MoveElsewhere{"AnotherFileAsked",
                                    [](PrefetchTest& fixture, PictureLoadQueue& loads) {
                                        loads.request(static_cast<PrefetchCancelTest&>(fixture).fileD());
                                    },
                                    true},
                      MoveElsewhere{"ClearedThenAnotherFileAsked",
                                    [](PrefetchTest& fixture, PictureLoadQueue& loads) {
                                        loads.cancel();
                                        loads.request(static_cast<PrefetchCancelTest&>(fixture).fileD());
                                    },
                                    true},
                      MoveElsewhere{"TakenOverThenLeft",
                                    [](PrefetchTest& fixture, PictureLoadQueue& loads) {
                                        // The request turns the decode ahead into the picture
                                        // asked for, and the second cancel has to stop it in that
                                        // role too.
                                        auto& test = static_cast<PrefetchCancelTest&>(fixture);
                                        loads.cancel();
                                        loads.request(test.fileC());
                                        loads.cancel();
                                        loads.request(test.fileD());
                                    },
                                    true},
                      MoveElsewhere{"ClearedAndNothingAsked",
                                    [](PrefetchTest&, PictureLoadQueue& loads) { loads.cancel(); }, false},
                      MoveElsewhere{"OtherNeighbours",
                                    [](PrefetchTest& fixture, PictureLoadQueue& loads) {
                                        loads.prefetch({static_cast<PrefetchCancelTest&>(fixture).fileD()});
                                    },
                                    false}),
    [](const ::testing::TestParamInfo<MoveElsewhere>& row) { return std::string(row.param.name); });

// The picture on show was waited for and has no levels, while c brings its own. Together they fill
// the cap exactly, so a, the less wanted neighbour, is decoded and then refused.
TEST_F(PrefetchTest, TheCapLeavesOutTheNeighbourWithoutRoom) {
    // Every picture here is as wide as its path: room for the one on show and
    // one more with its reduced levels.
    const qint64 pictureBytes = qint64(b.size()) * 4;
    qint64 levelBytes = 0;
    // Widths are halved rounding up until 1. A path of 21 characters gives 11, 6, 3, 2 and 1, or
    // 23 pixels and 92 bytes, next to 84 bytes for the picture itself.
    for (int width = int(b.size()); width > 1;) {
        width = (width + 1) / 2;
        levelBytes += width * 4;
    }
    queue.setMemoryCap(2 * pictureBytes + levelBytes);
    show(b);
    gate.release(c);
    gate.release(a);
    QSignalSpy prefetched(&queue, &PictureLoadQueue::prefetched);
    queue.prefetch({c, a});
    queue.waitUntilIdle();
    EXPECT_EQ(gate.asked(), (QStringList{b, c, a}));
    EXPECT_TRUE(queue.holds(b));
    EXPECT_TRUE(queue.holds(c));
    EXPECT_FALSE(queue.holds(a));
    EXPECT_EQ(queue.cache().bytes(), 2 * pictureBytes + levelBytes);
    // The prefetched signal stands for a picture that was kept, so a is decoded without being
    // announced.
    ASSERT_EQ(prefetched.size(), 1);
    EXPECT_EQ(prefetched[0][0].toString(), c);
}

TEST_F(PrefetchTest, AFileChangedSinceItWasDecodedAheadIsDecodedAgain) {
    // The two cases change one part of the file's identity at a time or more: appending alters the
    // size, while setting the time back an hour leaves the size as it was.
    struct Change {
        const char* name;
        QString path;
        std::function<void(const QString& path)> apply;
    };
    const std::vector<Change> changes{
        {"rewritten longer", c,
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("changed");
         }},
        {"same size, other time", d,
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QFileInfo(path).lastModified().addSecs(-3600),
                                       QFileDevice::FileModificationTime));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        show(b);
        gate.release(change.path);
        QSignalSpy prefetched(&queue, &PictureLoadQueue::prefetched);
        queue.prefetch({change.path});
        waitForPrefetched(prefetched, 1);
        change.apply(change.path);
        const QImage shown = show(change.path);
        EXPECT_EQ(shown.text(QStringLiteral("path")), change.path);
        // Decoded again: the picture shown is the newest decode, not the one made ahead.
        EXPECT_EQ(gate.completed().count(change.path), 2);
        // In the first round b, c ahead and c again complete in that order, so the picture shown
        // must carry number 3; the stale one would carry 2.
        EXPECT_EQ(shown.text(QStringLiteral("decode")).toInt(), gate.completed().size());
    }
}

TEST_F(PrefetchTest, NothingIsDecodedAheadWithoutMemoryForIt) {
    queue.setMemoryCap(0);
    show(b);
    // The gate of c is open, so a decode started in spite of the cap would run through and show in
    // the list of files asked for.
    gate.release(c);
    queue.prefetch({c});
    EXPECT_EQ(queue.prefetching(), QString());
    queue.waitUntilIdle();
    EXPECT_EQ(gate.asked(), QStringList{b});
}

// A load stuck in a read that never returns (a dead network mount) until the
// test lets it go. Its state is shared with the loader, so the load may
// outlive the queue; a hang guard lets it go after ten seconds should the code
// under test wait for it.
class StuckLoader {
public:
    StuckLoader() {
        // The guard has its own share of the state and owns the future of m_done. It wakes when
        // the test is finished with the load, or opens the gate after ten seconds.
        m_guard = std::async(std::launch::async, [state = m_state, done = m_done.get_future()] {
            if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
                state->openGate();
        });
    }
    ~StuckLoader() {
        // Needed when a failed assertion leaves the test early. An explicit call has already reset
        // m_state, and a second run would set m_done twice, which throws.
        if (m_state)
            releaseAndWaitUntilGone();
    }
    StuckLoader(const StuckLoader&) = delete;
    StuckLoader& operator=(const StuckLoader&) = delete;

    // Files named stuck.png never finish loading until released.
    PictureLoadQueue::Loader loader() const {
        // Captures the shared state, not this object, so a load that is still running can go on
        // using it after queue and StuckLoader are gone.
        return [state = m_state](const QString& path, const PictureLoadQueue::Progress&) {
            if (!path.endsWith(QLatin1String("stuck.png")))
                return QImage(1, 1, QImage::Format_ARGB32);
            // A promise can be set once, so one StuckLoader serves a single stuck load.
            state->entered.set_value();
            state->gate.wait();
            state->left.set_value();
            // The load ends with an error, as a broken read would. By then it has been cancelled
            // or its queue is gone, so the error must not be reported.
            throw std::runtime_error("Stream read error in PNG file.");
        };
    }
    bool waitUntilStuck() const {
        return m_entered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    bool stillStuck() const {
        // A wait of zero seconds only polls: a timeout means that the load has not got past the
        // gate.
        return m_left.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    }
    // Lets the load go, then waits until nothing holds the loader's state any
    // more: the load's thread is through with everything it touched.
    bool releaseAndWaitUntilGone() {
        // The queue must be destroyed before this call, because its copy of the loader also holds
        // the state. The gate is opened first, then the guard is ended and joined, then this
        // object's own share dropped; after that only the load's thread can keep the state alive.
        m_state->openGate();
        m_done.set_value();
        m_guard = {}; // waits for the guard, and lets go of what it holds
        m_state.reset();
        return m_gone.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

private:
    struct State {
        std::promise<void> entered, left, open, gone;
        // A shared future, so that waiting does not use it up. It is made from open, which
        // therefore has to be declared before it.
        std::shared_future<void> gate = open.get_future().share();
        std::once_flag opened;
        void openGate() {
            // Both the guard and the test may open the gate, and setting the promise twice would
            // throw.
            std::call_once(opened, [this] { open.set_value(); });
        }
        // Runs when the last holder lets go, whichever thread that is, and so signals that nothing
        // uses the state any more.
        ~State() { gone.set_value(); }
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    // The futures are taken while the state is certain to exist and are kept here, so they can
    // still be waited on after m_state is reset.
    std::future<void> m_entered = m_state->entered.get_future();
    std::future<void> m_left = m_state->left.get_future();
    std::future<void> m_gone = m_state->gone.get_future();
    std::promise<void> m_done;
    std::future<void> m_guard;
};

// A previewer the test releases: levels of an 8x8 picture known from its 4x4 half.
class GatedPreviewer {
public:
    PictureLoadQueue::Previewer previewer() {
        // Points to this object, which the tests create as a local, so previews have to be
        // released and the queue idle before the test body ends.
        return [this](const QString& path) {
            std::unique_lock lock(m_mutex);
            m_asked.append(path);
            m_cv.wait(lock, [&] { return m_released.contains(path); });
            QImage half(4, 4, QImage::Format_ARGB32);
            half.fill(Qt::green);
            // Describes an 8x8 picture of which only the 4x4 level is known, so a preview can be
            // shown before the full pixels exist.
            return ReducedLevels::FromReducedPicture(8, 8, half);
        };
    }
    void release(const QString& path) {
        std::lock_guard lock(m_mutex);
        m_released.append(path);
        m_cv.notify_all();
    }
    QStringList asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QStringList m_asked, m_released;
};

TEST_F(PictureLoadQueueTest, APreviewComesWhileThePictureDecodesAndNeverAfterIt) {
    GatedPreviewer previews;
    QSignalSpy previewed(&queue, &PictureLoadQueue::previewed);
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    const quint64 a = queue.request(QStringLiteral("/a.jpg"), previews.previewer());
    previews.release(QStringLiteral("/a.jpg"));
    ASSERT_TRUE(previewed.wait(5000));
    EXPECT_EQ(finished.size(), 0) << "the whole decode is still held";
    EXPECT_EQ(previewed[0][0].toULongLong(), a);
    EXPECT_EQ(previewed[0][1].toString(), QStringLiteral("/a.jpg"));
    gate.release(QStringLiteral("/a.jpg"));
    ASSERT_TRUE(finished.wait(5000));

    // The whole picture first: its preview, coming later, is dropped.
    queue.request(QStringLiteral("/b.jpg"), previews.previewer());
    gate.release(QStringLiteral("/b.jpg"));
    ASSERT_TRUE(finished.wait(5000));
    previews.release(QStringLiteral("/b.jpg"));
    queue.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(previewed.size(), 1);
    EXPECT_EQ(previews.asked(), (QStringList{QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")}));
}

TEST_F(PictureLoadQueueTest, APreviewIsShownOnlyForTheNewestRequestAndNeverForAKeptPicture) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg")), b = dir.filePath(QStringLiteral("b.jpg"));
    for (const QString& path : {a, b}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
    GatedPreviewer previews;
    QSignalSpy previewed(&queue, &PictureLoadQueue::previewed);
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    queue.request(a, previews.previewer());
    gate.waitUntilAsked(a);
    // Moving on while a decodes: b starts once a's decode ends, without a
    // preview while a's is still being made (one at a time).
    queue.request(b, previews.previewer());
    gate.release(a);
    // Blocking in waitUntilAsked would hang here, because b is started by an event that this
    // thread has to process. The loop gives it up to 500 rounds of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !gate.asked().contains(b); ++i) {
        QCoreApplication::processEvents(); // a's end starts b
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(gate.asked().contains(b));
    // a's preview, no longer wanted, is never shown.
    previews.release(a);
    gate.release(b);
    ASSERT_TRUE(finished.wait(5000));
    queue.waitUntilIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][1].toString(), b);
    EXPECT_EQ(previewed.size(), 0);
    // b is kept: going back to it decodes nothing and previews nothing.
    queue.request(b, previews.previewer());
    ASSERT_TRUE(finished.wait(5000));
    queue.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(previewed.size(), 0);
    // Both requests for b passed a previewer and neither used it: the first because the preview of
    // a was still being made, the second because b was kept.
    EXPECT_EQ(previews.asked(), QStringList{a});
}

TEST_F(PictureLoadQueueTest, AfterCancelTheNextPictureDoesNotWaitForAStuckLoad) {
    StuckLoader stuck;
    auto stuckQueue = std::make_unique<PictureLoadQueue>(stuck.loader());
    QSignalSpy finished(stuckQueue.get(), &PictureLoadQueue::finished);
    stuckQueue->request(QStringLiteral("/net/stuck.png"));
    ASSERT_TRUE(stuck.waitUntilStuck());
    stuckQueue->cancel();
    const quint64 next = stuckQueue->request(QStringLiteral("/home/next.png"));
    // The limit is longer than the guard's ten seconds. A queue that waits for the stuck load is
    // thus freed by the guard and fails the next check instead of hanging the test.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(stuck.stillStuck());
    EXPECT_EQ(finished[0][0].toULongLong(), next);
    EXPECT_EQ(finished[0][3].toString(), QString());
    // Destroyed first, as its loader holds a share of the state that releaseAndWaitUntilGone waits
    // to see released.
    stuckQueue.reset();
    EXPECT_TRUE(stuck.releaseAndWaitUntilGone());
}

TEST_F(PictureLoadQueueTest, TheQueueDoesNotWaitLongForAStuckLoad) {
    for (const bool cancelFirst : {true, false}) {
        SCOPED_TRACE(cancelFirst ? "cancelled, as at close" : "not cancelled");
        StuckLoader stuck;
        auto stuckQueue = std::make_unique<PictureLoadQueue>(stuck.loader());
        stuckQueue->request(QStringLiteral("/net/stuck.png"));
        ASSERT_TRUE(stuck.waitUntilStuck());
        if (cancelFirst)
            stuckQueue->cancel();
        stuckQueue.reset();
        // Had the destructor waited for the load, the guard would have opened the gate and the
        // load would have left by now.
        EXPECT_TRUE(stuck.stillStuck());
        // The load ends after the queue; it must not report to it.
        EXPECT_TRUE(stuck.releaseAndWaitUntilGone());
        // Delivers whatever the late end of the load may have posted, so that a report to the
        // destroyed queue would surface inside this test.
        QCoreApplication::processEvents();
    }
}


// A decode that reports row after row for up to ten seconds unless its
// progress handler stops it; it records how it ended.
class EndlessLoader {
public:
    PictureLoadQueue::Loader loader() {
        return [state = m_state](const QString&, const PictureLoadQueue::Progress& progress) -> QImage {
            // A destructor records the end, so it is noted whether the function returns or is left
            // by an exception.
            struct Ends {
                State& state;
                ~Ends() { state.ended = true; }
            } ends{*state};
            state->started = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < until) {
                try {
                    progress(1, 50, {});
                } catch (...) {
                    state->stopped = true;
                    // Passed on unchanged, so that the queue gets back the exception its own
                    // handler threw.
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return QImage(1, 1, QImage::Format_ARGB32);
        };
    }
    bool waitUntilStarted() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls with a ten-second limit, so a load that never starts fails the caller's assertion
        // and does not block it.
        while (!m_state->started && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_state->started;
    }
    bool ended() const { return m_state->ended; }
    bool stopped() const { return m_state->stopped; }

private:
    struct State {
        // Written on the load's thread and read by the test without a lock.
        std::atomic<bool> started{false}, stopped{false}, ended{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A load still decoding when the program ends would go on using what the end
// takes away, so the queue stops its loads and lets them finish first.
TEST_F(PictureLoadQueueTest, TheQueueStopsItsRunningLoadsBeforeItEnds) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "a decode ahead" : "the picture asked for");
        EndlessLoader endless;
        auto endingQueue = std::make_unique<PictureLoadQueue>(endless.loader());
        if (ahead) {
            // Decoding ahead is refused without memory for it, so the cap is set explicitly.
            endingQueue->setMemoryCap(PictureCache::DefaultCapBytes);
            endingQueue->prefetch({QStringLiteral("/home/next.jpg")});
        } else {
            endingQueue->request(QStringLiteral("/home/shown.jpg"));
        }
        ASSERT_TRUE(endless.waitUntilStarted());
        // Here the load does respond to its progress handler, unlike a stuck one, so the
        // destructor must stop it and return only after it has ended. Both flags are read
        // immediately afterwards, with no further waiting.
        endingQueue.reset();
        EXPECT_TRUE(endless.ended());
        EXPECT_TRUE(endless.stopped()) << "ended by its own time limit, not by the queue";
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace vistrel
