// First, last, previous and next file, in the order the list shows, and the
// list's change event that keeps the status bar and the file commands current.
#include "app/ui/main_form.h"
#include "browser/core/media_kinds.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "viewer/core/picture_cache.h"
#include "viewer/core/picture_load_queue.h"

#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace vistrel {

void TMainForm::connectNavigationHandlers() {
    auto on = [this](std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
        for (QAction* a : items)
            connect(a, &QAction::triggered, this, handler);
    };
    const MainFormItems& it = m_ui.items;
    on({it.TBItem35, it.TBItem46, it.TBItem126}, &TMainForm::TBItem35Click);
    on({it.TBItem36, it.TBItem49, it.TBItem129}, &TMainForm::TBItem36Click);
    on({it.TBItem37, it.TBItem47, it.TBItem127}, &TMainForm::TBItem37Click);
    on({it.TBItem38, it.TBItem48, it.TBItem128}, &TMainForm::TBItem38Click);
    FileListView* list = m_ui.side.fvet;
    connect(list, &FileListView::listChanged, this, [this] { fvetChange(m_ui.side.fvet->currentIndex()); });
    connect(list->listModel(), &FileListModel::folderLoaded, this, &TMainForm::runPendingLastFile);
    // Page Up and Page Down page the note while it is being written.
    m_ui.picture.RzMemo1->installEventFilter(this);
}

bool TMainForm::memoTakesPageKeys(QObject* watched, QEvent* event) const {
    if (watched != m_ui.picture.RzMemo1 || event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void TMainForm::moveToFileRow(const QModelIndex& row) {
    FileListView* list = m_ui.side.fvet;
    m_lastFilePendingFolder.clear();
    // No repaint comes between these steps (widgets paint from the event
    // loop), so the list is not frozen around them: turning its updates back
    // on would repaint all of it on every Page Down, beside the decode.
    // Focusing the row shows its file.
    list->selectOnly(row);
    const QModelIndex focused = list->currentIndex();
    if (focused.isValid())
        list->scrollTo(focused, QAbstractItemView::EnsureVisible);
    fvetChange(focused);
}

// Once a picture is on show, the files Page Down and Page Up go to are decoded ahead.
void TMainForm::prefetchNeighbours() {
    const FileListView* list = m_ui.side.fvet;
    const QModelIndex focused = list->currentIndex();
    if (!focused.isValid() || list->pathOf(focused) != m_state.CurrentViewFileName)
        return;
    const auto pathOf = [list](const QModelIndex& row) {
        return row.isValid() ? list->pathOf(row) : QString();
    };
    m_pictureLoads->prefetch(NeighboursToDecodeAhead(
        m_state.CurrentViewFileName, pathOf(list->rowAfter(focused)), pathOf(list->rowBefore(focused)),
        [this](const QString& path) { return MediaKindOf(m_state.MediaKindTable, path) == MediaKindImage; }));
}

void TMainForm::fvetChange(const QModelIndex& row) {
    Q_UNUSED(row);
    UpdateStatusBar();
    if (m_ui.side.fvet->selectedCount() > 0)
        return;
    const MainFormItems& it = m_ui.items;
    for (QAction* a : {it.TBItem33, it.TBItem34, it.TBItem3, it.TBItem4})
        a->setEnabled(false);
}

void TMainForm::TBItem35Click() {
    const QModelIndex first = m_ui.side.fvet->firstRow();
    if (first.isValid())
        moveToFileRow(first);
}

// Right after a folder opens its last row may not be in yet: the command
// waits until the folder has been read.
void TMainForm::TBItem36Click() {
    const FileListModel* model = m_ui.side.fvet->listModel();
    if (!model->folder().isEmpty() && !model->isFolderLoaded()) {
        m_lastFilePendingFolder = model->folder();
        return;
    }
    const QModelIndex last = m_ui.side.fvet->lastRow();
    if (last.isValid())
        moveToFileRow(last);
}

void TMainForm::runPendingLastFile(const QString& folder) {
    if (m_lastFilePendingFolder.isEmpty() || folder != m_lastFilePendingFolder ||
        m_ui.side.fvet->listModel()->folder() != folder)
        return;
    m_lastFilePendingFolder.clear();
    TBItem36Click();
}

void TMainForm::TBItem37Click() {
    const QModelIndex focused = m_ui.side.fvet->currentIndex();
    if (!focused.isValid()) {
        TBItem35Click();
        return;
    }
    const QModelIndex previous = m_ui.side.fvet->rowBefore(focused);
    if (previous.isValid())
        moveToFileRow(previous);
}

void TMainForm::TBItem38Click() {
    const QModelIndex focused = m_ui.side.fvet->currentIndex();
    if (!focused.isValid()) {
        TBItem35Click();
        return;
    }
    const QModelIndex next = m_ui.side.fvet->rowAfter(focused);
    if (next.isValid())
        moveToFileRow(next);
}

} // namespace vistrel
