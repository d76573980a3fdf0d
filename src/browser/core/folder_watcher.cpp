/*
 * Turns inotify events into the paths of changed folders. A path is first retained, then given a
 * kernel watch by install, and FolderWatcher drains the queue through readChanges whenever its
 * notifier fires, emitting folderChanged per path. Under mutex_, paths_ maps a path to its
 * descriptor and byDescriptor_ maps it back, so both must change together. If inotify cannot be
 * started, fd_ stays negative, install does nothing and no changes are reported.
 */
#include "browser/core/folder_watcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace vistrel {

namespace {

// IN_ONLYDIR makes the kernel refuse a path that is not a folder.
constexpr uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                               IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatchSet::FolderWatchSet() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatchSet::~FolderWatchSet() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FolderWatchSet::retain(const QString& path) {
    QMutexLocker lock(&mutex_);
    ++paths_[path].refs;
}

void FolderWatchSet::release(const QString& path) {
    QMutexLocker lock(&mutex_);
    auto it = paths_.find(path);
    if (it == paths_.end())
        return;
    if (--it->refs > 0)
        return;
    const int wd = it->wd;
    paths_.erase(it);
    dropPathLocked(path, wd);
}

// The caller holds mutex_. The kernel watch goes with the last path sharing the descriptor; a wd
// of -1 means none was installed.
void FolderWatchSet::dropPathLocked(const QString& path, int wd) {
    if (wd < 0)
        return;
    auto it = byDescriptor_.find(wd);
    if (it == byDescriptor_.end())
        return;
    it->remove(path);
    if (it->isEmpty()) {
        byDescriptor_.erase(it);
        ::inotify_rm_watch(fd_, wd);
    }
}

// The system call runs outside the lock so that a slow mount holds up only
// the worker that asked.
void FolderWatchSet::install(const QString& path) {
    if (fd_ < 0)
        return;
    {
        QMutexLocker lock(&mutex_);
        auto it = paths_.find(path);
        // The installing flag keeps a second worker from adding the same watch while the first is
        // still in the system call.
        if (it == paths_.end() || it->refs <= 0 || it->wd >= 0 || it->installing)
            return;
        it->installing = true;
    }
    const int wd = ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), WatchMask);
    QMutexLocker lock(&mutex_);
    auto it = paths_.find(path);
    // With the entry gone nobody would remove this watch later, so it goes now, unless another
    // path uses the same descriptor.
    if (it == paths_.end()) {
        // Released meanwhile.
        if (wd >= 0 && !byDescriptor_.contains(wd))
            ::inotify_rm_watch(fd_, wd);
        return;
    }
    it->installing = false;
    // After a failure wd stays -1, so the next listing of the folder tries again.
    if (wd >= 0) {
        it->wd = wd;
        byDescriptor_[wd].insert(path);
    }
}

bool FolderWatchSet::isInstalled(const QString& path) const {
    QMutexLocker lock(&mutex_);
    auto it = paths_.constFind(path);
    return it != paths_.constEnd() && it->wd >= 0;
}

QStringList FolderWatchSet::readChanges() {
    QSet<QString> changed;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        // The descriptor does not block: an empty queue ends the loop as an error, while an
        // interrupted read is repeated.
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        QMutexLocker lock(&mutex_);
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            // Events vary in length: len bytes of name follow the fixed part. A 16-byte header
            // with a len of 16 moves on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                for (auto it = paths_.cbegin(); it != paths_.cend(); ++it)
                    changed.insert(it.key());
                continue;
            }
            // Events of a watch already removed may still be queued, including the IN_IGNORED that
            // removal itself causes.
            auto found = byDescriptor_.find(event.wd);
            if (found == byDescriptor_.end())
                continue;
            for (const QString& path : std::as_const(*found))
                changed.insert(path);
            if (event.mask & IN_IGNORED) {
                // The folder went away or was unmounted; a later listing may
                // watch it again.
                for (const QString& path : std::as_const(*found)) {
                    auto entry = paths_.find(path);
                    if (entry != paths_.end())
                        entry->wd = -1;
                }
                // Erased last, as the loop above still reads the set.
                byDescriptor_.erase(found);
            }
        }
    }
    return QStringList(changed.cbegin(), changed.cend());
}

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent), watches_(std::make_shared<FolderWatchSet>()) {
    if (watches_->descriptor() >= 0) {
        notifier_ = new QSocketNotifier(watches_->descriptor(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    }
}

// The notifier goes before the descriptor it listens to can close.
FolderWatcher::~FolderWatcher() { delete notifier_; }

void FolderWatcher::readEvents() {
    // The lock is free again once this returns, so receivers may call retain or release. A folder
    // with many events in one drain is reported once.
    const QStringList changed = watches_->readChanges();
    for (const QString& path : changed)
        emit folderChanged(path);
}

} // namespace vistrel
