/*
 * Shows the folder tree, keeps at most one folder selected and lets files be dropped on folders.
 * Browsing to a path takes two steps: browseTo notes the path in m_browsing and asks the model to
 * load it, and the model's pathReady or pathUnavailable later ends the request with browsedTo or
 * browseFailed. Drags are described to the m_drop handlers, which decide and do the work. The node
 * under a drag is kept in m_dropTarget, which the delegate reads while painting.
 */
#include "browser/ui/folder_tree_view.h"

#include "browser/core/folder_tree_model.h"

#include <QDragMoveEvent>
#include <QFileIconProvider>
#include <QStyledItemDelegate>

namespace vistrel {

namespace {

// Folder pictures come from the desktop's icon theme; the model stays free of
// widgets.
class FolderIconDelegate : public QStyledItemDelegate {
public:
    explicit FolderIconDelegate(FolderTreeView* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Made on the first paint and then shared, rather than built anew for each row.
        static const QFileIconProvider icons;
        const bool computer = index.data(FolderTreeModel::IsComputerRole).toBool();
        option->icon = icons.icon(computer ? QFileIconProvider::Computer : QFileIconProvider::Folder);
        // Needed for the style to draw an icon set here rather than supplied by the model.
        option->features |= QStyleOptionViewItem::HasDecoration;
        // Paints the node under a drag as if the mouse hovered over it. Without a drag the target
        // is invalid and equals no painted index.
        if (index == m_tree->dropTarget())
            option->state |= QStyle::State_MouseOver;
    }

private:
    FolderTreeView* m_tree;
};

} // namespace

FolderTreeView::FolderTreeView(QWidget* parent) : FolderTreeView(new FolderTreeModel, parent) {}

// Takes over the model by becoming its parent, so it must be a heap object that nobody else
// deletes.
FolderTreeView::FolderTreeView(FolderTreeModel* model, QWidget* parent) : QTreeView(parent), m_model(model) {
    m_model->setParent(this);
    setUp();
}

void FolderTreeView::setUp() {
    setObjectName(QStringLiteral("vet"));
    setAccessibleName(QStringLiteral("Folders"));
    setModel(m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new FolderIconDelegate(this));
    setDragEnabled(false);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    // In milliseconds: how long a drag must rest on a closed node before the base class opens it.
    setAutoExpandDelay(800);
    setMinimumSize(20, 20);

    connect(m_model, &FolderTreeModel::pathReady, this,
            [this](const QString& path, const QModelIndex& index) {
                // If browseTo was called for A and then for B, the answer for A no longer matches
                // and is ignored.
                if (path != m_browsing)
                    return;
                // Cleared before the signals below, so a slot that calls browseTo again doesn't
                // have its new request wiped out.
                m_browsing.clear();
                // Showing the node opens its parents only; the node stays closed.
                scrollTo(index, QAbstractItemView::EnsureVisible);
                selectOnly(index);
                setFocus(Qt::OtherFocusReason);
                emit browsedTo(path);
            });
    // A folder found to have no sub-folders loses its open arrow.
    connect(m_model, &FolderTreeModel::folderListed, this, [this](const QModelIndex& index) {
        if (index.isValid() && isExpanded(index) && m_model->rowCount(index) == 0)
            collapse(index);
    });
    connect(m_model, &FolderTreeModel::pathUnavailable, this, [this](const QString& path) {
        if (path != m_browsing)
            return;
        m_browsing.clear();
        emit browseFailed(path);
    });
}

bool FolderTreeView::setCustomRoot(const QString& path) {
    return m_model->setCustomRoot(path);
}
void FolderTreeView::setDesktopRoot() {
    m_model->setDesktopRoot();
}
void FolderTreeView::setDrivesRoot() {
    m_model->setDrivesRoot();
}
QString FolderTreeView::customRootPath() const {
    return m_model->customRootPath();
}

// Empty when nothing is selected, and also when the selected node is no file system folder.
QString FolderTreeView::selectedPath() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty() || !m_model->isFileSystemFolder(rows.first()))
        return {};
    return m_model->pathOf(rows.first());
}

bool FolderTreeView::hasSelection() const {
    return selectionModel()->hasSelection();
}

QModelIndex FolderTreeView::firstNode() const {
    return m_model->index(0, 0);
}

// Everything is collapsed first, so that afterwards only the parents of the new path are open.
// m_browsing is set before the model is asked, so an answer sent from within that call would still
// match.
void FolderTreeView::browseTo(const QString& path) {
    collapseAll();
    m_browsing = path;
    m_model->ensurePathLoaded(path);
}

void FolderTreeView::selectOnly(const QModelIndex& index) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FolderTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    emit focusChanged(current);
}

void FolderTreeView::setDropTarget(const QModelIndex& index) {
    // Moves within one node would otherwise repaint the tree each time.
    if (index == m_dropTarget)
        return;
    m_dropTarget = index;
    viewport()->update();
}

void FolderTreeView::offerDrag(QDropEvent* event) {
    const QModelIndex node = indexAt(event->position().toPoint());
    // Over empty space, or a node that is no file system folder, the handler is still asked, but
    // with an empty folder.
    const QString folder = m_model->isFileSystemFolder(node) ? m_model->pathOf(node) : QString();
    setDropTarget(node);
    AnswerDrop(event,
               m_drop.dragOver ? m_drop.dragOver(OfferOf(event, folder, node.isValid())) : Qt::IgnoreAction);
}

// Entering is always taken, so the moves that follow are heard; each move
// says whether a drop may happen there.
void FolderTreeView::dragEnterEvent(QDragEnterEvent* event) {
    setState(DraggingState);
    offerDrag(event);
    event->accept();
}

void FolderTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // Scrolling near the edges and opening a folder held over come from the base.
    QTreeView::dragMoveEvent(event);
    // After the base class, whose own answer on the event this one replaces.
    offerDrag(event);
}

void FolderTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    setDropTarget(QModelIndex());
    if (m_drop.dragLeft)
        m_drop.dragLeft();
}

// The model never takes the drop: the window's handler does the work.
void FolderTreeView::dropEvent(QDropEvent* event) {
    // The base dropEvent is not called, so its scrolling and dragging state are ended here.
    stopAutoScroll();
    setState(NoState);
    const QModelIndex node = indexAt(event->position().toPoint());
    const QString folder = m_model->isFileSystemFolder(node) ? m_model->pathOf(node) : QString();
    const DropOffer offer = OfferOf(event, folder, node.isValid());
    // The handler is asked once more with the offer as it stands at the drop, and the event's
    // resulting action is what `dropped` receives.
    const Qt::DropAction action = m_drop.dragOver ? m_drop.dragOver(offer) : Qt::IgnoreAction;
    AnswerDrop(event, action);
    // The mark is taken off before the handler starts, so it doesn't stay on the node while the
    // files are dealt with.
    setDropTarget(QModelIndex());
    // One of the two handlers closes the drag, if set: a drop that is refused, or has no handler,
    // ends like a drag that left.
    if (event->isAccepted() && m_drop.dropped)
        m_drop.dropped(offer, event->dropAction());
    else if (m_drop.dragLeft)
        m_drop.dragLeft();
}

} // namespace vistrel
