#include "formats/common/spare_threads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vistrel::formats {

struct SpareThread::State {
    std::function<void()> task;
    std::mutex mutex;
    std::condition_variable endedSignal;
    bool ended = false;

    void run() {
        {
            // What the task holds goes with it, before a join returns.
            std::function<void()> work = std::move(task);
            work();
        }
        const std::lock_guard lock(mutex);
        ended = true;
        endedSignal.notify_all();
    }
};

namespace {

// Parked threads beyond this many leave after a while without work.
constexpr int KeptThreads = 4;
constexpr auto SpareLifetime = std::chrono::seconds(20);

// Never destroyed: threads parked or still working when the process ends
// must not wait on a condition variable that exit handlers took away.
class Parking {
public:
    static Parking& instance() {
        static Parking* const parking = new Parking;
        return *parking;
    }

    void start(std::shared_ptr<SpareThread::State> state) {
        const SpareThread::State* task = state.get();
        std::unique_lock lock(mutex_);
        tasks_.push_back(std::move(state));
        // Each parked thread takes one waiting task.
        if (parked_ >= int(tasks_.size())) {
            lock.unlock();
            taskSignal_.notify_one();
            return;
        }
        ++threads_;
        lock.unlock();
        try {
            std::thread([this] { serve(); }).detach();
        } catch (...) {
            // No thread for it: a task left queued would never run and its
            // join never return. One that a finishing thread took runs.
            lock.lock();
            --threads_;
            const auto queued = std::find_if(tasks_.begin(), tasks_.end(),
                                             [task](const auto& waiting) { return waiting.get() == task; });
            if (queued == tasks_.end())
                return;
            tasks_.erase(queued);
            throw;
        }
    }

    int parkedCount() {
        const std::lock_guard lock(mutex_);
        return parked_;
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (tasks_.empty()) {
                ++parked_;
                const bool woken =
                    taskSignal_.wait_for(lock, SpareLifetime, [this] { return !tasks_.empty(); });
                --parked_;
                if (!woken && threads_ > KeptThreads) {
                    --threads_;
                    return;
                }
            }
            std::shared_ptr<SpareThread::State> state = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            state->run();
            state.reset();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable taskSignal_;
    std::deque<std::shared_ptr<SpareThread::State>> tasks_;
    int parked_ = 0;
    int threads_ = 0;
};

// Whether the calling thread runs at the normal priority or above (on Linux
// the nice value belongs to the thread).
bool CallerHasNormalPriority() {
#ifdef __linux__
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    return errno != 0 || nice <= 0;
#else
    return true;
#endif
}

} // namespace

SpareThread::SpareThread(std::function<void()> task) : state_(std::make_shared<State>()) {
    state_->task = std::move(task);
    if (CallerHasNormalPriority()) {
        Parking::instance().start(state_);
        return;
    }
    // A new thread keeps the caller's lowered priority.
    std::thread([state = state_] { state->run(); }).detach();
}

SpareThread::~SpareThread() {
    if (joinable())
        std::terminate();
}

SpareThread::SpareThread(SpareThread&& other) noexcept : state_(std::move(other.state_)) {}

SpareThread& SpareThread::operator=(SpareThread&& other) noexcept {
    if (joinable())
        std::terminate();
    state_ = std::move(other.state_);
    return *this;
}

void SpareThread::join() {
    if (!state_)
        return;
    std::unique_lock lock(state_->mutex);
    state_->endedSignal.wait(lock, [this] { return state_->ended; });
    lock.unlock();
    state_.reset();
}

int SpareThread::ParkedCount() {
    return Parking::instance().parkedCount();
}

} // namespace vistrel::formats
