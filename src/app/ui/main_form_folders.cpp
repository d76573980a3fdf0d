// The home folder, the recent home folders, the tree's selection and the
// folder commands: add, rename and delete (to the desktop trash).
#include "app/ui/main_form.h"
#include "browser/core/desktop_trash.h"
#include "browser/core/file_command_prompts.h"
#include "browser/core/file_commands_state.h"
#include "browser/core/folder_before.h"
#include "browser/core/folder_tree_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <future>

namespace vistrel {

// Runs the folder side of the window: choosing the root of the tree, keeping the recent home
// folders, and adding, renaming and trashing folders. Commands, recent entries and the Delete key
// end in the handlers here, which act on the tree's selection. A change of selection clears the
// viewer through vetChange, and the end of a name edit brings the file list to the folder's
// present path. Each change to m_recentHomeFolders is followed by rebuildRecentFolderMenus, which
// makes the menus match it.
void TMainForm::connectFolderHandlers() {
    auto on = [this](std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
        for (QAction* a : items)
            connect(a, &QAction::triggered, this, handler);
    };
    const MainFormItems& it = m_ui.items;
    on({it.TBItem73, it.TBSubmenuItem6, it.TBItem29, it.TBItem88}, &TMainForm::TBItem73Click);
    on({it.TBItem190}, &TMainForm::TBItem190Click);
    on({it.TBItem151}, &TMainForm::TBItem151Click);
    on({it.TBItem152}, &TMainForm::TBItem152Click);
    on({it.TBItem76, it.TBItem25, it.TBItem85}, &TMainForm::TBItem76Click);
    on({it.TBItem77, it.TBItem26, it.TBItem87}, &TMainForm::TBItem77Click);
    on({it.TBItem78, it.TBItem27, it.TBItem86}, &TMainForm::TBItem78Click);
    // Both menus show the recent folders, but the home menu also holds fixed commands with their
    // own connections. The name test lets those pass, so they are not taken for a folder path.
    for (QMenu* recent : {m_ui.menus.TBSubmenuItem8, m_ui.menus.TBSubmenuItem6Menu}) {
        connect(recent, &QMenu::triggered, this, [this](QAction* entry) {
            if (!entry->objectName().startsWith(QStringLiteral("TBMRUList1Item")))
                return;
            // The click rebuilds the menus, deleting the entry still being
            // triggered: act once the menu is done with it.
            QMetaObject::invokeMethod(
                this, [this, path = entry->data().toString()] { recentFolderClick(path); },
                Qt::QueuedConnection);
        });
    }
    FolderTreeView* tree = m_ui.side.vet;
    // Qt gives a view a new selection model when its model is replaced, so this connection holds
    // only for the selection model the tree has now.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMainForm::vetChange);
    // A renamed folder: the list follows it under its new name.
    connect(tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // closeEditor also comes when an edit is given up. The path comparison below then finds
        // the list already on that folder and leaves it as it is.
        const FolderTreeModel* model = m_ui.side.vet->treeModel();
        const QModelIndex node = m_ui.side.vet->currentIndex();
        ClearViewer(true);
        if (model->isFileSystemFolder(node) && m_ui.side.fvet->folder() != model->pathOf(node)) {
            // The member is set before the list is switched, so it already holds the new path
            // while setFolder runs.
            m_treeFocusFolder = model->pathOf(node);
            m_ui.side.fvet->setFolder(m_treeFocusFolder);
        }
    });
    connect(tree->treeModel(), &FolderTreeModel::renameRefused, this,
            [this](const QString& reason) { m_env.fileCommandPrompts->report(reason); });
    // Key events go to the tree itself and mouse events to its viewport, so both need the filter.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
}

// The Delete key deletes in the view that has it; a button released over
// the tree ends any drag of it.
bool TMainForm::browserKeyOrMouse(QObject* watched, QEvent* event) {
    FolderTreeView* tree = m_ui.side.vet;
    FileListView* list = m_ui.side.fvet;
    // The drag follower sees each event of the tree, whatever its type, and does not consume it:
    // the result below depends on the key tests alone.
    if (watched == tree->viewport() || watched == tree)
        followTreeDragAttempt(event);
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only the bare key counts. Shift+Delete is passed on, and so is the Delete of the numeric
    // keypad, which Qt reports with KeypadModifier.
    if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::NoModifier)
        return false;
    // While a name is being edited, Delete belongs to the text, so it must not reach the folder
    // command.
    if (watched == tree && !tree->isEditingName()) {
        TBItem78Click();
        return true;
    }
    if (watched == list && !list->isEditingName()) {
        TBItem4Click();
        return true;
    }
    return false;
}

// Makes a folder the home folder: the root of the tree, its node selected.
void TMainForm::TBMRUList1Click(const QString& path) {
    // A path that is no folder changes nothing, neither the root nor the selection.
    if (!QFileInfo(path).isDir())
        return;
    FolderTreeView* tree = m_ui.side.vet;
    tree->setCustomRoot(path);
    tree->selectionModel()->clearSelection();
    // The node is asked for after the root is set, since the earlier nodes belong to the old root.
    // Without a first node the tree stays with nothing selected.
    const QModelIndex first = tree->firstNode();
    if (!first.isValid())
        return;
    tree->selectOnly(first);
    tree->scrollTo(first, QAbstractItemView::EnsureVisible);
}

void TMainForm::recentFolderClick(const QString& path) {
    if (!QFileInfo(path).isDir()) {
        // A folder that is gone leaves the list; no box for it.
        m_recentHomeFolders.remove(path);
        rebuildRecentFolderMenus();
        m_ui.status.sbPanel3->setText(QStringLiteral("The folder %1 no longer exists").arg(path));
        return;
    }
    // The path is recorded and the menus are rebuilt before the tree moves. This is the rebuild
    // that deletes the clicked entry, which is why the click arrives here queued and with its own
    // copy of the path.
    m_recentHomeFolders.add(path);
    rebuildRecentFolderMenus();
    TBMRUList1Click(path);
}

// The caller must have checked that path is a folder: TBMRUList1Click would return quietly for any
// other path, yet it would still be added to the recent list.
void TMainForm::makeHomeFolder(const QString& path) {
    TBMRUList1Click(path);
    m_recentHomeFolders.add(path);
    rebuildRecentFolderMenus();
}

// The dialog starts at the present custom root, or in the user's home directory when the tree has
// none.
void TMainForm::TBItem73Click() {
    const QString start = m_ui.side.vet->customRootPath();
    const QString folder = m_env.fileCommandPrompts->chooseFolder(QStringLiteral("Choose a new home folder"),
                                                                  start.isEmpty() ? QDir::homePath() : start);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    makeHomeFolder(folder);
}

void TMainForm::TBItem190Click() {
    const QString path = m_ui.side.vet->selectedPath();
    if (!path.isEmpty() && QFileInfo(path).isDir())
        makeHomeFolder(path);
}

// This root and the drives root in TBItem152Click are set directly, without an entry in the recent
// home folders.
void TMainForm::TBItem151Click() {
    m_ui.side.vet->setDesktopRoot();
}

void TMainForm::TBItem152Click() {
    m_ui.side.vet->setDrivesRoot();
}

// Another folder chosen: the picture of the old one goes.
void TMainForm::vetChange() {
    // A selection change during a name edit is ignored here; the closeEditor handler clears the
    // viewer once the edit is over.
    if (!m_ui.side.vet->isEditingName())
        ClearViewer(true);
}

// The buttons first; the menu items copy them.
void TMainForm::applyFolderCommands(const FolderCommandState& allowed) {
    const MainFormItems& it = m_ui.items;
    // The file rename and delete buttons are switched off whatever the folder allows; only adding
    // a file depends on it.
    const std::pair<QAction*, bool> buttons[] = {{it.TBItem25, allowed.canAddFolder},
                                                 {it.TBItem26, allowed.canRenameFolder},
                                                 {it.TBItem27, allowed.canDeleteFolder},
                                                 {it.TBItem32, allowed.canAddFile},
                                                 {it.TBItem33, false},
                                                 {it.TBItem34, false}};
    for (const auto& [button, enabled] : buttons)
        button->setEnabled(enabled);
    // These lines read the state of the buttons just set, so they must stay after the loop. Moved
    // before it, the menu would show the state of the previous folder.
    it.TBItem76->setEnabled(it.TBItem25->isEnabled());
    it.TBItem77->setEnabled(it.TBItem26->isEnabled());
    it.TBItem78->setEnabled(it.TBItem27->isEnabled());
    it.TBItem2->setEnabled(it.TBItem32->isEnabled());
    it.TBItem3->setEnabled(it.TBItem33->isEnabled());
    it.TBItem4->setEnabled(it.TBItem34->isEnabled());
}

FolderCommandState TMainForm::folderCommandsOf(const QModelIndex& node) const {
    const FolderTreeModel* model = m_ui.side.vet->treeModel();
    // Without a node the default state is returned.
    if (!node.isValid())
        return {};
    // The second argument is true for a node without a parent, that is, one at the top of the
    // tree.
    return FolderCommandsFor(model->pathOf(node), !node.parent().isValid(), model->isComputer(node));
}

// Creates the folder first, then opens the editor on it, so that giving up the edit still leaves a
// folder behind under the name the model gave it.
void TMainForm::TBItem76Click() {
    FolderTreeView* tree = m_ui.side.vet;
    if (!tree->currentIndex().isValid())
        return;
    const QString folder = tree->selectedPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    const QModelIndex made = tree->treeModel()->createFolderIn(selected.first());
    if (!made.isValid()) {
        m_env.fileCommandPrompts->report(QStringLiteral("Cannot create a folder in %1").arg(folder));
        return;
    }
    // The parent is opened before the new node is selected and scrolled to, because a node inside
    // a closed branch is not on screen and could not show its editor.
    tree->expand(selected.first());
    tree->selectOnly(made);
    tree->scrollTo(made, QAbstractItemView::EnsureVisible);
    tree->edit(made);
}

// Opens the editor and no more. A refused name comes back through renameRefused, and the file list
// is brought up to date in the closeEditor handler.
void TMainForm::TBItem77Click() {
    ClearViewer(true);
    FolderTreeView* tree = m_ui.side.vet;
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    tree->setCurrentIndex(selected.first());
    tree->edit(selected.first());
}

void TMainForm::TBItem78Click() {
    FolderTreeView* tree = m_ui.side.vet;
    const FolderTreeModel* model = tree->treeModel();
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const QModelIndex first = selected.first();
    QModelIndex top = first;
    // Climbs to the top-level ancestor, whose path is handed to the search together with the first
    // selected folder.
    while (top.parent().isValid())
        top = top.parent();
    // The folder to show afterwards is looked for while the question is up.
    std::future<QString> before =
        std::async(std::launch::async, [folder = model->pathOf(first), topFolder = model->pathOf(top)] {
            // This body runs on another thread. It works on two path strings copied before it
            // started and so never touches the model, which belongs to the window's thread.
            const FolderNameOrder order;
            return FolderBefore(folder, topFolder, order);
        });
    ClearViewer(true);
    QStringList folders;
    for (const QModelIndex& node : selected) {
        // Nodes that are no file system folders are dropped, and so are those at the top of the
        // tree. The question counts what is left: three selected nodes with the root among them
        // ask about 2 items. If none are left, no question appears.
        if (model->isFileSystemFolder(node) && node.parent().isValid())
            folders << model->pathOf(node);
    }
    if (!folders.isEmpty() &&
        m_env.fileCommandPrompts->confirm(
            QStringLiteral("Move the %1 selected item(s) to the trash?").arg(folders.size()))) {
        QStringList failures;
        for (const QString& folder : folders) {
            // A folder that cannot be moved adds its error to the list, and the rest are still
            // tried.
            const TrashOutcome outcome = MoveToTrash(folder);
            if (!outcome.trashed)
                failures << outcome.error;
        }
        if (!failures.isEmpty())
            m_env.fileCommandPrompts->report(failures.join(QLatin1Char('\n')));
    }
    // The window keeps answering while a deep branch is read.
    while (before.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The result is ready by now, so get does not block. User input was held back while waiting,
    // so no click or key could start another command in between. Other events did run, and only a
    // path is used from here on, not the indexes taken earlier.
    const QString next = before.get();
    // An empty answer or a folder that has since gone leaves the tree where it is.
    if (!next.isEmpty() && QFileInfo(next).isDir())
        tree->browseTo(next);
}

} // namespace vistrel
