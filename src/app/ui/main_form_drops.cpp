// Dragging files onto the folder tree and the file list, and out of the list.
#include "app/ui/main_form.h"
#include "browser/core/drop_rules.h"
#include "browser/core/file_command_prompts.h"
#include "browser/core/folder_tree_model.h"
#include "browser/core/transfer_engine.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "browser/ui/transfer_runner.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

namespace vistrel {

namespace {

Qt::DropAction ActionOf(DropEffect effect) {
    switch (effect) {
    case DropEffect::Copy:
        return Qt::CopyAction;
    case DropEffect::Move:
        return Qt::MoveAction;
    case DropEffect::Link:
        return Qt::LinkAction;
    default:
        return Qt::IgnoreAction;
    }
}

DropEffect EffectOf(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return DropEffect::Copy;
    case Qt::MoveAction:
        return DropEffect::Move;
    case Qt::LinkAction:
        return DropEffect::Link;
    default:
        return DropEffect::None;
    }
}

} // namespace

void TMainForm::connectDropHandlers() {
    DropHandlers tree;
    tree.dragOver = [this](const DropOffer& offer) { return vetDragOver(offer); };
    tree.dragLeft = [this] {
        forgetDropVerdict();
        setTreeDragActive(false);
        UpdateStatusBar();
    };
    tree.dropped = [this](const DropOffer& offer, Qt::DropAction action) { vetDragDrop(offer, action); };
    m_ui.side.vet->setDropHandlers(std::move(tree));

    DropHandlers list;
    list.dragOver = [this](const DropOffer& offer) { return fvetDragOver(offer); };
    list.dragLeft = [this] { forgetDropVerdict(); };
    list.dropped = [this](const DropOffer& offer, Qt::DropAction action) {
        dropFiles(offer.sources, offer.targetFolder, EffectOf(action));
    };
    m_ui.side.fvet->setDropHandlers(std::move(list));
}

// While a drag is over the tree, the tree holds back the changes it hears of.
void TMainForm::setTreeDragActive(bool active) {
    m_state.TreeDragActive = active;
    FolderTreeModel* model = m_ui.side.vet->treeModel();
    if (model->isWatching() == active)
        model->setWatching(!active);
}

// Every pointer move asks again; the files' places are looked up once per
// target while the drag lasts, only the keys are read each time.
DropEffect TMainForm::dropEffectFor(const DropOffer& offer) {
    if (offer.sources.isEmpty() || offer.targetFolder.isEmpty())
        return DropEffect::None;
    DropVerdict& verdict = m_dropVerdict;
    if (verdict.targetFolder != offer.targetFolder || verdict.sources != offer.sources) {
        verdict.sources = offer.sources;
        verdict.targetFolder = offer.targetFolder;
        verdict.refused = TransferRefused(offer.sources, offer.targetFolder);
        verdict.sameFileSystem = !verdict.refused && OnSameFileSystem(offer.sources, offer.targetFolder);
    }
    if (verdict.refused)
        return DropEffect::None;
    const DropEffect wanted = DropEffectFor(offer.modifiers, verdict.sameFileSystem);
    return offer.possibleActions & ActionOf(wanted) ? wanted : DropEffect::None;
}

void TMainForm::forgetDropVerdict() {
    m_dropVerdict = {};
}

Qt::DropAction TMainForm::vetDragOver(const DropOffer& offer) {
    FolderTreeView* tree = m_ui.side.vet;
    QLabel* panel = m_ui.status.sbPanel3;
    if (tree->isEditingName())
        return Qt::IgnoreAction;
    panel->clear();
    if (!tree->currentIndex().isValid() || !offer.overItem)
        return Qt::IgnoreAction;
    const DropEffect effect = dropEffectFor(offer);
    panel->setText(DropEffectText(quint32(effect)));
    // The picture goes while files move about; its note is saved first.
    if (!m_state.CurrentViewFileName.isEmpty())
        ClearViewer(true);
    setTreeDragActive(true);
    return ActionOf(effect);
}

void TMainForm::vetDragDrop(const DropOffer& offer, Qt::DropAction action) {
    setWindowTitle(QStringLiteral("dropped"));
    setTreeDragActive(false);
    dropFiles(offer.sources, offer.targetFolder, EffectOf(action));
}

Qt::DropAction TMainForm::fvetDragOver(const DropOffer& offer) {
    if (offer.overItem)
        return Qt::IgnoreAction;
    if (!m_state.CurrentViewFileName.isEmpty())
        ClearViewer(true);
    return ActionOf(dropEffectFor(offer));
}

// The work happens once the drop has returned to its source, so a long copy
// never holds the drag's owner.
void TMainForm::dropFiles(const QStringList& sources, const QString& targetFolder, DropEffect effect) {
    forgetDropVerdict(); // the files are about to move
    if (sources.isEmpty() || targetFolder.isEmpty() || effect == DropEffect::None)
        return;
    QMetaObject::invokeMethod(
        this, [this, sources, targetFolder, effect] { transferFiles(sources, targetFolder, effect); },
        Qt::QueuedConnection);
}

// A press and a move far enough in the tree is a drag attempt: none starts,
// but the tree stops following the disk until the button is released.
void TMainForm::followTreeDragAttempt(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        m_treePressPosition = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if ((move->buttons() & Qt::LeftButton) && !m_state.TreeDragActive &&
            (move->position().toPoint() - m_treePressPosition).manhattanLength() >=
                QApplication::startDragDistance())
            setTreeDragActive(true);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        setTreeDragActive(false);
    }
}

void TMainForm::transferFiles(const QStringList& sources, const QString& targetFolder, DropEffect effect) {
    TransferRequest request{sources, targetFolder, TransferKind::Copy};
    if (effect == DropEffect::Move)
        request.kind = TransferKind::Move;
    else if (effect == DropEffect::Link)
        request.kind = TransferKind::Link;
    const CopyReport report =
        RunTransfer(this, request, *m_env.fileCommandPrompts, PicturesOf(m_state.MediaKindTable));
    if (report.busy) {
        m_ui.status.sbPanel3->setText(QStringLiteral("Another copy is still running"));
        return;
    }
    // The effect named during the drag gives way to the folder again.
    UpdateStatusBar();
    if (!report.summary().isEmpty())
        m_env.fileCommandPrompts->report(report.summary());
}

} // namespace vistrel
