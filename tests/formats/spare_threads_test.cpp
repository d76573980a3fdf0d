#include "formats/common/spare_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vistrel::formats {
namespace {

using namespace std::chrono_literals;

// Holds every task until `count` of them run at once.
class Gate {
public:
    explicit Gate(int count) : m_count(count) {}
    void arriveAndWait() {
        std::unique_lock lock(m_mutex);
        if (++m_arrived >= m_count)
            m_allThere.notify_all();
        m_allThere.wait(lock, [this] { return m_arrived >= m_count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_allThere;
    int m_count;
    int m_arrived = 0;
};

// The thread ids of `count` tasks that all run at the same time.
std::set<std::thread::id> RunTogether(int count) {
    Gate gate(count);
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    std::vector<SpareThread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            {
                const std::lock_guard lock(idsMutex);
                ids.insert(std::this_thread::get_id());
            }
            gate.arriveAndWait();
        });
    }
    for (SpareThread& thread : threads)
        thread.join();
    return ids;
}

bool WaitForParked(int count) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline;) {
        if (SpareThread::ParkedCount() >= count)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

int NiceOfThisThread() {
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

TEST(SpareThreadTest, JoinWaitsForTheTask) {
    std::atomic<bool> finished{false};
    SpareThread thread([&finished] {
        std::this_thread::sleep_for(20ms);
        finished = true;
    });
    EXPECT_TRUE(thread.joinable());
    thread.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(thread.joinable());
    thread.join(); // a second join does nothing
}

TEST(SpareThreadTest, CapturesAreReleasedBeforeJoinReturns) {
    auto held = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = held;
    SpareThread thread([held = std::move(held)] { EXPECT_EQ(*held, 7); });
    thread.join();
    EXPECT_TRUE(watch.expired());
}

TEST(SpareThreadTest, ThreadsThatEndedServeTheNextTasks) {
    // More tasks at once than threads parked: every thread the set has, and
    // new ones, run one. Once they park, as many tasks again start on them.
    const int count = SpareThread::ParkedCount() + 3;
    const std::set<std::thread::id> first = RunTogether(count);
    ASSERT_EQ(int(first.size()), count);
    ASSERT_TRUE(WaitForParked(count));
    const std::set<std::thread::id> second = RunTogether(count);
    for (const std::thread::id& id : second)
        EXPECT_TRUE(first.count(id)) << "a new thread was started although enough were parked";
}

TEST(SpareThreadTest, TasksMayWaitForTasksTheyStart) {
    std::atomic<int> depth{0};
    std::function<void(int)> nest = [&](int level) {
        depth = std::max(depth.load(), level);
        if (level == 5)
            return;
        SpareThread inner([&, level] { nest(level + 1); });
        inner.join();
    };
    SpareThread outer([&] { nest(1); });
    outer.join();
    EXPECT_EQ(depth, 5);
}

TEST(SpareThreadTest, ADetachedTaskRunsToItsEnd) {
    std::promise<int> result;
    std::future<int> answer = result.get_future();
    {
        SpareThread thread([&result] {
            std::this_thread::sleep_for(10ms);
            result.set_value(42);
        });
        thread.detach();
        EXPECT_FALSE(thread.joinable());
    }
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), 42);
}

TEST(SpareThreadTest, MovedHandleJoinsTheSameTask) {
    std::atomic<bool> finished{false};
    SpareThread first([&] {
        std::this_thread::sleep_for(10ms);
        finished = true;
    });
    SpareThread second = std::move(first);
    EXPECT_FALSE(first.joinable());
    second.join();
    EXPECT_TRUE(finished);
}

TEST(SpareThreadTest, ATaskKeepsTheLoweredPriorityOfItsStarter) {
    ASSERT_EQ(NiceOfThisThread(), 0);
    int fromNormal = -100;
    SpareThread normal([&] { fromNormal = NiceOfThisThread(); });
    normal.join();
    EXPECT_EQ(fromNormal, 0);

    int fromLowered = -100;
    std::thread lowered([&] {
        ASSERT_EQ(setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10), 0);
        SpareThread task([&] { fromLowered = NiceOfThisThread(); });
        task.join();
    });
    lowered.join();
    EXPECT_EQ(fromLowered, 10);

    // The parked threads were not lowered on the way.
    const int count = SpareThread::ParkedCount() + 1;
    Gate gate(count);
    std::mutex mutex;
    std::vector<int> nices;
    std::vector<SpareThread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            {
                const std::lock_guard lock(mutex);
                nices.push_back(NiceOfThisThread());
            }
            gate.arriveAndWait();
        });
    }
    for (SpareThread& thread : threads)
        thread.join();
    for (int nice : nices)
        EXPECT_EQ(nice, 0);
}

} // namespace
} // namespace vistrel::formats
