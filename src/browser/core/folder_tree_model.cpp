/*
 * Holds the folder tree as nodes owned by their parents under an invisible root, and answers the
 * view's questions from them. A model index carries a raw node pointer, and a side table finds
 * nodes by id, so a node must be forgotten there before it is destroyed. Fetching a node starts a
 * watch and then a listing, whose result arrives later. Renames reach the disk first and the tree
 * only after they succeed. Path lookups choose a top node, then descend by name through the levels
 * already loaded.
 */
#include "browser/core/folder_tree_model.h"

#include "browser/core/folder_tree_model_p.h"
#include "browser/core/folder_watcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstdio> // renameat2
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace vistrel {

namespace {

// Never destroyed: a worker stuck on an unreachable mount must not hold up the
// program's exit.
QThreadPool* listingPool() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        // At least 8 threads, since listings mostly wait for the disk: 4 cores give 8 and 16 give
        // 16. A few listings stuck on a slow mount then leave threads for the others.
        p->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

// The file name of "/" is empty, so the root shows its path instead.
QString topName(const QString& path) {
    return path == QLatin1String("/") ? path : QFileInfo(path).fileName();
}

// Never replaces an existing name, even one that appears after the check.
bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors can mean that the kernel or file system lacks the no-replace flag, so only
    // they lead on to the plain rename. Others, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return !folder_tree::pathExists(to) && ::rename(a.constData(), b.constData()) == 0;
}

} // namespace

namespace folder_tree {

QString childPath(const QString& parent, const QString& name) {
    if (parent == QLatin1String("/"))
        return QLatin1Char('/') + name;
    return parent + QLatin1Char('/') + name;
}

// Both paths must be cleaned, without a trailing slash. The character after the base has to be a
// slash: "/a/b/c" is under "/a/b", "/a/bc" is not. A path equal to the base is accepted first, so
// at() never reads past its end.
bool isUnder(const QString& path, const QString& base) {
    if (base == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == base || (path.startsWith(base) && path.at(base.size()) == QLatin1Char('/'));
}

// lstat looks at the entry itself, so a link whose target is gone still counts as taking the name.
bool pathExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace folder_tree

using folder_tree::childPath;
using folder_tree::isUnder;
using folder_tree::pathExists;

FolderTreeModel::FolderTreeModel(QObject* parent) : FolderTreeModel(diskFolderLister(), parent) {}

FolderTreeModel::FolderTreeModel(std::shared_ptr<const FolderLister> lister, QObject* parent)
    : QAbstractItemModel(parent), lister_(std::move(lister)), channel_(std::make_shared<Channel>()),
      pool_(listingPool()), root_(std::make_unique<Node>()) {
    channel_->model = this;
    watcher_ = new FolderWatcher(this);
    watches_ = watcher_->watches();
    connect(watcher_, &FolderWatcher::folderChanged, this, &FolderTreeModel::onFolderChanged);
    // Comes last because it builds the first nodes, and resetting goes through forget(), which
    // uses the watches.
    resetTo(FolderTreeRootKind::Desktop, QString());
}

FolderTreeModel::~FolderTreeModel() {
    // The channel is shared and can outlive the model. Clearing the pointer under its mutex means
    // that whoever holds the mutex sees either a model not yet past this point or null.
    QMutexLocker lock(&channel_->mutex);
    channel_->model = nullptr;
}

QString FolderTreeModel::computerName() { return QStringLiteral("Computer"); }

bool FolderTreeModel::setCustomRoot(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    // Stored absolute and cleaned, since childPath() and isUnder() rely on paths without a
    // trailing slash.
    resetTo(FolderTreeRootKind::Custom, QDir::cleanPath(info.absoluteFilePath()));
    return true;
}

void FolderTreeModel::setDesktopRoot() { resetTo(FolderTreeRootKind::Desktop, QString()); }

void FolderTreeModel::setDrivesRoot() { resetTo(FolderTreeRootKind::Drives, QString()); }

QString FolderTreeModel::customRootPath() const {
    return kind_ == FolderTreeRootKind::Custom ? customPath_ : QString();
}

void FolderTreeModel::resetTo(FolderTreeRootKind kind, const QString& customPath) {
    beginResetModel();
    // The lookup tables hold raw pointers, so the nodes leave them before clear() destroys them.
    for (auto& top : root_->children)
        forget(top.get());
    root_->children.clear();
    kind_ = kind;
    customPath_ = customPath;
    const auto addComputer = [this](qsizetype row) {
        addNode(root_.get(), row, computerName(), QStringLiteral("/"))->computer = true;
    };
    switch (kind) {
    case FolderTreeRootKind::Custom:
        addNode(root_.get(), 0, topName(customPath), customPath);
        break;
    case FolderTreeRootKind::Desktop: {
        const QString home = QDir::cleanPath(QDir::homePath());
        addNode(root_.get(), 0, topName(home), home);
        addComputer(1);
        break;
    }
    case FolderTreeRootKind::Drives:
        addComputer(0);
        break;
    }
    renumber(root_.get(), 0);
    endResetModel();
    if (reveal_.active) {
        // A pending browse belongs to the tree just replaced. It is marked inactive before the
        // signal, so a slot that starts a new one does not have it cancelled on return.
        reveal_.active = false;
        ++reveal_.ticket;
        emit pathUnavailable(reveal_.path);
    }
}

// Only links the node in: it sends no row signals and leaves `row` unset, so callers must announce
// the change and call renumber(). Ids count up instead of being reused here, so an old id does not
// find a newer node.
FolderTreeModel::Node* FolderTreeModel::addNode(Node* parent, qsizetype row, const QString& name,
                                                const QString& path) {
    auto node = std::make_unique<Node>();
    node->name = name;
    node->path = path;
    node->parent = parent;
    node->id = nextId_++;
    Node* raw = node.get();
    nodesById_.insert(raw->id, raw);
    parent->children.insert(parent->children.begin() + row, std::move(node));
    return raw;
}

// Each node stores its row so that indexOf() needs no search. After an insertion at row 2, only
// rows from 2 on have to be renumbered.
void FolderTreeModel::renumber(Node* parent, qsizetype from) {
    for (auto k = static_cast<size_t>(from); k < parent->children.size(); ++k)
        parent->children[k]->row = static_cast<int>(k);
}

// Takes a whole branch out of the tables and gives back its watches, but destroys nothing. It
// needs `path` to be the one the node was watched under. The path and node are removed as a pair,
// because the home folder can also appear below "/" as a second node with the same path.
void FolderTreeModel::forget(Node* node) {
    nodesById_.remove(node->id);
    if (node->watched) {
        watches_->release(node->path);
        watchedNodes_.remove(node->path, node);
    }
    for (auto& child : node->children)
        forget(child.get());
}

// Null stands for an invalid index or one of another model; methods that accept the invisible root
// test for the invalid index themselves.
FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

// The invisible root becomes the invalid index, so parent() of a top node comes out right without
// a case of its own.
QModelIndex FolderTreeModel::indexOf(const Node* node) const {
    if (!node || node == root_.get())
        return QModelIndex();
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const Node* p = parent.isValid() ? nodeOf(parent) : root_.get();
    if (!p || static_cast<size_t>(row) >= p->children.size())
        return QModelIndex();
    return createIndex(row, 0, p->children[static_cast<size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const Node* p = parent.isValid() ? nodeOf(parent) : root_.get();
    return p ? static_cast<int>(p->children.size()) : 0;
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return !root_->children.empty();
    const Node* node = parent.column() == 0 ? nodeOf(parent) : nullptr;
    return node && node->claimsChildren();
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->name;
    case PathRole:
        return node->path;
    case IsComputerRole:
        return node->computer;
    default:
        return QVariant();
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Top nodes are fixed by the root kind and cannot be edited; setData() refuses them too.
    if (node->parent != root_.get())
        f |= Qt::ItemIsEditable;
    return f;
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Node* node = nodeOf(index);
    if (role != Qt::EditRole || !node || node->parent == root_.get())
        return false;
    const QString newName = value.toString();
    // An unchanged name succeeds at once; further on, the folder itself would be found under that
    // name and the edit refused.
    if (newName == node->name)
        return true;
    if (newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String("..") ||
        newName.contains(QLatin1Char('/')) || newName.contains(QChar(u'\0'))) {
        emit renameRefused(QStringLiteral("\"%1\" is not a valid folder name.").arg(newName));
        return false;
    }
    const QString newPath = childPath(node->parent->path, newName);
    if (pathExists(newPath)) {
        emit renameRefused(
            QStringLiteral("Cannot rename \"%1\": \"%2\" exists already.").arg(node->name, newName));
        return false;
    }
    if (!renameNoReplace(node->path, newPath)) {
        emit renameRefused(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3")
                               .arg(node->name, newName, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // Runs only after the disk rename has worked, so a refused edit leaves the node as it was.
    renameNode(node, newName);
    return true;
}

// An invalid index has no node and gives false: the top nodes are put in by resetTo(), not
// fetched. A listing under way also gives false, so the view does not ask twice.
bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    return node && !node->listed && !node->listing;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
    Node* node = nodeOf(parent);
    if (!node || node->listed || node->listing)
        return;
    // The watch comes before the listing; the other way round, a folder made between the read and
    // the watch would go unnoticed.
    watch(node);
    requestListing(node);
}

QString FolderTreeModel::pathOf(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node ? node->path : QString();
}

bool FolderTreeModel::isFileSystemFolder(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node && !node->computer;
}

bool FolderTreeModel::isComputer(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node && node->computer;
}

bool FolderTreeModel::isListed(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node && node->listed;
}

QModelIndex FolderTreeModel::childNamed(const QModelIndex& parent, const QString& name) const {
    const Node* p = parent.isValid() ? nodeOf(parent) : root_.get();
    return p ? indexOf(childByName(p, name)) : QModelIndex();
}

// Compares names exactly, with case, unlike the display order. Null can also mean that the parent
// has not been listed yet, so it does not prove that the folder is missing.
FolderTreeModel::Node* FolderTreeModel::childByName(const Node* parent, const QString& name) const {
    for (const auto& child : parent->children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

// Picks the top node a path belongs to and splits what is left into names for the descent. `rest`
// is written only on success.
FolderTreeModel::Node* FolderTreeModel::topNodeFor(const QString& cleanPath, QStringList* rest) const {
    if (!cleanPath.startsWith(QLatin1Char('/')) || root_->children.empty())
        return nullptr;
    Node* top = root_->children.front().get();
    // With home "/home/u", "/home/u/pics" stays with the first node and "/usr/lib" goes to
    // Computer, the last. When home is "/" itself, Computer takes every path.
    if (kind_ == FolderTreeRootKind::Desktop &&
        (top->path == QLatin1String("/") || !isUnder(cleanPath, top->path)))
        top = root_->children.back().get();
    // Matters for a custom root: with "/data" as the top, "/etc" belongs to no node.
    if (!isUnder(cleanPath, top->path))
        return nullptr;
    // Below "/data", "/data/a/b" leaves "/a/b"; the empty part before its first slash is dropped,
    // giving "a" and "b".
    const qsizetype skip = top->path == QLatin1String("/") ? 1 : top->path.size();
    *rest = cleanPath.mid(skip).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return top;
}

// Looks only at loaded nodes and starts no listing. The path of a top node leaves no names, so the
// loop does not run and that node is the answer; a level not found ends the loop with an invalid
// index.
QModelIndex FolderTreeModel::indexOfPath(const QString& path) const {
    QStringList rest;
    const Node* node = topNodeFor(QDir::cleanPath(path), &rest);
    for (qsizetype i = 0; node && i < rest.size(); ++i)
        node = childByName(node, rest[i]);
    return indexOf(node);
}

} // namespace vistrel
