// Zoom by steps, presets, original size and fit; pan and zoom by dragging.
#include "app/ui/main_form.h"
#include "viewer/core/zoom_rules.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace vistrel {

void TMainForm::UpdateZoomCaption() {
    m_ui.items.TBSubmenuItem5->setText(ZoomCaptionText(m_ui.picture.ivlarge->scale()));
    // The movie panel has no picture size of its own in this release.
    m_ui.items.TBSubmenuItem11->setText(ZoomCaptionText(1.0f));
}

// While a preview is on show, PictureFileLoaded is still to come and sets its own scale, which
// would overwrite a zoom made now. The choice is therefore kept and run there once the whole
// picture is in place; ClearViewer or a failed load drops it. Callers must return at once on true.
bool TMainForm::zoomWaitsForWholePicture(std::function<void()> zoom) {
    if (!m_ui.picture.ivlarge->showsPreview())
        return false;
    m_zoomAfterWholePicture = std::move(zoom); // the latest choice wins
    return true;
}

// One click eases through a few scales, letting the view paint each one.
void TMainForm::zoomByOneClick(bool in) {
    if (zoomWaitsForWholePicture([this, in] { zoomByOneClick(in); }))
        return;
    if (m_ui.picture.ivlarge->bitmap().isEmpty() || m_zoomEasing)
        return;
    // processEvents below can deliver another zoom click; with this flag set, that click is
    // dropped instead of starting a second easing inside the first.
    m_zoomEasing = true;
    ZoomEasing easing(m_ui.picture.ivlarge->scale(),
                      in ? ZoomEasing::Direction::In : ZoomEasing::Direction::Out);
    while (const std::optional<float> scale = easing.next(m_ui.picture.ivlarge->scale())) {
        m_ui.picture.ivlarge->setScale(*scale);
        QCoreApplication::processEvents();
    }
    m_zoomEasing = false;
    UpdateZoomCaption();
}

void TMainForm::TBItem74Click() {
    zoomByOneClick(true);
}

void TMainForm::TBItem75Click() {
    zoomByOneClick(false);
}

void TMainForm::TBItem71Click() {
    if (zoomWaitsForWholePicture([this] { TBItem71Click(); }))
        return;
    if (m_ui.picture.ivlarge->bitmap().isEmpty())
        return;
    m_ui.picture.ivlarge->setScale(1.0f);
    // This lasts beyond the current picture: PictureFileLoaded then opens later ones at scale 1,
    // and LoadPictureFile asks for no preview.
    m_state.AlwaysFitToWindow = false;
    UpdateZoomCaption();
}

void TMainForm::TBItem72Click() {
    if (zoomWaitsForWholePicture([this] { TBItem72Click(); }))
        return;
    if (m_ui.picture.ivlarge->bitmap().isEmpty())
        return;
    m_state.AlwaysFitToWindow = true;
    m_ui.picture.ivlarge->setScale(fittedScale());
    UpdateZoomCaption();
}

// The scale counts device pixels; the fit rule and its margin count control pixels.
float TMainForm::fittedScale() const {
    // The size comes from the view and not from m_sourceBitmap, which is still empty when
    // PicturePreviewed calls this, so the view must be given its picture or preview first. With a
    // device ratio of 2, a fit of 0.25 in control pixels becomes a scale of 0.5.
    const PictureView* view = m_ui.picture.ivlarge;
    const QSize picture = view->pictureSize();
    return FitScale(view->controlWidth(), view->controlHeight(), picture.width(), picture.height()) *
           float(view->deviceRatio());
}

void TMainForm::ZoomPresetClick(QAction* sender) {
    // The action may be deleted while the choice waits; the QPointer is then null and the choice
    // is dropped.
    if (zoomWaitsForWholePicture([this, preset = QPointer<QAction>(sender)] {
            if (preset)
                ZoomPresetClick(preset);
        }))
        return;
    if (m_ui.picture.ivlarge->bitmap().isEmpty())
        return;
    // AlwaysFitToWindow stays as it is, so with fit on the next picture still opens fitted.
    m_ui.picture.ivlarge->setScale(PresetScale(sender->data().toInt()));
    UpdateZoomCaption();
}

void TMainForm::ivlargeMouseDown(Qt::MouseButton, QPoint position) {
    m_lastMouse = position;
}

void TMainForm::ivlargeMouseMove(Qt::MouseButtons buttons, QPoint position) {
    if (m_ui.picture.ivlarge->bitmap().isEmpty())
        return;
    if (buttons & Qt::LeftButton) {
        // The picture follows the pointer.
        m_ui.picture.ivlarge->scrollBy(m_lastMouse.x() - position.x(), m_lastMouse.y() - position.y());
        m_lastMouse = position;
    }
    if (buttons & Qt::RightButton) {
        // m_lastMouse moves on below even when no scale comes back, so each event is judged by its
        // own step and small ones do not add up.
        if (const std::optional<float> scale =
                DragZoomScale(m_ui.picture.ivlarge->scale(), m_lastMouse.y(), position.y())) {
            m_ui.picture.ivlarge->setScale(*scale);
            UpdateZoomCaption();
        }
        m_lastMouse = position;
    }
}

void TMainForm::connectZoomHandlers() {
    auto on = [this](std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
        for (QAction* a : items)
            connect(a, &QAction::triggered, this, handler);
    };
    const MainFormItems& it = m_ui.items;
    on({it.TBItem74, it.TBItem54, it.TBItem130}, &TMainForm::TBItem74Click);
    on({it.TBItem75, it.TBItem55, it.TBItem131}, &TMainForm::TBItem75Click);
    on({it.TBItem71, it.TBItem51, it.TBItem133}, &TMainForm::TBItem71Click);
    on({it.TBItem72, it.TBItem53, it.TBItem115}, &TMainForm::TBItem72Click);
    // QMenu::triggered passes the chosen action, so one connection per menu serves all its
    // presets.
    for (QMenu* presets : {m_ui.menus.TBSubmenuItem5Menu, m_ui.menus.TBSubmenuItem11Menu})
        connect(presets, &QMenu::triggered, this, &TMainForm::ZoomPresetClick);
    connect(m_ui.picture.ivlarge, &PictureView::mouseDown, this, &TMainForm::ivlargeMouseDown);
    connect(m_ui.picture.ivlarge, &PictureView::mouseMove, this, &TMainForm::ivlargeMouseMove);
}

} // namespace vistrel
