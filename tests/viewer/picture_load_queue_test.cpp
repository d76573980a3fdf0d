#include "viewer/core/picture_load_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace vistrel {
namespace {

// A loader the test releases file by file, recording what it was asked for.
class GatedLoader {
public:
    PictureLoadQueue::Loader loader() {
        return [this](const QString& path, const PictureLoadQueue::Progress& progress) {
            {
                std::unique_lock lock(m_mutex);
                m_asked.append(path);
                m_cv.wait(lock, [&] { return m_released.contains(path) || m_releaseAll; });
            }
            progress(0, 0, QStringLiteral("Loading data..."));
            progress(1, 50, {});
            progress(2, 100, {});
            if (path.endsWith(QLatin1String(".bad")))
                throw std::runtime_error("Cannot load image. Invalid or unexpected PNG image format.");
            QImage picture(int(path.size()), 1, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            return picture;
        };
    }
    void release(const QString& path) {
        std::lock_guard lock(m_mutex);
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

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QStringList m_asked, m_released;
    bool m_releaseAll = false;
};

class PictureLoadQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "picture_load_queue_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    void TearDown() override {
        gate.releaseAll();
        queue.waitUntilIdle();
    }
    GatedLoader gate;
    PictureLoadQueue queue{gate.loader()};
};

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

TEST_F(PictureLoadQueueTest, ADecoderErrorIsReportedWithItsMessage) {
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    queue.request(QStringLiteral("/x.bad"));
    gate.releaseAll();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished[0][2].value<QImage>().isNull());
    EXPECT_EQ(finished[0][3].toString(), QStringLiteral("Cannot load image. Invalid or unexpected PNG image format."));
}

TEST_F(PictureLoadQueueTest, ACancelledLoadIsNotReported) {
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    queue.request(QStringLiteral("/a.png"));
    queue.request(QStringLiteral("/b.png"));
    queue.cancel();
    gate.releaseAll();
    queue.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(gate.asked(), QStringList{QStringLiteral("/a.png")});
}

TEST_F(PictureLoadQueueTest, GoingBackToAPictureReusesItUntilTheFileChanges) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png")), b = dir.filePath(QStringLiteral("b.png"));
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    gate.releaseAll();
    QSignalSpy finished(&queue, &PictureLoadQueue::finished);
    for (const QString& path : {a, b, a}) {
        queue.request(path);
        queue.waitUntilIdle();
    }
    EXPECT_EQ(finished.size(), 3);
    EXPECT_EQ(gate.asked(), (QStringList{a, b}));
    EXPECT_FALSE(finished[2][2].value<QImage>().isNull());

    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("changed");
    f.close();
    queue.request(a);
    queue.waitUntilIdle();
    EXPECT_EQ(gate.asked(), (QStringList{a, b, a}));

    queue.setKeptPictures(0, 0);
    queue.request(b);
    queue.waitUntilIdle();
    EXPECT_EQ(gate.asked(), (QStringList{a, b, a, b}));
}

// A load stuck in a read that never returns (a dead network mount) until the
// test lets it go. Its state is shared with the loader, so the load may
// outlive the queue; a hang guard lets it go after ten seconds should the code
// under test wait for it.
class StuckLoader {
public:
    StuckLoader() {
        m_guard = std::async(std::launch::async, [state = m_state, done = m_done.get_future()] {
            if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
                state->openGate();
        });
    }
    ~StuckLoader() {
        if (m_state)
            releaseAndWaitUntilGone();
    }
    StuckLoader(const StuckLoader&) = delete;
    StuckLoader& operator=(const StuckLoader&) = delete;

    // Files named stuck.png never finish loading until released.
    PictureLoadQueue::Loader loader() const {
        return [state = m_state](const QString& path, const PictureLoadQueue::Progress&) {
            if (!path.endsWith(QLatin1String("stuck.png")))
                return QImage(1, 1, QImage::Format_ARGB32);
            state->entered.set_value();
            state->gate.wait();
            state->left.set_value();
            throw std::runtime_error("Stream read error in PNG file.");
        };
    }
    bool waitUntilStuck() const {
        return m_entered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    bool stillStuck() const {
        return m_left.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    }
    // Lets the load go, then waits until nothing holds the loader's state any
    // more: the load's thread is through with everything it touched.
    bool releaseAndWaitUntilGone() {
        m_state->openGate();
        m_done.set_value();
        m_guard = {}; // waits for the guard, and lets go of what it holds
        m_state.reset();
        return m_gone.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

private:
    struct State {
        std::promise<void> entered, left, open, gone;
        std::shared_future<void> gate = open.get_future().share();
        std::once_flag opened;
        void openGate() {
            std::call_once(opened, [this] { open.set_value(); });
        }
        ~State() { gone.set_value(); }
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::future<void> m_entered = m_state->entered.get_future();
    std::future<void> m_left = m_state->left.get_future();
    std::future<void> m_gone = m_state->gone.get_future();
    std::promise<void> m_done;
    std::future<void> m_guard;
};

TEST_F(PictureLoadQueueTest, AfterCancelTheNextPictureDoesNotWaitForAStuckLoad) {
    StuckLoader stuck;
    auto stuckQueue = std::make_unique<PictureLoadQueue>(stuck.loader());
    QSignalSpy finished(stuckQueue.get(), &PictureLoadQueue::finished);
    stuckQueue->request(QStringLiteral("/net/stuck.png"));
    ASSERT_TRUE(stuck.waitUntilStuck());
    stuckQueue->cancel();
    const quint64 next = stuckQueue->request(QStringLiteral("/home/next.png"));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(stuck.stillStuck());
    EXPECT_EQ(finished[0][0].toULongLong(), next);
    EXPECT_EQ(finished[0][3].toString(), QString());
    stuckQueue.reset();
    EXPECT_TRUE(stuck.releaseAndWaitUntilGone());
}

TEST_F(PictureLoadQueueTest, TheQueueEndsWithoutWaitingForAStuckLoad) {
    for (const bool cancelFirst : {true, false}) {
        SCOPED_TRACE(cancelFirst ? "cancelled, as at close" : "not cancelled");
        StuckLoader stuck;
        auto stuckQueue = std::make_unique<PictureLoadQueue>(stuck.loader());
        stuckQueue->request(QStringLiteral("/net/stuck.png"));
        ASSERT_TRUE(stuck.waitUntilStuck());
        if (cancelFirst)
            stuckQueue->cancel();
        stuckQueue.reset();
        EXPECT_TRUE(stuck.stillStuck());
        // The load ends after the queue; it must not report to it.
        EXPECT_TRUE(stuck.releaseAndWaitUntilGone());
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace vistrel
