#pragma once

#include <functional>
#include <memory>

namespace vistrel::formats {

// A task on a thread that is already there. Starting a new thread while the
// caller keeps its core busy can take milliseconds here (the scheduler packs
// the newcomer onto the caller's core); a parked thread woken for the task
// starts within microseconds on an idle core. Work the user waits for (a
// second band of a decode, a load, a paint's helper) starts this way.
//
// Used like std::thread: join() waits for the task, detach() lets it run on
// unobserved. Destroying or overwriting a joinable one ends the program, as
// std::thread does. Tasks must not throw.
//
// A task started from a thread of lowered priority (a decode ahead) runs on
// a new thread that inherits that priority: a parked thread runs at the
// normal priority, and a lowered one could not be raised again.
class SpareThread {
public:
    SpareThread() = default;
    explicit SpareThread(std::function<void()> task);
    ~SpareThread();
    SpareThread(SpareThread&& other) noexcept;
    SpareThread& operator=(SpareThread&& other) noexcept;
    SpareThread(const SpareThread&) = delete;
    SpareThread& operator=(const SpareThread&) = delete;

    bool joinable() const { return state_ != nullptr; }
    void join();
    void detach() { state_.reset(); }

    // Threads parked now, waiting for a task (for tests).
    static int ParkedCount();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace vistrel::formats
