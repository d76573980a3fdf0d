#pragma once

// Shared by the folder tree tests: a Qt event loop for the whole run, a
// scripted lister, and waits that end on signals.

#include "browser/core/folder_lister.h"
#include "browser/core/folder_tree_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QWaitCondition>
#include <gtest/gtest.h>

#include <memory>

namespace vistrel::testing {

inline constexpr int WaitMs = 10000;

// Waits on the spy until done() holds; false when a whole WaitMs passes with
// no signal and done() still fails.
template <class Done> bool waitUntil(QSignalSpy& spy, Done done) {
    while (!done())
        if (!spy.wait(WaitMs))
            return done();
    return true;
}

inline bool fetchAndWait(FolderTreeModel& model, const QModelIndex& index) {
    const QPersistentModelIndex target(index);
    QSignalSpy listed(&model, &FolderTreeModel::folderListed);
    model.fetchMore(index);
    return waitUntil(listed, [&] { return model.isListed(target); });
}

inline QStringList childNames(const FolderTreeModel& model, const QModelIndex& parent) {
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r)
        names << model.index(r, 0, parent).data().toString();
    return names;
}

inline bool makeDirs(const QString& base, const QStringList& relative) {
    for (const QString& r : relative)
        if (!QDir(base).mkpath(r))
            return false;
    return true;
}

// Listings from a table; a folder may fail, or hold its worker until opened.
// A listing is the table as it was when the worker asked.
class ScriptedLister final : public FolderLister {
public:
    void set(const QString& path, const QStringList& names) {
        QMutexLocker lock(&mutex_);
        table_.insert(path, names);
        failing_.remove(path);
    }
    void fail(const QString& path) {
        QMutexLocker lock(&mutex_);
        failing_.insert(path);
    }
    void close(const QString& path) {
        QMutexLocker lock(&mutex_);
        closed_.insert(path);
    }
    void open(const QString& path) {
        QMutexLocker lock(&mutex_);
        closed_.remove(path);
        changed_.wakeAll();
    }
    // Blocks the calling test until a worker is held at path.
    bool waitHeld(const QString& path) {
        QMutexLocker lock(&mutex_);
        while (!held_.contains(path))
            if (!changed_.wait(&mutex_, WaitMs))
                return false;
        return true;
    }
    bool listedOnThread(const QThread* thread) const {
        QMutexLocker lock(&mutex_);
        return threads_.contains(thread);
    }

    std::optional<QStringList> listSubfolders(const QString& path) const override {
        QMutexLocker lock(&mutex_);
        threads_.insert(QThread::currentThread());
        std::optional<QStringList> snapshot;
        if (!failing_.contains(path))
            snapshot = table_.value(path);
        held_.insert(path);
        changed_.wakeAll();
        while (closed_.contains(path))
            changed_.wait(&mutex_);
        held_.remove(path);
        return snapshot;
    }

private:
    mutable QMutex mutex_;
    mutable QWaitCondition changed_;
    QHash<QString, QStringList> table_;
    QSet<QString> failing_;
    QSet<QString> closed_;
    mutable QSet<QString> held_;
    mutable QSet<const QThread*> threads_;
};

} // namespace vistrel::testing
