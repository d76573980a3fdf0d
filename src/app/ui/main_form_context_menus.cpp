// The tree's and the list's context menus: the window's own commands for
// rename and delete, and what a Linux file manager offers besides.
#include "app/ui/main_form.h"
#include "browser/core/clipboard_files.h"
#include "browser/core/drop_rules.h"
#include "browser/core/file_commands_state.h"
#include "browser/core/folder_tree_model.h"
#include "browser/core/transfer_engine.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "browser/ui/properties_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace vistrel {

namespace {

// The plain text/uri-list format carries only the files, so a cut is told from a copy by these two
// types: the GNOME one names the operation together with the files, while the KDE one is a
// separate mark beside the list.
const char GnomeCopiedFilesType[] = "x-special/gnome-copied-files";
const char KdeCutSelectionType[] = "application/x-kde-cutselection";

// Hands all three formats to ReadClipboardFiles; a format the clipboard does not hold arrives as
// an empty byte array. Without any clipboard data the result has no paths, which both callers take
// as nothing to paste.
ClipboardFiles FilesOnClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return {};
    return ReadClipboardFiles(data->data(QLatin1String(GnomeCopiedFilesType)),
                              data->data(QStringLiteral("text/uri-list")),
                              data->data(QLatin1String(KdeCutSelectionType)));
}

// Files are offered and may go there: never a folder into itself.
bool CanPasteInto(const QString& folder) {
    // The checks run from left to right, so TransferRefused is asked only about a real folder and
    // at least one path. The answer holds for this moment only, and pasteFilesInto reads the
    // clipboard again.
    const ClipboardFiles files = FilesOnClipboard();
    return !folder.isEmpty() && !files.paths.isEmpty() && !TransferRefused(files.paths, folder);
}

// The menu owns the action, so the returned pointer may be used only while the menu lives.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, bool enabled) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setEnabled(enabled);
    return item;
}

// Building the URL with fromLocalFile keeps characters such as # or % in a file name as part of
// the path.
void OpenWithDesktop(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

void TMainForm::connectContextMenus() {
    // Qt emits customContextMenuRequested only under this policy. The casts give the two view
    // classes the one common type that the braced list needs.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_ui.side.vet), static_cast<QAbstractItemView*>(m_ui.side.fvet)})
        view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.side.vet, &QWidget::customContextMenuRequested, this, &TMainForm::vetContextMenu);
    connect(m_ui.side.fvet, &QWidget::customContextMenuRequested, this, &TMainForm::fvetContextMenu);
}

// Serves both menus. An empty list leaves the clipboard's present content in place.
void TMainForm::copyFilesToClipboard(const QStringList& paths, bool cut) {
    if (paths.isEmpty())
        return;
    auto* offer = new QMimeData;
    offer->setData(QStringLiteral("text/uri-list"), UriListOf(paths));
    offer->setData(QLatin1String(GnomeCopiedFilesType), GnomeCopiedFilesOf({paths, cut}));
    // The KDE mark is set only for a cut; its absence means a copy.
    if (cut)
        offer->setData(QLatin1String(KdeCutSelectionType), "1");
    // Pasting into a text field gives the paths, one on each line.
    offer->setText(paths.join(QLatin1Char('\n')));
    // The clipboard takes ownership of the offer, so it must not be deleted or changed from here
    // on.
    QApplication::clipboard()->setMimeData(offer);
}

// Cut files move, copied ones are copied; after a move the clipboard no
// longer offers them.
void TMainForm::pasteFilesInto(const QString& folder) {
    // Read afresh, since another program may have changed the clipboard while the menu was open.
    const ClipboardFiles files = FilesOnClipboard();
    if (files.paths.isEmpty() || folder.isEmpty())
        return;
    // The paths are already held in files, so clearing the clipboard does not take them from the
    // transfer below.
    if (files.cut)
        QApplication::clipboard()->clear();
    transferFiles(files.paths, folder, files.cut ? DropEffect::Move : DropEffect::Copy);
}

// No menu while a drag is over the tree. A right-click selects the folder
// first, as a left click would.
void TMainForm::vetContextMenu(const QPoint& position) {
    if (m_state.TreeDragActive)
        return;
    FolderTreeView* tree = m_ui.side.vet;
    const FolderTreeModel* model = tree->treeModel();
    const QModelIndex node = tree->indexAt(position);
    // A click beside the nodes opens no menu, because every item here concerns one folder.
    if (!node.isValid())
        return;
    // The new folder, rename and delete commands are called below without a node or path, so the
    // clicked node is selected before the menu opens.
    if (tree->currentIndex() != node)
        tree->selectOnly(node);
    // A node that is no file-system folder gives an empty path, which turns off Open, Copy, Copy
    // path, Properties and Paste.
    const QString folder = model->isFileSystemFolder(node) ? model->pathOf(node) : QString();
    const FolderCommandState allowed = folderCommandsOf(node);
    const bool onDisk = !folder.isEmpty();

    // The menu lives on the stack and takes its actions with it on return; the pointers below are
    // only compared before that.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("vetContextMenu"));
    QAction* open =
        AddItem(&menu, QStringLiteral("vetMenuOpen"), QStringLiteral("Open in file manager"), onDisk);
    QAction* add = AddItem(&menu, QStringLiteral("vetMenuNewFolder"), QStringLiteral("New folder"),
                           allowed.canAddFolder);
    menu.addSeparator();
    // Cut asks for the right to delete, since pasting will take the folder from its place; Copy
    // needs only a path.
    QAction* cut =
        AddItem(&menu, QStringLiteral("vetMenuCut"), QStringLiteral("Cut"), allowed.canDeleteFolder);
    QAction* copy = AddItem(&menu, QStringLiteral("vetMenuCopy"), QStringLiteral("Copy"), onDisk);
    // The clipboard is read only if the folder accepts files at all.
    QAction* paste = AddItem(&menu, QStringLiteral("vetMenuPaste"), QStringLiteral("Paste"),
                             allowed.canAddFile && CanPasteInto(folder));
    menu.addSeparator();
    QAction* rename =
        AddItem(&menu, QStringLiteral("vetMenuRename"), QStringLiteral("Rename"), allowed.canRenameFolder);
    QAction* remove = AddItem(&menu, QStringLiteral("vetMenuDelete"), QStringLiteral("Move to trash"),
                              allowed.canDeleteFolder);
    menu.addSeparator();
    QAction* copyPath =
        AddItem(&menu, QStringLiteral("vetMenuCopyPath"), QStringLiteral("Copy path"), onDisk);
    QAction* properties =
        AddItem(&menu, QStringLiteral("vetMenuProperties"), QStringLiteral("Properties"), onDisk);

    // Blocks in its own event loop and gives null when the menu is dismissed. The folder path was
    // copied beforehand, and the node index is not used again after this call.
    QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(position));
    // The menu's loop may have changed the tree; act on what was clicked.
    if (!chosen)
        return;
    // A disabled item cannot be chosen, so the branches do not repeat the conditions. The
    // properties dialog is created with new because show() returns at once and the dialog has to
    // outlast this method.
    if (chosen == open)
        OpenWithDesktop(folder);
    else if (chosen == add)
        TBItem76Click();
    else if (chosen == cut || chosen == copy)
        copyFilesToClipboard({folder}, chosen == cut);
    else if (chosen == paste)
        pasteFilesInto(folder);
    else if (chosen == rename)
        TBItem77Click(); // the picture goes first, then the name is edited
    else if (chosen == remove)
        TBItem78Click();
    else if (chosen == copyPath)
        QApplication::clipboard()->setText(folder);
    else if (chosen == properties)
        (new PropertiesDialog(folder, this))->show();
}

// Works on the whole selection, not on the file under the pointer: the position only places the
// menu, which also opens over empty space so that Paste stays within reach.
void TMainForm::fvetContextMenu(const QPoint& position) {
    FileListView* list = m_ui.side.fvet;
    const QStringList selected = list->selectedPaths();
    const QString folder = list->folder();
    const bool any = !selected.isEmpty();
    // The list follows the folder focused in the tree, so the tree's current node tells what may
    // be done here.
    const FolderCommandState allowed = folderCommandsOf(m_ui.side.vet->currentIndex());

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("fvetContextMenu"));
    // Opening and Properties take exactly one file: with three selected both are off, while Copy
    // and Copy path stay on.
    QAction* open = AddItem(&menu, QStringLiteral("fvetMenuOpen"),
                            QStringLiteral("Open with default application"), selected.size() == 1);
    QAction* openFolder = AddItem(&menu, QStringLiteral("fvetMenuOpenFolder"),
                                  QStringLiteral("Open folder in file manager"), !folder.isEmpty());
    menu.addSeparator();
    // Cut, Rename and Move to trash change the folder's entries, so they ask for the same right as
    // adding a file.
    QAction* cut =
        AddItem(&menu, QStringLiteral("fvetMenuCut"), QStringLiteral("Cut"), any && allowed.canAddFile);
    QAction* copy = AddItem(&menu, QStringLiteral("fvetMenuCopy"), QStringLiteral("Copy"), any);
    QAction* paste = AddItem(&menu, QStringLiteral("fvetMenuPaste"), QStringLiteral("Paste"),
                             allowed.canAddFile && CanPasteInto(folder));
    menu.addSeparator();
    QAction* rename =
        AddItem(&menu, QStringLiteral("fvetMenuRename"), QStringLiteral("Rename"), any && allowed.canAddFile);
    QAction* remove = AddItem(&menu, QStringLiteral("fvetMenuDelete"), QStringLiteral("Move to trash"),
                              any && allowed.canAddFile);
    menu.addSeparator();
    QAction* copyPath = AddItem(&menu, QStringLiteral("fvetMenuCopyPath"), QStringLiteral("Copy path"), any);
    QAction* properties = AddItem(&menu, QStringLiteral("fvetMenuProperties"), QStringLiteral("Properties"),
                                  selected.size() == 1);

    QAction* chosen = menu.exec(list->viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    // The calls to first() rely on their items being enabled only for a single selected file.
    // Paste goes into the listed folder, whatever is selected in it.
    if (chosen == open)
        OpenWithDesktop(selected.first());
    else if (chosen == openFolder)
        OpenWithDesktop(folder);
    else if (chosen == cut || chosen == copy)
        copyFilesToClipboard(selected, chosen == cut);
    else if (chosen == paste)
        pasteFilesInto(folder);
    else if (chosen == rename)
        TBItem3Click();
    else if (chosen == remove)
        TBItem4Click(); // ours, never a second deletion by anyone else
    else if (chosen == copyPath)
        QApplication::clipboard()->setText(selected.join(QLatin1Char('\n')));
    else if (chosen == properties)
        (new PropertiesDialog(selected.first(), this))->show();
}

} // namespace vistrel
