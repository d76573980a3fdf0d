#pragma once

#include "browser/core/media_kinds.h"
#include "browser/ui/drop_offer.h"

#include <QTreeView>

#include <functional>

namespace vistrel {

class FileListModel;

// The file list `fvet`: the pictures of one folder in report mode (Name,
// Size, Type, Date Modified), several rows selectable, whole rows selected,
// sortable by its header. It never launches a file.
class FileListView : public QTreeView {
    Q_OBJECT
public:
    FileListView(const MediaKindRows& table, QWidget* parent = nullptr);

    FileListModel* listModel() const { return m_model; }

    void setFolder(const QString& path);
    QString folder() const;

    // Shows the folder again under the filter (every row passes the rules again).
    void setFileKindFilter(qint32 filter);
    void refresh();

    QString pathOf(const QModelIndex& index) const;
    QModelIndex indexOfPath(const QString& path) const;
    QString selectedPath() const; // the first selected row's path, or empty
    int selectedCount() const;
    // Rows in the order the list shows them (after sorting); invalid when
    // there is none.
    QModelIndex firstRow() const;
    QModelIndex lastRow() const;
    QModelIndex rowAfter(const QModelIndex& row) const;
    QModelIndex rowBefore(const QModelIndex& row) const;

    // Makes a row the only selected row and the focused one.
    void selectOnly(const QModelIndex& index);

    // Which file is on show; its name is drawn green when nothing is selected.
    void setFileOnShow(std::function<QString()> currentFile) { m_currentFile = std::move(currentFile); }
    QString fileOnShow() const { return m_currentFile ? m_currentFile() : QString(); }
    // Another file is on show: repaints its mark, which only shows while
    // nothing is selected (a selection repaints its own rows).
    void fileOnShowChanged() {
        if (!selectionModel()->hasSelection())
            viewport()->update();
    }

    // A file name is being edited in place.
    bool isEditingName() const { return state() == EditingState; }

    int sortColumn() const;
    void setSortColumn(int column);

    // The selected files in the list's order.
    QStringList selectedPaths() const;

    // Dragged files may be dropped on the list's empty space (into the shown
    // folder); the selected files can be dragged out to other programs.
    void setDropHandlers(DropHandlers handlers) { m_drop = std::move(handlers); }

signals:
    // The focused row changed (invalid when none).
    void focusChanged(const QModelIndex& current);
    // The rows or the selection changed.
    void listChanged();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Qt::DropAction offerDrag(QDropEvent* event);

    FileListModel* m_model;
    std::function<QString()> m_currentFile;
    DropHandlers m_drop;
};

} // namespace vistrel
