// The movie annotation lists: hot shots, hot spots and movie captions, their
// pop-up menus, and the hot spot under the pointer. Nothing sets MovieMode in
// this release, so every command that changes something stays inert.
#include "annotations/core/annotation_lists.h"
#include "annotations/core/annotation_texts.h"
#include "annotations/ui/annotation_list_look.h"
#include "app/core/media_bar.h"
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/main_form_parts.h"
#include "browser/core/file_command_prompts.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

namespace vistrel {

namespace {

// Rows the lists show before their first reset, all empty.
constexpr int HotShotDesignRows = 50;
constexpr int HotSpotDesignRows = 999;

// Gives -1 when the list has no current entry, which the callers' tests for a negative row turn
// into "do nothing". The number is the view's own row. The hot shot handlers pass it straight to
// m_hotShotRows, the source model behind the look, without mapping it, so this holds only as long
// as the look keeps the source's row order.
int currentRow(const QTreeView* list) {
    const QModelIndex current = list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Moves the current entry and the selection together, so that the next currentRow() call finds the
// row the user sees highlighted. A row outside the model yields an invalid index and leaves the
// selection as it was.
void makeCurrentRow(QTreeView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    if (!index.isValid())
        return;
    list->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The menu is the connection's context object, so the connection ends when either the list or the
// menu is destroyed and the captured pointers are not used after that. For a scrolling view the
// requested position is in viewport coordinates, hence the mapping through viewport() and not
// through the list itself.
void attachMenu(QTreeView* list, QMenu* menu) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
}

} // namespace

void TMainForm::createAnnotationLists() {
    m_annotations = std::make_unique<AnnotationModel>(
        AnnotationFields{m_state.HotShotCount, m_state.HotSpotCount, m_state.MovieCaptionCount,
                         m_state.AnnotationsModified, MediaPosition, NewCaptionMarkOut});
    // The row-count functions below capture this reference and the list models are built on the
    // same object. Replacing m_annotations later would leave those functions referring to a
    // destroyed model.
    AnnotationModel& model = *m_annotations;
    MoviePanelControls& ui = m_ui.movie;

    m_hotShotRows = new HotShotListModel(model, this);
    m_hotShotRows->showRows(HotShotDesignRows);
    // The look receives a function instead of a number, so the count can be asked for again after
    // hot shots are added or deleted. That count is separate from the number of rows on show,
    // which starts at the design count.
    auto* hotShotLook = new AnnotationListLook([&model] { return model.HotShotRows(); }, this);
    hotShotLook->setEntryIcon(QIcon(QStringLiteral(":/icons/hot-shot.png")));
    hotShotLook->setSourceModel(m_hotShotRows);
    ui.vstclips->setModel(hotShotLook);
    ui.vstclips->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    m_hotSpotRows = new HotSpotListModel(model, this);
    m_hotSpotRows->showRows(HotSpotDesignRows);
    auto* hotSpotLook = new AnnotationListLook([&model] { return model.HotSpotRows(); }, this);
    hotSpotLook->setColumnBackground(0, QColor(228, 228, 228));
    hotSpotLook->setSourceModel(m_hotSpotRows);
    QTreeView* hotSpots = ui.vsthotspots;
    hotSpots->setModel(hotSpotLook);
    hotSpots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = hotSpots->header();
    header->setFixedHeight(HotSpotHeaderHeight);
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A tree view stretches its last column by default; with that off, the last column keeps the
    // width set for it below.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(8);
    // Header sections exist only once the view has a model, so the widths have to be set after
    // setModel(); before it these calls would have no effect.
    for (int column = 0; column < int(HotSpotColumnWidths.size()); ++column)
        header->resizeSection(column, HotSpotColumnWidths[std::size_t(column)]);

    m_captionRows = new MovieCaptionListModel(model, this);
    // The captions have no look in between: the view works directly on the caption model, so its
    // rows and the model's rows are the same.
    ui.vstmoviecaps->setModel(m_captionRows);
    ui.vstmoviecaps->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::SelectedClicked);
}

void TMainForm::connectAnnotationHandlers() {
    const MainFormItems& it = m_ui.items;
    MoviePanelControls& ui = m_ui.movie;
    connectItems({it.TBItem142}, &TMainForm::TBItem142Click);
    connectItems({it.TBItem138}, &TMainForm::TBItem138Click);
    connectItems({it.TBItem139}, &TMainForm::TBItem139Click);
    connectItems({it.TBItem148}, &TMainForm::TBItem148Click);
    connectItems({it.TBItem149}, &TMainForm::TBItem149Click);
    connectItems({it.TBItem140}, &TMainForm::TBItem140Click);
    // Three items share one handler, but the handler reads and flips only the mark of TBItem144,
    // whichever of them was clicked. The hot spot items further down work the same way around
    // TBItem159.
    connectItems({it.TBItem144, it.TBItem136, it.TBItem153}, &TMainForm::TBItem144Click);
    connectItems({it.TBItem189}, &TMainForm::TBItem189Click);
    connectItems({it.TBItem188}, &TMainForm::TBItem188Click);
    connectItems({it.TBItem187}, &TMainForm::TBItem187Click);
    connectItems({it.TBItem186}, &TMainForm::TBItem186Click);
    connectItems({it.TBItem170}, &TMainForm::TBItem170Click);
    connectItems({it.TBItem159, it.TBItem163, it.TBItem154}, &TMainForm::TBItem159Click);
    connectItems({it.TBItem171}, &TMainForm::TBItem171Click);
    connectItems({it.TBItem165}, &TMainForm::TBItem165Click);
    connectItems({it.TBItem168}, &TMainForm::TBItem168Click);
    connectItems({it.TBItem164, it.TBItem182}, &TMainForm::TBItem164Click);
    connectItems({it.TBItem141, it.TBItem172, it.TBItem169}, &TMainForm::TBItem141Click);
    connectItems({it.TBItem137}, &TMainForm::TBItem137Click);
    // Playing and going to hot shots, hot spots and captions, adding hot
    // spots, their keyframes and play points, and the rectangle buttons have
    // no action yet: their items and buttons are left unconnected.
    attachMenu(ui.vstclips, m_ui.menus.TBPopupMenu6);
    attachMenu(ui.vsthotspots, m_ui.menus.TBPopupMenu7);
    attachMenu(ui.vstmoviecaps, m_ui.menus.TBPopupMenu8);
}

// Hot shot list

// A new hot shot from where the movie is; the list is rebuilt around it.
void TMainForm::TBItem137Click() {
    // MovieMode is tested first, so AddHotShot() is not even called outside it. When the model
    // refuses the new hot shot, the rows are left alone.
    if (!m_state.MovieMode || !m_annotations->AddHotShot())
        return;
    m_hotShotRows->resetRows();
}

void TMainForm::TBItem142Click() {
    QTreeView* list = m_ui.movie.vstclips;
    if (!m_state.MovieMode || currentRow(list) < 0)
        return;
    // The list's entries are not editable: no editor opens.
    list->edit(list->currentIndex());
}

void TMainForm::TBItem138Click() {
    const int row = currentRow(m_ui.movie.vstclips);
    if (m_state.MovieMode && row >= 0)
        m_hotShotRows->markRow(row, HotShotMark::In);
}

void TMainForm::TBItem139Click() {
    const int row = currentRow(m_ui.movie.vstclips);
    if (m_state.MovieMode && row >= 0)
        m_hotShotRows->markRow(row, HotShotMark::Out);
}

// The rows stay; the hot shot moves one place and the selection goes with it.
void TMainForm::TBItem148Click() {
    QTreeView* list = m_ui.movie.vstclips;
    const int row = currentRow(list);
    // The move itself comes last in the condition because it changes the model: it runs only after
    // the other tests have passed. Row 0 has no place above it, so the lowest row accepted is 1; a
    // hot shot in row 3 goes to row 2 and the selection follows it there.
    if (!m_state.MovieMode || row < 1 || !m_hotShotRows->moveUp(row))
        return;
    makeCurrentRow(list, row - 1);
    list->viewport()->update();
}

void TMainForm::TBItem149Click() {
    QTreeView* list = m_ui.movie.vstclips;
    const int row = currentRow(list);
    // There is no test for the last row here: the handler relies on moveDown() returning false
    // when the hot shot cannot go further down.
    if (!m_state.MovieMode || row < 0 || !m_hotShotRows->moveDown(row))
        return;
    makeCurrentRow(list, row + 1);
    list->viewport()->update();
}

void TMainForm::TBItem140Click() {
    const int row = currentRow(m_ui.movie.vstclips);
    // The list can show more rows than there are hot shots, so the row is checked against the
    // model as well. If HotShotRows() returns 3, rows 0 to 2 pass and row 3 is refused, before any
    // question is asked.
    if (!m_state.MovieMode || row < 0 || row >= m_annotations->HotShotRows())
        return;
    if (!m_env.fileCommandPrompts->confirm(QString::fromLatin1(DeleteHotShotQuestion)))
        return;
    m_annotations->DeleteHotShot(row);
    m_hotShotRows->resetRows();
}

void TMainForm::TBItem144Click() {
    // In any ViewMode but 1 the click changes neither the mark nor the panel, so the two stay as
    // they were.
    if (!m_state.MovieMode || m_state.ViewMode != 1)
        return;
    QAction* mark = m_ui.items.TBItem144;
    mark->setChecked(!mark->isChecked());
    // The panel follows the mark just flipped instead of its own visibility, which keeps the menu
    // and the window in step.
    m_ui.movie.PanelClipList->setVisible(mark->isChecked());
}

void TMainForm::TBItem189Click() {
    placeClipList(ClipListSide::Left);
}

void TMainForm::TBItem188Click() {
    placeClipList(ClipListSide::Right);
}

void TMainForm::TBItem187Click() {
    placeClipList(ClipListSide::Top);
}

void TMainForm::TBItem186Click() {
    placeClipList(ClipListSide::Bottom);
}

// The body lays out the picture area first and the hot shot list second, so
// the direction alone decides the side the list takes.
void TMainForm::placeClipList(ClipListSide side) {
    if (!m_state.MovieMode)
        return;
    const std::optional<ClipListPlacement> placement =
        ClipListPlacementFor(side, m_state.ViewMode, m_ui.movie.RzPanel5->width());
    // No placement for this side, view mode and panel width means the list stays where it is, with
    // its present size limits.
    if (!placement)
        return;
    QFrame* clips = m_ui.movie.PanelClipList;
    switch (placement->Side) {
    case ClipListSide::Left:
        // With RightToLeft the first entry, the picture area, goes to the right, which leaves the
        // left side to the list. Top works the same way through BottomToTop.
        m_movieBody->setDirection(QBoxLayout::RightToLeft);
        break;
    case ClipListSide::Right:
        m_movieBody->setDirection(QBoxLayout::LeftToRight);
        break;
    case ClipListSide::Top:
        m_movieBody->setDirection(QBoxLayout::BottomToTop);
        break;
    case ClipListSide::Bottom:
        m_movieBody->setDirection(QBoxLayout::TopToBottom);
        break;
    }
    // A fixed size sets both the minimum and the maximum, so the limits of the earlier side must
    // be lifted. Going from the left to the top, the old fixed width would otherwise keep the list
    // a narrow strip instead of letting it span the body.
    if (placement->Height) {
        clips->setMinimumWidth(0);
        clips->setMaximumWidth(QWIDGETSIZE_MAX);
        clips->setFixedHeight(*placement->Height);
    } else {
        clips->setMinimumHeight(0);
        clips->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Height wins when a placement carries both values: the width was released above and must stay
    // free. With neither value, the earlier width limits remain in force.
    if (placement->Width && !placement->Height)
        clips->setFixedWidth(*placement->Width);
}

// Hot spots

void TMainForm::TBItem170Click() {
    if (!m_state.MovieMode)
        return;
    // Declining the question leaves the hot spots untouched.
    if (!m_env.fileCommandPrompts->confirm(QString::fromLatin1(ClearHotSpotsQuestion)))
        return;
    m_hotSpotRows->clearAll();
}

void TMainForm::TBItem159Click() {
    if (!m_state.MovieMode || m_state.ViewMode != 1)
        return;
    QAction* mark = m_ui.items.TBItem159;
    mark->setChecked(!mark->isChecked());
    m_ui.movie.PanelHotSpots->setVisible(mark->isChecked());
}

// Nothing reads this mark yet: no outline is drawn.
void TMainForm::TBItem171Click() {
    if (!m_state.MovieMode)
        return;
    QAction* mark = m_ui.items.TBItem171;
    mark->setChecked(!mark->isChecked());
}

void TMainForm::FormMouseMove(int x, int y) {
    if (!m_state.MovieMode)
        return;
    // The result is stored in the state record first, and the texts are then built from that
    // stored value, so the captions and the state always describe the same hit.
    m_state.HotSpotUnderMouse = m_annotations->HotSpotAt(x, y);
    const HotSpotHitTexts texts =
        HotSpotHitTextsFor(x, y, m_state.HotSpotUnderMouse, m_state.MediaFileCaption);
    m_ui.movie.RzPanel18->setCaption(texts.HeaderCaption);
    m_ui.movie.Label4->setText(texts.TitleCaption);
    m_ui.status.sbPanel2->setText(texts.StatusText);
}

// Only the window's own client area counts, not its child controls.
void TMainForm::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!childAt(at))
        FormMouseMove(at.x(), at.y());
    // The base class gets the event in either case, so the window's normal mouse handling goes on
    // over child controls too.
    QMainWindow::mouseMoveEvent(event);
}

// Movie captions

void TMainForm::TBItem165Click() {
    // A count equal to the limit is already refused, so the last caption this command can add is
    // the one that brings the count up to MovieCaptionAddLimit.
    if (!m_state.MovieMode || m_state.MovieCaptionCount >= MovieCaptionAddLimit)
        return;
    m_annotations->AddMovieCaption();
    m_captionRows->resetRows();
}

void TMainForm::TBItem168Click() {
    if (!m_state.MovieMode)
        return;
    if (!m_env.fileCommandPrompts->confirm(QString::fromLatin1(ClearMovieCaptionsQuestion)))
        return;
    m_captionRows->clearAll();
}

// Nothing reads this mark yet; the captions come and go with the hot spots.
void TMainForm::TBItem164Click() {
    if (!m_state.MovieMode || m_state.ViewMode != 1)
        return;
    QAction* mark = m_ui.items.TBItem164;
    mark->setChecked(!mark->isChecked());
}

} // namespace vistrel
