// The three window layouts: small (a strip with the picture above the
// folders and files), normal, and full screen (the picture alone); and
// snapping the window to the edges of the screen's work area.
#include "annotations/ui/movie_player.h"
#include "app/core/snapping.h"
#include "app/core/view_modes.h"
#include "app/ui/grip_splitter.h"
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/screen_metrics.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QTimer>

#include <vector>

namespace vistrel {

namespace {

constexpr int PanelSmallHeight = 175;

QRect QRectOf(const Rect& r) {
    return QRect(r.Left, r.Top, r.width(), r.height());
}

} // namespace

void TMainForm::connectViewModeHandlers() {
    const MainFormItems& it = m_ui.items;
    const std::pair<std::vector<QAction*>, void (TMainForm::*)()> commands[] = {
        {{it.TBItem79, it.TBItem19, it.TBItem24, it.TBItem120}, &TMainForm::TBItem79Click},
        {{it.TBItem80, it.TBItem20, it.TBItem23, it.TBItem121}, &TMainForm::TBItem80Click},
        {{it.TBItem81, it.TBItem21, it.TBItem22}, &TMainForm::TBItem81Click},
    };
    for (const auto& [items, handler] : commands) {
        for (QAction* a : items) {
            connect(a, &QAction::triggered, this, [this, h = handler] {
                // The marks say the mode, not the last click.
                (this->*h)();
                markViewMode();
            });
        }
    }
}

void TMainForm::markViewMode() {
    const MainFormItems& it = m_ui.items;
    it.TBItem79->setChecked(m_state.ViewMode == 0);
    it.TBItem80->setChecked(m_state.ViewMode == 1);
    it.TBItem81->setChecked(m_state.ViewMode == 2);
    it.TBItem19->setChecked(it.TBItem79->isChecked());
    it.TBItem20->setChecked(it.TBItem80->isChecked());
    it.TBItem21->setChecked(it.TBItem81->isChecked());
}

// Steps shared by the three modes; false when the window is in that mode already.
bool TMainForm::leaveViewMode(qint32 target) {
    if (m_state.ViewMode == target)
        return false;
    const ViewModeKind leaving = ViewModeKind(m_state.ViewMode);
    // The frame's size as the window manager draws it around a plain window;
    // a full-screen one has none.
    if (!(windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)))
        m_frameOffset = geometry().topLeft() - pos();
    if (leaving == ViewModeKind::FullScreen) {
        m_state.FullScreenRect = rectFromBounds(windowLeft(), windowTop(), windowWidth(), windowHeight());
        showNormal();
    } else if (leaving == ViewModeKind::Normal) {
        // A maximized window is kept by its place before it was maximized,
        // and maximized again on the way back.
        m_normalWasMaximized = isMaximized();
        // Left and top are the frame's, width and height the client's, as stored.
        QRect normal(pos(), size());
        if (m_normalWasMaximized)
            normal =
                QRect(normalGeometry().topLeft() - (geometry().topLeft() - pos()), normalGeometry().size());
        m_state.NormalWindowRect =
            RectOfModeLeft(leaving, normal.x(), normal.y(), normal.width(), normal.height());
        if (m_normalWasMaximized)
            showNormal();
    } else {
        m_state.PrevWindowsRect_sm =
            RectOfModeLeft(leaving, windowLeft(), windowTop(), windowWidth(), windowHeight());
    }
    // A movie on show keeps playing in the new mode; only a movie mode with
    // nothing open ends here.
    if (m_state.MovieMode && !(m_player && m_player->isOpen())) {
        m_mediaTimer->stop();
        m_state.MovieMode = false;
    }
    m_state.ViewMode = target;
    setMaximumWidth(target == 0 ? MinimumWindowWidth : QWIDGETSIZE_MAX);
    placePicturePanels(target == 0);
    return true;
}

// The picture and movie panels live in PanelSmall in small mode, beside the
// side panel otherwise.
void TMainForm::placePicturePanels(bool small) {
    QFrame* large = m_ui.picture.PanelLarge;
    QFrame* movie = m_ui.movie.PanelMovie;
    auto* target = static_cast<QBoxLayout*>((small ? m_ui.side.PanelSmall : m_ui.top.PictureArea)->layout());
    for (QFrame* panel : {large, movie}) {
        if (target->indexOf(panel) < 0)
            target->addWidget(panel);
        panel->setFrameStyle(small ? QFrame::NoFrame : QFrame::Box | QFrame::Sunken);
        if (panel->layout())
            panel->layout()->setContentsMargins(QMargins() + (small ? 0 : 4));
    }
}

void TMainForm::TBItem79Click() {
    if (!leaveViewMode(0))
        return;
    const MainFormItems& it = m_ui.items;
    m_ui.movie.RzPanel7->hide();
    placeTransportButtons();
    m_ui.picture.PanelNotes->hide();
    m_ui.picture.Splitter4->hide();
    m_ui.top.PanelMenuBar->show();
    m_ui.top.PanelMainToolbar->setVisible(it.TBItem7->isChecked());
    m_ui.top.Splitter3->hide();
    m_ui.top.PictureArea->hide();
    m_ui.side.PanelSide->show();
    m_ui.side.PanelSmall->show();
    m_ui.side.Splitter2->show();
    m_ui.side.SideSplitter->setSizes(
        {PanelSmallHeight, qMax(1, m_ui.side.SideSplitter->height() - PanelSmallHeight)});
    // The frame the window manager adds must fit on the work area too.
    Rect work = m_env.screens->workArea();
    work.Bottom -= frameGeometry().height() - height();
    applyModeBounds(
        QRectOf(SmallModeBounds(m_state.PrevWindowsRect_sm, work, m_env.screens->virtualScreen())));
    for (QAction* a : {it.TBItem70, it.TBItem50, it.TBSubmenuItem5})
        a->setVisible(false);
    m_ui.picture.RzPanel15->hide();
    it.TBItem30->setEnabled(false);
    for (QAction* a : {it.TBItem24, it.TBItem23, it.TBItem22, it.TBItem120, it.TBItem121})
        a->setVisible(false);
    markViewMode();
    TBItem72Click();
}

void TMainForm::TBItem80Click() {
    if (!leaveViewMode(1))
        return;
    const MainFormItems& it = m_ui.items;
    m_ui.movie.RzPanel7->show();
    placeTransportButtons();
    m_ui.top.PanelMainToolbar->setVisible(it.TBItem7->isChecked());
    m_ui.top.PanelMenuBar->show();
    m_ui.top.PictureArea->show();
    m_ui.picture.PanelLarge->show();
    m_ui.top.Splitter3->show();
    m_ui.side.PanelSide->show();
    m_ui.side.PanelSmall->hide();
    m_ui.side.Splitter2->hide();
    it.TBItem50->setVisible(true);
    it.TBSubmenuItem5->setVisible(true);
    m_ui.picture.RzPanel15->show();
    it.TBItem30->setEnabled(true);
    for (QAction* a : {it.TBItem24, it.TBItem23, it.TBItem22, it.TBItem120, it.TBItem121})
        a->setVisible(false);
    markViewMode();
    applyModeBounds(QRectOf(m_state.NormalWindowRect));
    applyPanelSizes();
    if (m_normalWasMaximized)
        showMaximized();
}

// The window system's own full-screen state: bounds set to the screen would
// run the status bar off it under most window managers.
void TMainForm::TBItem81Click() {
    if (!leaveViewMode(2))
        return;
    const MainFormItems& it = m_ui.items;
    m_ui.movie.RzPanel7->show();
    placeTransportButtons();
    m_ui.top.PanelMenuBar->hide();
    m_ui.top.PanelMainToolbar->hide();
    m_ui.top.PictureArea->show();
    m_ui.picture.PanelLarge->show();
    m_ui.side.PanelSide->hide();
    m_ui.top.Splitter3->hide();
    m_ui.side.PanelSmall->hide();
    m_ui.side.Splitter2->hide();
    showFullScreen();
    it.TBItem50->setVisible(true);
    it.TBSubmenuItem5->setVisible(true);
    m_ui.picture.RzPanel15->show();
    it.TBItem30->setEnabled(true);
    for (QAction* a : {it.TBItem24, it.TBItem23, it.TBItem22, it.TBItem120, it.TBItem121})
        a->setVisible(true);
    markViewMode();
    TBItem72Click();
}

// Bounds of a mode: the window's least size still applies, and the frame
// the window manager adds is outside them, as for any move.
void TMainForm::applyModeBounds(const QRect& bounds) {
    const QSize size(qMax(bounds.width(), minimumWidth()), qMax(bounds.height(), minimumHeight()));
    // Placed by the client's corner: just after full screen the frame may
    // not be back yet, and move() would count without it.
    setGeometry(QRect(bounds.topLeft() + m_frameOffset, size));
}

// Under X11 a title-bar drag is heard of once, at the drop; the window is
// then moved onto the work area of the screen holding its centre.
void TMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!m_state.FSnapToDesk || m_snapping || !isVisible() || !snappingPossible())
        return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect frame = frameGeometry();
    const Rect bounds = rectFromBounds(frame.x(), frame.y(), frame.width(), frame.height());
    const SnapPosition to =
        SnapToWorkArea(bounds, m_env.screens->workAreaAt(frame.center()), m_state.FThreshold);
    if (to.x == frame.x() && to.y == frame.y())
        return;
    m_snapping = true;
    // move() places the frame's top-left corner.
    move(to.x, to.y);
    m_snapping = false;
}

// Wayland tells a program nothing of where its window is.
bool TMainForm::snappingPossible() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace vistrel
