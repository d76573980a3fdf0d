#include "browser/core/running_listings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vistrel {

namespace {

// Made at the first listing, so it goes before the Qt data the threads use.
class RunningListings {
public:
    void started() {
        const std::lock_guard lock(m_mutex);
        ++m_count;
    }
    void ended() {
        const std::lock_guard lock(m_mutex);
        --m_count;
        m_ended.notify_all();
    }
    // A dead mount is not waited for long.
    ~RunningListings() {
        std::unique_lock lock(m_mutex);
        m_ended.wait_for(lock, std::chrono::seconds(2), [this] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_count = 0;
};

RunningListings& listings() {
    static RunningListings running;
    return running;
}

} // namespace

void listingStarted() { listings().started(); }

void listingEnded() { listings().ended(); }

} // namespace vistrel
