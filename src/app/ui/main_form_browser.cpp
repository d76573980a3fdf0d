// The folder and file views' glue on the main window: the status bar, the
// hint echo, the media-kind filter and the file list columns.
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "browser/core/drive_space.h"
#include "browser/core/file_commands_state.h"
#include "browser/core/folder_tree_model.h"
#include "browser/core/status_texts.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>

namespace vistrel {

void TMainForm::ShowApplicationHint(const QString& hint) {
    UpdateStatusBar();
    m_ui.status.sbPanel3->setText(HintPanelText(hint, m_ui.side.vet->selectedPath()));
}

void TMainForm::UpdateStatusBar() {
    const QString selected = m_ui.side.vet->selectedPath();
    m_ui.status.sbPanel2->setText(DriveSpaceText(m_env.driveSpace->driveOf(selected)));
    m_ui.status.sbPanel3->setText(treeHasSelection() ? selected : QStringLiteral("No folder selected"));

    // Sizes come from the listing itself; no file is opened.
    const FileListModel* model = m_ui.side.fvet->listModel();
    const QModelIndex root = m_ui.side.fvet->rootIndex();
    const QItemSelectionModel* selection = m_ui.side.fvet->selectionModel();
    const QList<qint64>& sizes = model->rowSizes();
    qint64 n = sizes.size(), s = 0, m = 0, sm = 0;
    for (qint64 size : sizes)
        s += size;
    // Walk the selection's ranges, not every row against the selection.
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.parent() != root)
            continue;
        for (int row = range.top(); row <= range.bottom() && row < sizes.size(); ++row) {
            ++m;
            sm += sizes[row];
        }
    }
    m_ui.status.sbPanel1->setText(FileSummaryText(n, s, m, sm));
}

// The strip refuses a new tab while no file-system folder is selected.
void TMainForm::TabSetChange(int newTab, bool& allowChange) {
    if (m_ui.side.vet->selectedPath().isEmpty() || !treeHasFocusedNode()) {
        allowChange = false;
        return;
    }
    const MainFormItems& it = m_ui.items;
    QAction* const marks[] = {it.TBItem104, it.TBItem105, it.TBItem107, it.TBItem106};
    for (int i = 0; i < 4; ++i)
        marks[i]->setChecked(i == newTab);
    m_state.FileKindFilter = newTab;
    m_state.Updating = true;
    m_ui.side.fvet->setFileKindFilter(newTab);
    m_state.Updating = false;
    m_ui.side.RzPanel11->setCaption(FilterCaption(newTab));
}

void TMainForm::TBItem104Click(QAction* sender) {
    QTabBar* tabs = m_ui.side.TabSet;
    const int tab = sender->data().toInt();
    if (tab != tabs->currentIndex())
        tabs->setCurrentIndex(tab);
}

void TMainForm::TBItem39Click(QAction* sender) {
    const bool hadMark = sender->isChecked();
    sender->setChecked(!hadMark);
    const int column = sender->data().toInt();
    // A column the listing does not have is left alone.
    if (column < 0 || column >= m_ui.side.fvet->header()->count())
        return;
    m_ui.side.fvet->setColumnHidden(column, hadMark);
}

void TMainForm::connectBrowserHandlers() {
    QTabBar* tabs = m_ui.side.TabSet;
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs](int newTab) {
        if (newTab == m_tabIndex)
            return;
        bool allow = true;
        TabSetChange(newTab, allow);
        if (!allow) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(m_tabIndex);
            return;
        }
        m_tabIndex = newTab;
    });
    const MainFormItems& it = m_ui.items;
    for (QAction* a :
         {it.TBItem104, it.TBItem105, it.TBItem107, it.TBItem106, it.TBItem122, it.TBItem123, it.TBItem124}) {
        connect(a, &QAction::triggered, this, [this, a] {
            if (a->isCheckable())
                a->setChecked(!a->isChecked());
            TBItem104Click(a);
        });
    }
    for (QAction* a : {it.TBItem39, it.TBItem40, it.TBItem41, it.TBItem42}) {
        connect(a, &QAction::triggered, this, [this, a] {
            a->setChecked(!a->isChecked());
            TBItem39Click(a);
        });
    }
    connect(m_ui.side.vet, &FolderTreeView::focusChanged, this, &TMainForm::vetFocusChanged);
}

} // namespace vistrel

namespace vistrel {

// First show: the remembered home folder becomes the tree's root (a folder
// that is gone is refused and the tree keeps the desktop), then the tree goes
// to the remembered folder, or to its first node.
void TMainForm::pointTreeAtRememberedFolders() {
    if (!m_state.LastHomePath.isEmpty())
        m_ui.side.vet->setCustomRoot(m_state.LastHomePath);
    if (!m_state.LastSelectedPath.isEmpty()) {
        m_ui.side.vet->browseTo(m_state.LastSelectedPath);
    } else if (m_ui.side.vet->firstNode().isValid()) {
        m_ui.side.vet->setUpdatesEnabled(false);
        m_ui.side.vet->selectOnly(m_ui.side.vet->firstNode());
        m_ui.side.vet->setUpdatesEnabled(true);
        if (m_ui.side.vet->focusPolicy() != Qt::NoFocus)
            m_ui.side.vet->setFocus(Qt::OtherFocusReason);
    }
    if (m_ui.side.vet->currentIndex().isValid())
        m_ui.side.vet->scrollTo(m_ui.side.vet->currentIndex(), QAbstractItemView::EnsureVisible);
}

// The list shows the folder focused in the tree.
void TMainForm::vetFocusChanged(const QModelIndex& node) {
    if (m_ui.side.vet->isEditingName()) {
        m_state.TreeDragActive = false;
        return;
    }
    const FolderTreeModel* model = m_ui.side.vet->treeModel();
    const QString folder = model->isFileSystemFolder(node) ? model->pathOf(node) : QString();
    // The tree relisting a folder on a change inside it brings the same
    // folder back into focus: the list, its selection and the file
    // commands stay as they are.
    if (node.isValid() && folder == m_treeFocusFolder && !folder.isEmpty()) {
        UpdateStatusBar();
        return;
    }
    m_treeFocusFolder = folder;
    m_ui.side.fvet->setFolder(folder);
    UpdateStatusBar();
    applyFolderCommands(folderCommandsOf(node));
}

} // namespace vistrel
