#pragma once

#include "browser/core/folder_lister.h"
#include "browser/core/folder_name_order.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <memory>

class QThreadPool;

namespace vistrel {

class FolderWatcher;
class FolderWatchSet;

enum class FolderTreeRootKind {
    Custom,  // one folder as the one top node
    Desktop, // the home folder, then "/" as "Computer"
    Drives,  // "/" alone as "Computer"
};

// The folder tree's model: one column of folders, loaded lazily.
//
// Loading. A node's sub-folders are read when the view fetches it, on a worker
// thread, and come back through a queued call; until its first listing a node
// claims children (the expand arrow), afterwards only if it has sub-folders.
// folderListed() follows every listing applied.
//
// Changes. Every fetched folder is watched. Changes are gathered per folder
// for ChangeDelayMs, then the folder is read again and its rows are compared
// in place: rows come and go one run at a time and every node that stays keeps
// its children, so expansion and selection survive. refresh() does the same
// for every fetched folder.
//
// Browsing to a path. ensurePathLoaded(path) walks down from the top node that
// owns the path (in desktop mode: the home node for a path below the home
// folder, "Computer" for any other), fetching each level that is missing on
// the worker, and ends with pathReady(path, index) once the node exists, or
// pathUnavailable(path) when a level has no such folder (after one fresh
// listing), the path is outside the root, or the root changed meanwhile. A
// newer call replaces a pending one, which then reports nothing. Both signals
// always come from the event loop, never from inside the call. The view then
// collapses all, scrolls to the index (which expands only its ancestors, all
// loaded by then), and selects and focuses it; the node itself stays
// unexpanded.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1, // QString: the node's full path
        IsComputerRole,              // bool
    };
    static constexpr int ChangeDelayMs = 100;

    explicit FolderTreeModel(QObject* parent = nullptr);
    // The lister reads folders on worker threads; tests inject fakes.
    explicit FolderTreeModel(std::shared_ptr<const FolderLister> lister, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // Roots; each resets the model. A new model starts at the desktop.
    // setCustomRoot refuses (false, model untouched) a path that is not an
    // existing directory.
    bool setCustomRoot(const QString& path);
    void setDesktopRoot();
    void setDrivesRoot();
    FolderTreeRootKind rootKind() const { return kind_; }
    // The custom root's full path; empty for the desktop and drives roots.
    QString customRootPath() const;
    static QString computerName();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // EditRole renames the folder on disk within its parent. Refused (false):
    // top nodes, an empty name, "." or "..", a name holding "/", a name that
    // exists already, and a failed rename. The node keeps its subtree and
    // moves to its sorted place.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The folder a node shows ("/" for Computer); empty for an invalid index.
    QString pathOf(const QModelIndex& index) const;
    // Every node but Computer, which stands for the machine rather than a
    // folder: the tree's selected path is pathOf() of a file-system folder
    // and empty otherwise.
    bool isFileSystemFolder(const QModelIndex& index) const;
    // Computer cannot be renamed, deleted or added to.
    bool isComputer(const QModelIndex& index) const;
    // A listing has been applied to the node.
    bool isListed(const QModelIndex& index) const;
    // The node of a full path, if every level down to it is in the model.
    QModelIndex indexOfPath(const QString& path) const;
    QModelIndex childNamed(const QModelIndex& parent, const QString& name) const;

    void ensurePathLoaded(const QString& path);

    void refresh();
    // While off, changes on disk wait; turning it on again applies them.
    void setWatching(bool on);
    bool isWatching() const { return watching_; }

    // Makes "New folder", else "New folder (2)", "New folder (3)", ... under
    // parentPath without replacing anything, and adds its node at once to
    // every fetched node of that folder. Returns the new path; empty when no
    // folder could be made.
    QString createFolder(const QString& parentPath);
    // The same under a node, whose new child is added even when the node has
    // not been fetched yet; returns the new child (invalid on failure).
    QModelIndex createFolderIn(const QModelIndex& parent);

signals:
    void folderListed(const QModelIndex& index);
    void pathReady(const QString& path, const QModelIndex& index);
    void pathUnavailable(const QString& path);
    // A rename was refused; the reason is for the user.
    void renameRefused(const QString& reason);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Node;
    struct Channel;
    struct Reveal {
        QString path;
        bool active = false;
        quint64 ticket = 0;
        quint64 relistedNode = 0; // the level already listed again for this path
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    Node* addNode(Node* parent, qsizetype row, const QString& name, const QString& path);
    void renumber(Node* parent, qsizetype from);
    void forget(Node* node);
    void resetTo(FolderTreeRootKind kind, const QString& customPath);

    void watch(Node* node);
    void requestListing(Node* node);
    void applyListing(quint64 id, const QString& path, std::optional<QStringList> names);
    void mergeChildren(Node* node, const QStringList& sortedNames);
    Node* insertChildSorted(Node* parent, const QString& name);
    void noteLocalEdit(Node* parent, const QString& name, bool present);
    void renameNode(Node* node, const QString& newName);
    void retargetPaths(Node* node, const QString& path);

    void onFolderChanged(const QString& path);
    void scheduleRelist(const QString& path);
    void relistPath(const QString& path);

    Node* topNodeFor(const QString& cleanPath, QStringList* rest) const;
    Node* childByName(const Node* parent, const QString& name) const;
    void advanceReveal();
    void finishReveal(const Node* node);

    std::shared_ptr<const FolderLister> lister_;
    std::shared_ptr<Channel> channel_;
    FolderWatcher* watcher_ = nullptr;
    std::shared_ptr<FolderWatchSet> watches_;
    QThreadPool* pool_ = nullptr;
    FolderNameOrder order_;

    std::unique_ptr<Node> root_; // invisible; its children are the top nodes
    FolderTreeRootKind kind_ = FolderTreeRootKind::Desktop;
    QString customPath_;
    quint64 nextId_ = 1;
    QHash<quint64, Node*> nodesById_;
    QMultiHash<QString, Node*> watchedNodes_; // fetched nodes by path

    bool watching_ = true;
    QSet<QString> heldChanges_;
    QHash<QString, int> changeTimers_;
    QHash<int, QString> timerPaths_;

    Reveal reveal_;
};

} // namespace vistrel
