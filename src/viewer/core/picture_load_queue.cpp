#include "viewer/core/picture_load_queue.h"

#include "viewer/core/bitmap32.h"
#include "viewer/core/reduced_levels.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vistrel {

namespace {

// Decoding ahead must not slow what the user waits for; on Linux the nice
// value belongs to the thread. Returns the thread's id, 0 where it has none.
long LowerThisThreadsPriority() {
#ifdef __linux__
    const long thread = long(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, id_t(thread), 19);
    return thread;
#else
    return 0;
#endif
}

// Only a privileged process, or one allowed by RLIMIT_NICE, may do this.
bool RestorePriority(long thread) {
#ifdef __linux__
    return thread != 0 && setpriority(PRIO_PROCESS, id_t(thread), 0) == 0;
#else
    Q_UNUSED(thread);
    return false;
#endif
}

// Thrown from the progress handler of a decode nobody wants any more (a
// cancelled decode ahead, or any load of a queue that is going). Only between
// rows: an end-of-stage report may come from a destructor.
struct LoadCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// The picture in the view's own form and every reduced level of it, so that
// showing a picture decoded ahead converts and halves nothing on the
// user-interface thread. Null levels when memory ran short.
std::shared_ptr<ReducedLevels> MakeLevelsAhead(QImage& picture, bool opaque) {
    try {
        const Bitmap32 bitmap(picture);
        picture = bitmap.image();
        auto levels = std::make_shared<ReducedLevels>(
            bitmap, opaque ? ReducedLevels::Opacity::KnownOpaque : ReducedLevels::Opacity::Unknown);
        levels->level(levels->levelCount() - 1);
        return levels->isComplete() ? levels : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The levels of a picture the user waits for, when its loader knew it to be
// opaque: the first paint then scans nothing. Nothing is made yet.
std::shared_ptr<ReducedLevels> LevelsOfOpaque(const QImage& picture) {
    try {
        return std::make_shared<ReducedLevels>(Bitmap32(picture), ReducedLevels::Opacity::KnownOpaque);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// What a load thread uses. It may outlive the queue, so it owns the loader
// and reaches the queue only through here, under the lock.
struct PictureLoadQueue::Shared {
    Loader loader;
    ErrorText errorText;
    std::mutex mutex;
    PictureLoadQueue* queue = nullptr; // null once the queue is gone
    // Set when the queue goes: loads stop at their next row, so that none is
    // left decoding while the program ends and takes away what it uses.
    std::atomic<bool> closing{false};
    int running = 0; // load threads inside their work
    std::condition_variable ended;

    // A load thread's first step: false when the queue is already gone, and
    // the thread must do nothing at all.
    bool enter() {
        const std::lock_guard lock(mutex);
        if (closing)
            return false;
        ++running;
        return true;
    }
    // Its last step, once everything it made is gone.
    void leave() {
        const std::lock_guard lock(mutex);
        --running;
        ended.notify_all();
    }
    // Counts a thread out at the end of the scope it was made in.
    struct Inside {
        Shared& shared;
        ~Inside() { shared.leave(); }
    };

    // Runs `call` on the queue's thread; dropped if the queue is gone (a
    // queue that goes after this discards the call with its posted events).
    void post(std::function<void(PictureLoadQueue&)> call) {
        const std::lock_guard lock(mutex);
        if (queue)
            QMetaObject::invokeMethod(
                queue, [target = queue, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
    }

    // The picture or the error message; `opaque` when the loader knew every
    // pixel to be opaque (it gave Format_RGB32: the same bytes as ARGB32,
    // whose form the picture takes here without a copy).
    void decode(const QString& path, const Progress& progress, QImage& picture, QString& error, bool& opaque) {
        opaque = false;
        try {
            picture = loader(path, progress);
            if (picture.format() == QImage::Format_RGB32) {
                opaque = true;
                picture.reinterpretAsFormat(QImage::Format_ARGB32);
            }
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Out of memory.");
        } catch (const LoadCancelled&) {
            error = QStringLiteral("Cancelled.");
        } catch (const std::exception& e) {
            error = errorText(e);
        }
    }
};

PictureLoadQueue::PictureLoadQueue(Loader loader, ErrorText errorText, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->loader = std::move(loader);
    m_shared->errorText = std::move(errorText);
    if (!m_shared->errorText)
        m_shared->errorText = [](const std::exception& error) { return QString::fromUtf8(error.what()); };
    m_shared->queue = this;
}

PictureLoadQueue::~PictureLoadQueue() {
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->queue = nullptr;
        m_shared->closing = true;
        // A load stuck in a read (a dead network mount) is not waited for long.
        m_shared->ended.wait_for(lock, std::chrono::seconds(2), [this] { return m_shared->running == 0; });
    }
    if (m_worker && m_worker->joinable())
        m_worker->detach();
    for (auto& [number, thread] : m_abandoned) {
        if (thread.joinable())
            thread.detach();
    }
    if (m_prefetch) {
        *m_prefetch->cancelled = true;
        if (m_prefetch->thread.joinable())
            m_prefetch->thread.detach();
    }
    for (auto& [token, thread] : m_abandonedPrefetches) {
        if (thread.joinable())
            thread.detach();
    }
    for (auto& [number, thread] : m_previews) {
        if (thread.joinable())
            thread.detach();
    }
}

void PictureLoadQueue::joinWorker() {
    if (m_worker && m_worker->joinable())
        m_worker->join();
    m_worker.reset();
}

std::shared_ptr<ReducedLevels> PictureLoadQueue::levelsFor(const QImage& picture) const {
    if (m_deliveredLevels && m_deliveredLevels->sourceKey() == picture.cacheKey())
        return m_deliveredLevels;
    return m_cache.levelsOf(picture.cacheKey());
}

quint64 PictureLoadQueue::request(const QString& path, Previewer previewer) {
    m_deliveredLevels.reset(); // its picture's memory may serve the next one
    Request next{m_next++, path, std::move(previewer)};
    m_newest = next.number;
    m_onShow = path;
    m_prefetchPaths.clear();
    m_soon.clear();
    m_cache.setWanted({path});
    stopUnwantedPrefetch();
    if (!mayStart()) {
        m_waiting = std::make_unique<Request>(next);
        return next.number;
    }
    start(next);
    return next.number;
}

void PictureLoadQueue::cancel() {
    m_waiting.reset();
    m_newest = 0;
    m_deliveredLevels.reset();
    if (m_worker) {
        m_abandoned.emplace(m_running, std::move(*m_worker));
        m_worker.reset();
    }
    if (m_prefetch && m_prefetch->takenOverBy == m_running)
        m_prefetch->takenOverBy = 0;
    m_running = 0;
    m_onShow.clear();
    m_prefetchPaths.clear();
    // The picture decoded soon is not a request: it stays wanted until one comes.
    m_cache.setWanted(m_soon.isEmpty() ? QStringList() : QStringList{m_soon});
    // Moving to the next file cancels and then asks for it: the decode ahead
    // of that file is taken over, not thrown away.
    QMetaObject::invokeMethod(this, &PictureLoadQueue::stopUnwantedPrefetch, Qt::QueuedConnection);
}

void PictureLoadQueue::waitUntilIdle() {
    while (m_running || !m_abandoned.empty() || m_prefetch || !m_abandonedPrefetches.empty() ||
           !m_previews.empty()) {
        joinWorker();
        for (auto& [number, thread] : m_abandoned) {
            if (thread.joinable())
                thread.join();
        }
        if (m_prefetch && m_prefetch->thread.joinable())
            m_prefetch->thread.join();
        for (auto& [token, thread] : m_abandonedPrefetches) {
            if (thread.joinable())
                thread.join();
        }
        for (auto& [number, thread] : m_previews) {
            if (thread.joinable())
                thread.join();
        }
        // The ended loads' reports are queued; deliver them (one may start the waiting request).
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void PictureLoadQueue::setMemoryCap(qint64 bytes) {
    m_cache.setCap(bytes);
    if (bytes <= 0) {
        m_prefetchPaths.clear();
        m_cache.setWanted(m_onShow.isEmpty() ? QStringList{} : QStringList{m_onShow});
        stopUnwantedPrefetch();
    }
}

void PictureLoadQueue::prefetch(const QStringList& paths) {
    if (m_cache.cap() <= 0)
        return;
    QStringList wanted = paths;
    if (!m_onShow.isEmpty())
        wanted.prepend(m_onShow);
    m_cache.setWanted(wanted);
    m_prefetchPaths = paths;
    stopUnwantedPrefetch();
    startNextPrefetch();
}

void PictureLoadQueue::decodeSoon(const QString& path) {
    if (m_cache.cap() <= 0 || path.isEmpty())
        return;
    m_soon = path;
    prefetch({path});
}

QString PictureLoadQueue::prefetching() const {
    return m_prefetch && !*m_prefetch->cancelled ? m_prefetch->path : QString();
}

void PictureLoadQueue::stopUnwantedPrefetch() {
    if (!m_prefetch || m_prefetch->takenOverBy != 0 || m_cache.isWanted(m_prefetch->path))
        return;
    *m_prefetch->cancelled = true;
    m_abandonedPrefetches.emplace(m_prefetch->token, std::move(m_prefetch->thread));
    m_prefetch.reset();
}

void PictureLoadQueue::start(const Request& request) {
    joinWorker();
    m_running = request.number;
    // Taken before the read: a file changed while it is read is never kept as it is now.
    const FileIdentity identity = FileIdentity::Of(request.path);
    if (const std::optional<QImage> kept = m_cache.find(request.path, identity)) {
        QMetaObject::invokeMethod(
            this,
            [this, number = request.number, path = request.path, identity, picture = *kept] {
                loadEnded(number, path, identity, picture, {});
            },
            Qt::QueuedConnection);
        return;
    }
    if (m_prefetch && m_prefetch->path == request.path && !*m_prefetch->cancelled) {
        // At its low priority a busy machine could starve it: taken over only
        // when it can run as any other load, otherwise decoded afresh.
        if (m_prefetch->normalPriority || RestorePriority(*m_prefetch->threadId)) {
            m_prefetch->takenOverBy = request.number;
            *m_prefetch->takenOver = true;
            return;
        }
        *m_prefetch->cancelled = true;
        m_abandonedPrefetches.emplace(m_prefetch->token, std::move(m_prefetch->thread));
        m_prefetch.reset();
    }
    m_worker = std::make_unique<formats::SpareThread>(
        [shared = m_shared, number = request.number, path = request.path, identity] {
            if (!shared->enter())
                return;
            const Shared::Inside inside{*shared}; // made first: counted out last
            const Progress report = [&shared, number](int stage, int percent, const QString& text) {
                if (stage == 1 && shared->closing)
                    throw LoadCancelled();
                shared->post([number, stage, percent, text](PictureLoadQueue& queue) {
                    if (number == queue.m_newest)
                        emit queue.progress(number, stage, percent, text);
                });
            };
            QImage picture;
            QString error;
            bool opaque = false;
            shared->decode(path, report, picture, error, opaque);
            std::shared_ptr<ReducedLevels> levels = opaque ? LevelsOfOpaque(picture) : nullptr;
            shared->post([number, path, identity, picture, error, levels](PictureLoadQueue& queue) {
                queue.loadEnded(number, path, identity, picture, error, levels);
            });
        });
    startPreview(request);
}

void PictureLoadQueue::startPreview(const Request& request) {
    if (!request.previewer || !m_previews.empty())
        return;
    m_previews.emplace(
        request.number, formats::SpareThread([shared = m_shared, number = request.number, path = request.path,
                                              previewer = request.previewer] {
            if (!shared->enter())
                return;
            const Shared::Inside inside{*shared};
            std::shared_ptr<ReducedLevels> levels;
            try {
                levels = previewer(path);
            } catch (const std::exception&) {
                levels.reset(); // the whole decode reports what is wrong
            }
            shared->post([number, path, levels](PictureLoadQueue& queue) { queue.previewEnded(number, path, levels); });
        }));
}

void PictureLoadQueue::previewEnded(quint64 number, const QString& path, std::shared_ptr<ReducedLevels> levels) {
    if (const auto preview = m_previews.find(number); preview != m_previews.end()) {
        if (preview->second.joinable())
            preview->second.join();
        m_previews.erase(preview);
    }
    // Too late once the whole picture is in, and never for a request left behind.
    if (levels && number == m_running && number == m_newest)
        emit previewed(number, path, std::move(levels));
}

void PictureLoadQueue::loadEnded(quint64 number, const QString& path, const FileIdentity& identity,
                                 const QImage& picture, const QString& error,
                                 std::shared_ptr<ReducedLevels> levels) {
    if (const auto abandoned = m_abandoned.find(number); abandoned != m_abandoned.end()) {
        if (abandoned->second.joinable())
            abandoned->second.join(); // it has reported; only its end is left
        m_abandoned.erase(abandoned);
    } else if (number == m_running) {
        joinWorker();
        m_running = 0;
    } else {
        return;
    }
    requestEnded(number, path, identity, picture, error, std::move(levels));
}

void PictureLoadQueue::requestEnded(quint64 number, const QString& path, const FileIdentity& identity,
                                    const QImage& picture, const QString& error,
                                    std::shared_ptr<ReducedLevels> levels) {
    // Levels the view has yet to make stay with the picture it keeps, so
    // going back to it makes and scans nothing again.
    if (error.isEmpty())
        m_cache.insert(path, identity, picture, levels);
    if (m_waiting && mayStart()) {
        const Request next = *m_waiting;
        m_waiting.reset();
        start(next);
        return;
    }
    if (number == m_newest) {
        m_deliveredLevels = error.isEmpty() ? std::move(levels) : nullptr;
        emit finished(number, path, picture, error);
    }
}

void PictureLoadQueue::startNextPrefetch() {
    // What the user waits for goes first; one decode ahead at a time.
    if (m_running || m_waiting || m_prefetch || !m_abandonedPrefetches.empty() || m_cache.cap() <= 0)
        return;
    while (!m_prefetchPaths.isEmpty()) {
        const QString path = m_prefetchPaths.takeFirst();
        if (path == m_onShow || m_cache.find(path, FileIdentity::Of(path)))
            continue;
        auto next = std::make_unique<Prefetch>();
        next->token = m_nextToken++;
        next->path = path;
        next->cancelled = std::make_shared<std::atomic_bool>(false);
        next->threadId = std::make_shared<std::atomic_long>(0);
        next->takenOver = std::make_shared<std::atomic_bool>(false);
        next->normalPriority = path == m_soon;
        next->thread = std::thread([shared = m_shared, token = next->token, path, cancelled = next->cancelled,
                                    threadId = next->threadId, takenOver = next->takenOver,
                                    normal = next->normalPriority] {
            if (!shared->enter())
                return;
            const Shared::Inside inside{*shared};
            if (!normal)
                *threadId = LowerThisThreadsPriority();
            const Progress stopWhenCancelled = [&cancelled, &shared](int stage, int, const QString&) {
                if (stage == 1 && (*cancelled || shared->closing))
                    throw LoadCancelled();
            };
            const FileIdentity identity = FileIdentity::Of(path);
            QImage picture;
            QString error;
            bool opaque = false;
            shared->decode(path, stopWhenCancelled, picture, error, opaque);
            std::shared_ptr<ReducedLevels> levels;
            if (error.isEmpty() && !picture.isNull() && !*cancelled && !*takenOver)
                levels = MakeLevelsAhead(picture, opaque);
            else if (error.isEmpty() && opaque && !*cancelled)
                levels = LevelsOfOpaque(picture);
            if (*cancelled) {
                picture = QImage();
                levels.reset();
            }
            shared->post([token, path, identity, picture, error, levels](PictureLoadQueue& queue) {
                queue.prefetchEnded(token, path, identity, picture, error, levels);
            });
        });
        m_prefetch = std::move(next);
        return;
    }
}

void PictureLoadQueue::prefetchEnded(quint64 token, const QString& path, const FileIdentity& identity,
                                     const QImage& picture, const QString& error,
                                     std::shared_ptr<ReducedLevels> levels) {
    if (const auto abandoned = m_abandonedPrefetches.find(token); abandoned != m_abandonedPrefetches.end()) {
        if (abandoned->second.joinable())
            abandoned->second.join();
        m_abandonedPrefetches.erase(abandoned);
    } else if (m_prefetch && m_prefetch->token == token) {
        if (m_prefetch->thread.joinable())
            m_prefetch->thread.join();
        const quint64 takenOverBy = m_prefetch->takenOverBy;
        m_prefetch.reset();
        if (takenOverBy != 0 && takenOverBy == m_running) {
            // A request waits for this decode: its outcome is the request's.
            m_running = 0;
            requestEnded(takenOverBy, path, identity, picture, error, std::move(levels));
            return;
        }
        if (error.isEmpty() && m_cache.isWanted(path) && m_cache.insert(path, identity, picture, std::move(levels)))
            emit prefetched(path);
    } else {
        return;
    }
    startNextPrefetch();
}

} // namespace vistrel
