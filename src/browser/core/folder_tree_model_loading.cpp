// FolderTreeModel: listings on workers, merging them in place, change
// watching, new folders, renames and browsing to a path.
#include "browser/core/folder_tree_model.h"

#include "browser/core/folder_tree_model_p.h"
#include "browser/core/folder_watcher.h"
#include "browser/core/running_listings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/stat.h>

namespace vistrel {

using folder_tree::childPath;

namespace {

const QString NewFolderName = QStringLiteral("New folder");
constexpr int MaxNewFolderNumber = 100000;

} // namespace

// The flag, the counted interest in watches_ and the entry in watchedNodes_ are set together, and
// retargetPaths relies on their agreement. Nothing is installed here: the worker started by
// requestListing does that for retained paths. So call this before requestListing, as
// advanceReveal does, or the worker may find no entry and read the folder unwatched.
void FolderTreeModel::watch(Node* node) {
    if (node->watched)
        return;
    node->watched = true;
    watches_->retain(node->path);
    watchedNodes_.insert(node->path, node);
}

// One listing per node at a time; a request meanwhile is kept for afterwards.
void FolderTreeModel::requestListing(Node* node) {
    if (node->listing) {
        node->relistPending = true;
        return;
    }
    node->listing = true;
    // The read about to start is later than each request made so far, so it answers them all.
    node->relistPending = false;
    listingStarted();
    // The worker gets the path and the id but not the node, which may be gone before the listing
    // is back. applyListing looks the id up again on the model's thread.
    pool_->start([channel = channel_, lister = lister_, watches = watches_, path = node->path, id = node->id,
                  names = NameCollator()]() mutable {
        // Counted out last, once the collator below is gone too.
        const ListingEndsHere ended;
        const FolderNameOrder order(std::move(names));
        // Watch first: a change after this point is reported even if the
        // listing below already missed it.
        watches->install(path);
        std::optional<QStringList> listed = lister->listSubfolders(path);
        if (listed)
            order.sort(*listed);
        // Held over both the test and the posting, so the model cannot unhook itself in between.
        // Once queued, the call is dropped by Qt if the model is destroyed first.
        QMutexLocker lock(&channel->mutex);
        if (FolderTreeModel* model = channel->model)
            QMetaObject::invokeMethod(
                model,
                [model, id, path, listed = std::move(listed)]() mutable {
                    model->applyListing(id, path, std::move(listed));
                },
                Qt::QueuedConnection);
    });
}

void FolderTreeModel::applyListing(quint64 id, const QString& path, std::optional<QStringList> names) {
    Node* node = nodesById_.value(id);
    if (!node)
        return;
    // Cleared before anything else, since requestListing would otherwise just mark the node as
    // pending and start no read.
    node->listing = false;
    if (node->path != path) {
        // Renamed while it was read.
        requestListing(node);
        return;
    }
    // An unreadable folder simply has no sub-folders.
    QStringList sorted = names.value_or(QStringList());
    // Replays what was done here while the worker read. If it saw [a, c] and a was renamed to b
    // meanwhile, the edits (a, false) and (b, true) give [c, b], sorted to [b, c]. Without this
    // the merge would bring back a and drop b.
    if (!node->localEdits.isEmpty()) {
        for (const auto& [name, present] : std::as_const(node->localEdits)) {
            const bool listedHere = sorted.contains(name);
            if (present && !listedHere)
                sorted.append(name);
            else if (!present && listedHere)
                sorted.removeAll(name);
        }
        // Added names were put at the end, and mergeChildren needs the list in order.
        std::sort(sorted.begin(), sorted.end(), order_);
        node->localEdits.clear();
    }
    // Taken before listed is set: an unlisted node claims children. A first listing that finds
    // none turns this from true to false, and dataChanged then tells the views.
    const bool claimed = node->claimsChildren();
    node->listed = true;
    mergeChildren(node, sorted);
    // Row signals reach outside code, which may have reset the model.
    node = nodesById_.value(id);
    if (!node)
        return;
    if (node->relistPending)
        requestListing(node);
    const QModelIndex at = indexOf(node);
    if (claimed != node->claimsChildren())
        emit dataChanged(at, at);
    emit folderListed(at);
    // A reveal that stopped to wait for a level goes on from here.
    if (reveal_.active)
        advanceReveal();
}

// Makes the children equal to sortedNames with the fewest row changes: the
// nodes listed again stay, with their subtrees; the others leave and the new
// ones come in runs of neighbouring rows.
void FolderTreeModel::mergeChildren(Node* node, const QStringList& sortedNames) {
    // With children [a, c, d] and names [a, b, d], the first pass keeps a and d, the second
    // removes row 1 (c), and the third inserts b at row 1. Kept nodes hold their ids and their
    // places relative to each other.
    const QModelIndex parentIndex = indexOf(node);
    auto& children = node->children;

    QHash<QString, qsizetype> rank;
    rank.reserve(sortedNames.size());
    for (qsizetype i = 0; i < sortedNames.size(); ++i)
        rank.insert(sortedNames[i], i);
    // A child out of order (the locale's order changed) goes and comes again.
    std::vector<char> keep(children.size(), 0);
    // Kept children must have rising ranks. For children [b, a, c] and names [a, b, c] the ranks
    // are 1, 0, 2: b and c stay, while a is removed and made anew at row 0. Starting at -1 lets
    // rank 0 be kept.
    qsizetype last = -1;
    for (size_t j = 0; j < children.size(); ++j) {
        const auto it = rank.constFind(children[j]->name);
        if (it != rank.constEnd() && *it > last) {
            keep[j] = 1;
            last = *it;
        }
    }
    // Runs are removed from the back, so the indices in keep still fit the children in front of
    // them.
    for (auto end = static_cast<qsizetype>(children.size()); end > 0;) {
        if (keep[static_cast<size_t>(end - 1)]) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !keep[static_cast<size_t>(begin - 1)])
            --begin;
        beginRemoveRows(parentIndex, static_cast<int>(begin), static_cast<int>(end - 1));
        // Must come before the erase, which destroys the nodes and their subtrees.
        for (qsizetype k = begin; k < end; ++k)
            forget(children[static_cast<size_t>(k)].get());
        children.erase(children.begin() + begin, children.begin() + end);
        // Rows are put right before endRemoveRows, because its signal lets views ask for indexes
        // at once.
        renumber(node, begin);
        endRemoveRows();
        end = begin;
    }

    // False past the last child, so names left over at the end form one run.
    const auto at = [&](qsizetype j, const QString& name) {
        return static_cast<size_t>(j) < children.size() && children[static_cast<size_t>(j)]->name == name;
    };
    qsizetype j = 0;
    for (qsizetype i = 0; i < sortedNames.size();) {
        if (at(j, sortedNames[i])) {
            ++i;
            ++j;
            continue;
        }
        // The kept children appear in sortedNames in the same order, so the run of new names ends
        // where the child at j is named, or at the end of the list.
        qsizetype runEnd = i + 1;
        while (runEnd < sortedNames.size() && !at(j, sortedNames[runEnd]))
            ++runEnd;
        const qsizetype count = runEnd - i;
        beginInsertRows(parentIndex, static_cast<int>(j), static_cast<int>(j + count - 1));
        std::vector<std::unique_ptr<Node>> run;
        run.reserve(static_cast<size_t>(count));
        for (qsizetype k = i; k < runEnd; ++k) {
            auto child = std::make_unique<Node>();
            child->name = sortedNames[k];
            child->path = childPath(node->path, child->name);
            child->parent = node;
            child->id = nextId_++;
            nodesById_.insert(child->id, child.get());
            run.push_back(std::move(child));
        }
        children.insert(children.begin() + j, std::make_move_iterator(run.begin()),
                        std::make_move_iterator(run.end()));
        renumber(node, j);
        endInsertRows();
        // Steps over the new nodes to the kept child that ended the run.
        j += count;
        i = runEnd;
    }
}

// Returns the existing child when the name is already there, so createFolder and createFolderIn
// can both ask for the same folder and get one row. The children must be in order_ order for the
// binary search to hold.
FolderTreeModel::Node* FolderTreeModel::insertChildSorted(Node* parent, const QString& name) {
    if (Node* existing = childByName(parent, name))
        return existing;
    auto& children = parent->children;
    const auto pos = std::lower_bound(children.begin(), children.end(), name,
                                      [this](const auto& child, const QString& n) {
                                          return order_.less(child->name, n);
                                      });
    // Kept as a number, since adding the node may invalidate pos.
    const qsizetype row = pos - children.begin();
    beginInsertRows(indexOf(parent), static_cast<int>(row), static_cast<int>(row));
    Node* node = addNode(parent, row, name, childPath(parent->path, name));
    renumber(parent, row);
    endInsertRows();
    return node;
}

// With no listing on a worker there is no outdated result to correct, so nothing is noted.
// Otherwise applyListing replays the edit on that result, and the pending flag has the folder read
// once more afterwards.
void FolderTreeModel::noteLocalEdit(Node* parent, const QString& name, bool present) {
    if (!parent->listing)
        return;
    parent->localEdits.append({name, present});
    parent->relistPending = true;
}

// Changes the tree, not the disk. The node must have a parent.
void FolderTreeModel::renameNode(Node* node, const QString& newName) {
    Node* parent = node->parent;
    const QString oldName = node->name;
    const qsizetype from = node->row;
    // Counts the siblings that sort before the new name, leaving the node itself out, which gives
    // its row after the move.
    qsizetype to = 0;
    for (const auto& sibling : parent->children)
        if (sibling.get() != node && order_.less(sibling->name, newName))
            ++to;
    const QModelIndex parentIndex = indexOf(parent);
    const bool moving = to != from;
    // Qt wants the target as counted before the row is taken out. Renaming a to bb in [a, b, c]
    // gives from 0 and to 1, so 2 is passed; the erase leaves [b, c] and the insert at 1 makes [b,
    // bb, c].
    if (moving)
        beginMoveRows(parentIndex, static_cast<int>(from), static_cast<int>(from), parentIndex,
                      static_cast<int>(to > from ? to + 1 : to));
    node->name = newName;
    retargetPaths(node, childPath(parent->path, newName));
    if (moving) {
        auto owned = std::move(parent->children[static_cast<size_t>(from)]);
        parent->children.erase(parent->children.begin() + from);
        parent->children.insert(parent->children.begin() + to, std::move(owned));
        // Rows before the smaller of the two positions did not shift.
        renumber(parent, std::min(from, to));
        endMoveRows();
    }
    noteLocalEdit(parent, oldName, false);
    noteLocalEdit(parent, newName, true);
    const QModelIndex at = indexOf(node);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole, PathRole});
}

// Fetched nodes below a renamed one are read again: that also watches them
// under their new paths.
void FolderTreeModel::retargetPaths(Node* node, const QString& path) {
    // Interest and hash entry are keyed by path, so they are given up under the old one before it
    // is overwritten.
    if (node->watched) {
        watches_->release(node->path);
        watchedNodes_.remove(node->path, node);
    }
    node->path = path;
    if (node->watched) {
        watches_->retain(path);
        watchedNodes_.insert(path, node);
        // If a listing of the old path is still running, this marks the node as pending;
        // applyListing then sees that the paths differ and reads again.
        requestListing(node);
    }
    for (auto& child : node->children)
        retargetPaths(child.get(), childPath(path, child->name));
}

// While watching is off, changed paths are collected in a set, once each, until setWatching(true)
// schedules them.
void FolderTreeModel::onFolderChanged(const QString& path) {
    if (!watching_) {
        heldChanges_.insert(path);
        return;
    }
    scheduleRelist(path);
}

// The first change starts the folder's delay; later ones ride along.
void FolderTreeModel::scheduleRelist(const QString& path) {
    if (changeTimers_.contains(path))
        return;
    // The delay is not restarted by further changes, so a folder that keeps changing is still read
    // again at intervals. The two hashes mirror each other: path to timer, and timer to path.
    const int timer = startTimer(ChangeDelayMs);
    changeTimers_.insert(path, timer);
    timerPaths_.insert(timer, path);
}

void FolderTreeModel::timerEvent(QTimerEvent* event) {
    const auto it = timerPaths_.find(event->timerId());
    if (it == timerPaths_.end()) {
        QAbstractItemModel::timerEvent(event);
        return;
    }
    // Copied before the erase makes the iterator invalid.
    const QString path = it.value();
    timerPaths_.erase(it);
    // Qt timers repeat until killed. With both hash entries gone, the next change can start a new
    // delay.
    killTimer(event->timerId());
    changeTimers_.remove(path);
    if (watching_)
        relistPath(path);
    else
        heldChanges_.insert(path);
}

void FolderTreeModel::relistPath(const QString& path) {
    // Several nodes may show the same path, and each needs its own listing.
    const QList<Node*> nodes = watchedNodes_.values(path);
    for (Node* node : nodes)
        requestListing(node);
}

void FolderTreeModel::refresh() {
    const QList<Node*> nodes = watchedNodes_.values();
    for (Node* node : nodes)
        requestListing(node);
}

void FolderTreeModel::setWatching(bool on) {
    watching_ = on;
    if (!on)
        return;
    const QSet<QString> held = std::exchange(heldChanges_, {});
    for (const QString& path : held)
        scheduleRelist(path);
}

// Returns the new folder's path, or an empty string on failure. If "New folder" and "New folder 2"
// exist, the third try makes "New folder 3".
QString FolderTreeModel::createFolder(const QString& parentPath) {
    const QString folder = QDir::cleanPath(parentPath);
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return QString();
    QString name;
    QString target;
    for (int n = 1;; ++n) {
        if (n > MaxNewFolderNumber)
            return QString();
        name = n == 1 ? NewFolderName : NewFolderName + QStringLiteral(" (%1)").arg(n);
        target = childPath(folder, name);
        // mkdir itself refuses an existing name, so a race cannot replace one.
        if (::mkdir(QFile::encodeName(target).constData(), 0777) == 0)
            break;
        // Another error, such as a missing permission, would not go away with another number.
        if (errno != EEXIST)
            return QString();
    }
    // Inserting rows emits signals whose receivers may remove nodes, so ids are collected and
    // looked up again each time.
    QList<quint64> ids;
    for (const Node* node : watchedNodes_.values(folder))
        ids.append(node->id);
    for (quint64 id : std::as_const(ids)) {
        if (Node* node = nodesById_.value(id)) {
            // Noted before the insert: a listing already running may predate the folder, and its
            // merge would take the new row away again.
            noteLocalEdit(node, name, true);
            insertChildSorted(node, name);
        }
    }
    return target;
}

QModelIndex FolderTreeModel::createFolderIn(const QModelIndex& parent) {
    Node* node = nodeOf(parent);
    if (!node || node->computer)
        return QModelIndex();
    const quint64 id = node->id;
    const QString path = createFolder(node->path);
    node = nodesById_.value(id);
    if (path.isEmpty() || !node)
        return QModelIndex();
    // For a watched node createFolder has added the child already and this finds it; for others
    // the row is added here.
    return indexOf(insertChildSorted(node, QFileInfo(path).fileName()));
}

// Replaces a reveal still under way. The ticket makes the queued step of an earlier call do
// nothing, and because the step is queued, neither pathReady nor pathUnavailable is emitted before
// this returns.
void FolderTreeModel::ensurePathLoaded(const QString& path) {
    reveal_.path = QDir::cleanPath(path);
    reveal_.active = true;
    reveal_.relistedNode = 0;
    const quint64 ticket = ++reveal_.ticket;
    QMetaObject::invokeMethod(
        this,
        [this, ticket] {
            if (reveal_.active && reveal_.ticket == ticket)
                advanceReveal();
        },
        Qt::QueuedConnection);
}

// Walks down from the top again each time: nodes may have come and gone
// since the last step. Returns quietly while a level is being read.
void FolderTreeModel::advanceReveal() {
    QStringList rest;
    Node* node = topNodeFor(reveal_.path, &rest);
    for (qsizetype i = 0; node && i < rest.size(); ++i) {
        if (Node* child = childByName(node, rest[i])) {
            node = child;
            continue;
        }
        if (node->listing)
            return;
        // Each unread level costs one listing: the walk stops here and applyListing calls it again
        // when the names are in.
        if (!node->listed) {
            watch(node);
            requestListing(node);
            return;
        }
        // Perhaps made after the last listing: read it once more.
        if (reveal_.relistedNode != node->id) {
            // Remembered so that a name still missing after the second read ends the walk as
            // unavailable instead of reading forever.
            reveal_.relistedNode = node->id;
            requestListing(node);
            return;
        }
        node = nullptr;
    }
    finishReveal(node);
}

void FolderTreeModel::finishReveal(const Node* node) {
    // The reveal is closed before the signal, so a receiver may start the next one.
    reveal_.active = false;
    ++reveal_.ticket;
    if (node)
        emit pathReady(reveal_.path, indexOf(node));
    else
        emit pathUnavailable(reveal_.path);
}

} // namespace vistrel
