#include "viewer/core/picture_load_queue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <mutex>

namespace vistrel {

// What a load thread uses. It may outlive the queue, so it owns the loader
// and reaches the queue only through here, under the lock.
struct PictureLoadQueue::Shared {
    Loader loader;
    ErrorText errorText;
    std::mutex mutex;
    PictureLoadQueue* queue = nullptr; // null once the queue is gone

    // Runs `call` on the queue's thread; dropped if the queue is gone (a
    // queue that goes after this discards the call with its posted events).
    void post(std::function<void(PictureLoadQueue&)> call) {
        const std::lock_guard lock(mutex);
        if (queue)
            QMetaObject::invokeMethod(
                queue, [target = queue, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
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
        const std::lock_guard lock(m_shared->mutex);
        m_shared->queue = nullptr;
    }
    if (m_worker && m_worker->joinable())
        m_worker->detach();
    for (auto& [number, thread] : m_abandoned) {
        if (thread.joinable())
            thread.detach();
    }
}

void PictureLoadQueue::joinWorker() {
    if (m_worker && m_worker->joinable())
        m_worker->join();
    m_worker.reset();
}

quint64 PictureLoadQueue::request(const QString& path) {
    Request next{m_next++, path};
    m_newest = next.number;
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
    if (m_worker) {
        m_abandoned.emplace(m_running, std::move(*m_worker));
        m_worker.reset();
    }
    m_running = 0;
}

void PictureLoadQueue::waitUntilIdle() {
    while (m_running || !m_abandoned.empty()) {
        joinWorker();
        for (auto& [number, thread] : m_abandoned) {
            if (thread.joinable())
                thread.join();
        }
        // The ended loads' reports are queued; deliver them (one may start the waiting request).
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void PictureLoadQueue::setKeptPictures(int count, qint64 maxBytes) {
    m_keptCount = qMax(0, count);
    m_keptMaxBytes = maxBytes;
    while (int(m_kept.size()) > m_keptCount)
        m_kept.pop_back();
}

const QImage* PictureLoadQueue::keptPicture(const QString& path) {
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->path != path)
            continue;
        const QFileInfo info(path);
        if (!info.isFile() || info.size() != it->size || info.lastModified() != it->modified) {
            m_kept.erase(it); // changed on disk: decode it again
            return nullptr;
        }
        m_kept.splice(m_kept.begin(), m_kept, it);
        return &m_kept.front().picture;
    }
    return nullptr;
}

void PictureLoadQueue::keep(const QString& path, const QImage& picture) {
    if (m_keptCount == 0 || picture.isNull() || picture.sizeInBytes() > m_keptMaxBytes)
        return;
    m_kept.remove_if([&](const Kept& k) { return k.path == path; });
    const QFileInfo info(path);
    m_kept.push_front(Kept{path, info.size(), info.lastModified(), picture});
    while (int(m_kept.size()) > m_keptCount)
        m_kept.pop_back();
}

void PictureLoadQueue::start(const Request& request) {
    joinWorker();
    m_running = request.number;
    if (const QImage* kept = keptPicture(request.path)) {
        const QImage picture = *kept;
        QMetaObject::invokeMethod(
            this, [this, number = request.number, path = request.path, picture] { loadEnded(number, path, picture, {}); },
            Qt::QueuedConnection);
        return;
    }
    m_worker =
        std::make_unique<std::thread>([shared = m_shared, number = request.number, path = request.path] {
            const Progress report = [&shared, number](int stage, int percent, const QString& text) {
                shared->post([number, stage, percent, text](PictureLoadQueue& queue) {
                    if (number == queue.m_newest)
                        emit queue.progress(number, stage, percent, text);
                });
            };
            QImage picture;
            QString error;
            try {
                picture = shared->loader(path, report);
            } catch (const std::bad_alloc&) {
                error = QStringLiteral("Out of memory.");
            } catch (const std::exception& e) {
                error = shared->errorText(e);
            }
            shared->post([number, path, picture, error](PictureLoadQueue& queue) {
                queue.loadEnded(number, path, picture, error);
            });
        });
}

void PictureLoadQueue::loadEnded(quint64 number, const QString& path, const QImage& picture, const QString& error) {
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
    if (error.isEmpty())
        keep(path, picture);
    if (m_waiting && mayStart()) {
        const Request next = *m_waiting;
        m_waiting.reset();
        start(next);
        return;
    }
    if (number == m_newest)
        emit finished(number, path, picture, error);
}

} // namespace vistrel
