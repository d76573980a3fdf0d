/*
 * Shows one folder's files as a sortable table and turns what the user does there into signals and
 * handler calls. Row questions go to the FileListModel made in the constructor, so the indexes
 * used here are that model's, in sorted and filtered order. Changes of rows or selection leave as
 * listChanged, a change of the focused row as focusChanged. setFolder and refresh both take the
 * root index from the model again after it has changed. Drags that come in are put to the m_drop
 * handlers through offerDrag, and the file work itself is left to those handlers.
 */
#include "browser/ui/file_list_view.h"

#include "browser/ui/file_list_model.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace vistrel {

namespace {

// Draws the name of the file on show in green when the list has no selection
// (after it was rebuilt) and selects that row again, without loading it again.
class FileOnShowDelegate : public QStyledItemDelegate {
public:
    explicit FileOnShowDelegate(FileListView* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    // Runs while the list is painting, so it only sets the colour here and leaves the selecting to
    // a zero timer, which fires once control is back in the event loop.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the name cell goes on: the other columns of the same row would each queue a further
        // timer.
        if (index.column() != 0 || m_list->selectionModel()->hasSelection())
            return;
        const QString onShow = m_list->fileOnShow();
        if (onShow.isEmpty() || m_list->pathOf(index) != onShow)
            return;
        option->palette.setColor(QPalette::Text, QColor(0, 128, 0));
        // A persistent index follows the row if a sort or insert moves it before the timer fires,
        // and turns invalid if the row goes.
        QPersistentModelIndex row(index);
        QTimer::singleShot(0, m_list, [list = m_list, row] {
            // Asked again because the user may have selected something meanwhile, and because
            // several paints can queue several timers: the first selects, the rest find a
            // selection and do nothing.
            if (row.isValid() && !list->selectionModel()->hasSelection()) {
                list->setUpdatesEnabled(false);
                // select() leaves the current index alone, so focusChanged stays silent, unlike
                // with selectOnly.
                list->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                list->setUpdatesEnabled(true);
            }
        });
    }

private:
    FileListView* m_list;
};

} // namespace

FileListView::FileListView(const MediaKindRows& table, QWidget* parent)
    : QTreeView(parent), m_model(new FileListModel(table, this)) {
    setObjectName(QStringLiteral("fvet"));
    setAccessibleName(QStringLiteral("Files"));
    // Creates the selection model, so this must come before the connection to selectionModel()
    // below.
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row instead of each, which holds as long as no row is taller than
    // the others.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    setItemDelegate(new FileOnShowDelegate(this));
    setMinimumSize(20, 20);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->resizeSection(0, 110);
    header()->resizeSection(1, 70);
    setRootIndex(m_model->setFolder(QString()));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileListView::listChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &FileListView::listChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &FileListView::listChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &FileListView::listChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &FileListView::listChanged);
}

// The selection is cleared while the old rows still exist. The closing signal covers a change
// between two empty lists, where neither rows nor selection would report anything.
void FileListView::setFolder(const QString& path) {
    selectionModel()->clear();
    setRootIndex(m_model->setFolder(path));
    emit listChanged();
}

QString FileListView::folder() const {
    return m_model->folder();
}

void FileListView::setFileKindFilter(qint32 filter) {
    m_model->setFileKindFilter(filter);
    refresh();
}

void FileListView::refresh() {
    m_model->refilter();
    setRootIndex(m_model->rootIndex());
    emit listChanged();
}

QString FileListView::pathOf(const QModelIndex& index) const {
    return m_model->pathOf(index);
}

QModelIndex FileListView::indexOfPath(const QString& path) const {
    return m_model->indexOfPath(path);
}

// selectedRows() gives no promise about order, so the lowest row number is searched for: with rows
// 7 and 2 selected the answer is the path of row 2.
QString FileListView::selectedPath() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    // The first selected row in the list's order.
    QModelIndex first = rows.first();
    for (const QModelIndex& r : rows) {
        if (r.row() < first.row())
            first = r;
    }
    return pathOf(first);
}

QStringList FileListView::selectedPaths() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& row : rows)
        paths << pathOf(row);
    return paths;
}

int FileListView::selectedCount() const {
    return int(selectionModel()->selectedRows().size());
}

QModelIndex FileListView::firstRow() const {
    return m_model->index(0, 0, rootIndex());
}

// In an empty list this asks for row -1, for which the model gives an invalid index.
QModelIndex FileListView::lastRow() const {
    const QModelIndex root = rootIndex();
    return m_model->index(m_model->rowCount(root) - 1, 0, root);
}

// After the last row the model itself answers with an invalid index: with 5 rows, row 4 asks for
// row 5. An index that isn't a top-level row of the list is turned away first.
QModelIndex FileListView::rowAfter(const QModelIndex& row) const {
    if (!row.isValid() || row.parent() != rootIndex())
        return {};
    return m_model->index(row.row() + 1, 0, rootIndex());
}

QModelIndex FileListView::rowBefore(const QModelIndex& row) const {
    if (!row.isValid() || row.parent() != rootIndex() || row.row() == 0)
        return {};
    return m_model->index(row.row() - 1, 0, rootIndex());
}

// Moves the focus as well as the selection, so focusChanged follows by way of currentChanged. If
// the row is already the current one, only the selection is changed and no focusChanged is sent.
void FileListView::selectOnly(const QModelIndex& index) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int FileListView::sortColumn() const {
    return header()->sortIndicatorSection();
}

// Keeps the direction the header shows now; only the column changes.
void FileListView::setSortColumn(int column) {
    sortByColumn(column, header()->sortIndicatorOrder());
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    emit focusChanged(current);
}

// Our own drag: the files' addresses only. The base class would remove the
// rows from the model after a move, which here would mean the files.
void FileListView::startDrag(Qt::DropActions) {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(FilesMimeData(paths));
    // Whoever takes the files does the work; the list follows the folder.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// Shared by enter, move and drop. The handler is asked even when the pointer is over a row or no
// folder is shown, but its answer is then replaced by IgnoreAction. Returns the action the event
// ended up with, or IgnoreAction if it was not accepted.
Qt::DropAction FileListView::offerDrag(QDropEvent* event) {
    // Only the list's empty space takes files: a file is no folder.
    const bool overItem = indexAt(event->position().toPoint()).isValid();
    const QString target = folder();
    const Qt::DropAction action =
        m_drop.dragOver ? m_drop.dragOver(OfferOf(event, target, overItem)) : Qt::IgnoreAction;
    AnswerDrop(event, overItem || target.isEmpty() ? Qt::IgnoreAction : action);
    return event->isAccepted() ? event->dropAction() : Qt::IgnoreAction;
}

// Accepted whatever offerDrag answered: a widget that refuses the enter gets no move events, and
// the pointer may yet reach empty space.
void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    setState(DraggingState);
    offerDrag(event);
    event->accept();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    // The base class scrolls near the edges but also sets its own answer on the event, so
    // offerDrag must come after it to have the last word.
    QTreeView::dragMoveEvent(event);
    offerDrag(event);
}

void FileListView::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    if (m_drop.dragLeft)
        m_drop.dragLeft();
}

// The model never takes the drop: the window's handler does the work.
void FileListView::dropEvent(QDropEvent* event) {
    // The base dropEvent is not called, so the scrolling and the dragging state it would end are
    // ended here.
    stopAutoScroll();
    setState(NoState);
    const bool overItem = indexAt(event->position().toPoint()).isValid();
    const DropOffer offer = OfferOf(event, folder(), overItem);
    const Qt::DropAction action = offerDrag(event);
    // No leave event follows a drop, so a refused drop, or one without a handler for it, is
    // reported through dragLeft instead.
    if (action != Qt::IgnoreAction && m_drop.dropped)
        m_drop.dropped(offer, action);
    else if (m_drop.dragLeft)
        m_drop.dragLeft();
}

} // namespace vistrel
