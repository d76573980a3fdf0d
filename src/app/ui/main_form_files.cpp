// The file commands: copy pictures in, rename and delete (to the desktop
// trash), each picture's note going along.
#include "app/ui/main_form.h"
#include "browser/core/copy_files_in.h"
#include "browser/core/file_command_prompts.h"
#include "browser/core/notes_follow.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "browser/ui/transfer_runner.h"
#include "formats/registry/qt_name_filters.h"

#include <QAction>
#include <QFileInfo>

namespace vistrel {

// Copies pictures into the selected folder, renames them and moves them to the trash. The commands
// take their target from the selection in the tree or the list, clear the viewer before a picture
// is renamed or trashed, and put questions and errors to the user through
// m_env.fileCommandPrompts. Renaming runs in two halves: the command only opens the list's editor,
// and the finished edit comes back through the rename handler set here.
void TMainForm::connectFileHandlers() {
    auto on = [this](std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
        for (QAction* a : items)
            connect(a, &QAction::triggered, this, handler);
    };
    const MainFormItems& it = m_ui.items;
    on({it.TBItem2, it.TBItem32, it.TBItem52}, &TMainForm::TBItem2Click);
    on({it.TBItem3, it.TBItem33, it.TBItem82}, &TMainForm::TBItem3Click);
    on({it.TBItem4, it.TBItem34, it.TBItem83}, &TMainForm::TBItem4Click);
    m_ui.side.fvet->listModel()->setRenameHandler(
        [this](const QString& path, const QString& newName) { return renameFile(path, newName); });
    m_ui.side.fvet->installEventFilter(this);
}

void TMainForm::TBItem2Click() {
    const QString folder = m_ui.side.vet->selectedPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QStringList chosen = m_env.fileCommandPrompts->chooseFiles(
        QStringLiteral("Selected images to copy over"), formats::QtNameFilters(pictureDialogFilter()),
        m_openDialogInitialDir);
    if (chosen.isEmpty())
        return;
    // The next file dialog opens in the folder of the first chosen file; a dialog that gives no
    // files leaves the old starting folder alone.
    m_openDialogInitialDir = QFileInfo(chosen.first()).absolutePath();
    // The progress dialog, after half a second, stands for the hourglass.
    const CopyReport report = RunTransfer(this, CopyFilesIntoRequest(chosen, folder), *m_env.fileCommandPrompts,
                                          PicturesOf(m_state.MediaKindTable), CopyFilesIntoOptions());
    if (!report.summary().isEmpty())
        m_env.fileCommandPrompts->report(report.summary());
}

// Only starts the edit. The new name reaches renameFile through the model's rename handler. With
// several rows selected, the first index in the selection is the one edited.
void TMainForm::TBItem3Click() {
    FileListView* list = m_ui.side.fvet;
    const QModelIndexList selected = list->selectionModel()->selectedRows(0);
    if (selected.isEmpty())
        return;
    ClearViewer(true);
    list->setCurrentIndex(selected.first());
    list->edit(selected.first());
}

// The list's in-place edit ends here: the picture and its note are renamed,
// never over another file.
bool TMainForm::renameFile(const QString& path, const QString& newName) {
    // The viewer is cleared before the file changes its name, so this also covers edits that did
    // not start from TBItem3Click.
    ClearViewer(true);
    const RenameOutcome outcome =
        RenamePicture(path, newName, PicturesOf(m_state.MediaKindTable), [this](const QString& existingNote) {
            return m_env.fileCommandPrompts->confirm(QStringLiteral("The note %1 exists already. Replace it?")
                                                         .arg(QFileInfo(existingNote).fileName()));
        });
    if (!outcome.renamed) {
        m_env.fileCommandPrompts->report(outcome.error);
        return false;
    }
    // A note that could not follow is reported, but the result stays true because the picture
    // itself has its new name.
    if (!outcome.noteError.isEmpty())
        m_env.fileCommandPrompts->report(outcome.noteError);
    return true;
}

void TMainForm::TBItem4Click() {
    FileListView* list = m_ui.side.fvet;
    QModelIndexList selected = list->selectionModel()->selectedRows(0);
    if (selected.isEmpty())
        return;
    // Qt does not promise selectedRows in row order, so the sort is what makes first the topmost
    // selected row.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // The file shown afterwards: the one after the first selected, else the one before.
    // Rows of files already gone may linger until the listing catches up.
    auto existing = [list](QModelIndex row, QModelIndex (FileListView::*step)(const QModelIndex&) const) {
        // Steps on in one direction until a row's file exists or the rows run out. With row 4
        // selected and the file of row 5 already gone, the search forward gives row 6; if that is
        // gone too and is the last, the result is invalid and the search backward starts at row 3.
        while (row.isValid() && !QFileInfo::exists(list->pathOf(row)))
            row = (list->*step)(row);
        return row;
    };
    const QModelIndex first = selected.first();
    QModelIndex neighbour = existing(list->rowAfter(first), &FileListView::rowAfter);
    if (!neighbour.isValid())
        neighbour = existing(list->rowBefore(first), &FileListView::rowBefore);
    // The neighbour is kept as a path, since its index may no longer fit once files leave the
    // list.
    const QString next = neighbour.isValid() ? list->pathOf(neighbour) : QString();
    QStringList files;
    for (const QModelIndex& row : selected)
        files << list->pathOf(row);
    ClearViewer(true);
    if (m_env.fileCommandPrompts->confirm(
            QStringLiteral("Move the %1 selected item(s) to the trash?").arg(files.size()))) {
        QStringList failures;
        const IsPicture isPicture = PicturesOf(m_state.MediaKindTable);
        for (const QString& file : files) {
            // One failure does not stop the loop; the errors are gathered and shown together, one
            // to a line. A note's error is added only when its picture did reach the trash.
            const TrashPictureOutcome outcome = TrashPicture(file, isPicture);
            if (!outcome.picture.trashed)
                failures << outcome.picture.error;
            else if (outcome.note && !outcome.note->trashed)
                failures << outcome.note->error;
        }
        if (!failures.isEmpty())
            m_env.fileCommandPrompts->report(failures.join(QLatin1Char('\n')));
    }
    // The path is looked up afresh. If there was no neighbour, or the list does not know it, the
    // selection is emptied instead.
    const QModelIndex row = next.isEmpty() ? QModelIndex() : list->indexOfPath(next);
    if (row.isValid()) {
        list->selectOnly(row);
        list->scrollTo(row, QAbstractItemView::EnsureVisible);
    } else {
        list->selectionModel()->clearSelection();
    }
}

} // namespace vistrel
