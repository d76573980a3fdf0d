#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class QSocketNotifier;

namespace vistrel {

// Change watches on folders (Linux inotify), shared by the UI thread, which
// decides what is watched, and the listing workers, which install a watch just
// before they read a folder: a change that lands between the listing and the
// watch is therefore never lost, and the path lookup that installing a watch
// costs (it may hang on an unreachable mount) never runs on the UI thread.
// Only entries coming, going or being renamed count; file contents and
// attributes do not.
class FolderWatchSet {
public:
    FolderWatchSet();
    ~FolderWatchSet();
    FolderWatchSet(const FolderWatchSet&) = delete;
    FolderWatchSet& operator=(const FolderWatchSet&) = delete;

    int descriptor() const { return fd_; }

    // Counted interest in a folder; the last release removes its watch.
    void retain(const QString& path);
    void release(const QString& path);
    // Any thread. Installs the watch of a retained folder if it has none.
    void install(const QString& path);
    bool isInstalled(const QString& path) const;

    // Reads the pending events without blocking: the folders that changed.
    // An overflowed queue reports every watched folder.
    QStringList readChanges();

private:
    struct Entry {
        int refs = 0;
        int wd = -1;
        bool installing = false;
    };
    void dropPathLocked(const QString& path, int wd);

    mutable QMutex mutex_;
    QHash<QString, Entry> paths_;
    // Two paths of one folder (a link, a bind mount) share a descriptor.
    QHash<int, QSet<QString>> byDescriptor_;
    int fd_ = -1;
};

// Reports FolderWatchSet's changes on the thread that owns it.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    const std::shared_ptr<FolderWatchSet>& watches() const { return watches_; }

signals:
    void folderChanged(const QString& path);

private:
    void readEvents();

    std::shared_ptr<FolderWatchSet> watches_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vistrel
