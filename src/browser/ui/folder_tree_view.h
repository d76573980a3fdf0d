#pragma once

#include "browser/ui/drop_offer.h"

#include <QPersistentModelIndex>
#include <QTreeView>

namespace vistrel {

class FolderTreeModel;

// The folder tree `vet`: the folders below the home folder (or the whole
// desktop, or the computer), loaded as they are opened, with hidden folders.
class FolderTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTreeView(QWidget* parent = nullptr);
    FolderTreeView(FolderTreeModel* model, QWidget* parent);

    FolderTreeModel* treeModel() const { return m_model; }

    bool setCustomRoot(const QString& path);
    void setDesktopRoot();
    void setDrivesRoot();
    QString customRootPath() const;

    // The first selected node's folder; empty when nothing, or no file-system
    // folder, is selected.
    QString selectedPath() const;
    bool hasSelection() const;
    QModelIndex firstNode() const;

    // Collapses everything, reveals the folder's node without expanding it,
    // selects it alone, focuses it and takes the keyboard focus. The folder
    // may take a moment to be read; browsedTo() or browseFailed() follows.
    void browseTo(const QString& path);
    void selectOnly(const QModelIndex& index);

    // A folder name is being edited in place.
    bool isEditingName() const { return state() == EditingState; }

    // Files dragged over a folder may be dropped into it; nothing is dragged
    // out of the tree.
    void setDropHandlers(DropHandlers handlers) { m_drop = std::move(handlers); }
    // The folder under a drag, drawn as hovered; invalid when none.
    QModelIndex dropTarget() const { return m_dropTarget; }

signals:
    void focusChanged(const QModelIndex& current);
    void browsedTo(const QString& path);
    void browseFailed(const QString& path);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setUp();
    void offerDrag(QDropEvent* event);
    void setDropTarget(const QModelIndex& index);

    FolderTreeModel* m_model;
    QString m_browsing;
    DropHandlers m_drop;
    QPersistentModelIndex m_dropTarget;
};

} // namespace vistrel
