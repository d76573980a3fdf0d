// Mirroring and turning the picture on show. The file is never changed; the
// pixels on show then differ from it until another file is shown.
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/vistrel_application.h"
#include "viewer/core/bitmap32_transforms.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QFileInfo>

namespace vistrel {

void TMainForm::connectTransformHandlers() {
    const MainFormItems& it = m_ui.items;
    connect(it.TBItem98, &QAction::triggered, this, &TMainForm::TBItem98Click);
    connect(it.TBItem97, &QAction::triggered, this, &TMainForm::TBItem97Click);
    connect(it.TBItem15, &QAction::triggered, this, &TMainForm::TBItem15Click);
}

// A picture still loading is replaced when it arrives; an empty one has
// nothing to turn.
bool TMainForm::canTransform() const {
    return m_pictureRequest == 0 && !m_sourceBitmap.isEmpty();
}

bool TMainForm::showTransformed(const Bitmap32& result, formats::Orientation turn) {
    if (result.isEmpty()) {
        VistrelApplication::presentError(QStringLiteral("Not enough memory to turn the picture."));
        return false;
    }
    PictureView* view = m_ui.picture.ivlarge;
    // The scale stays; the view keeps its scroll values as far as it can.
    view->beginUpdate();
    m_sourceBitmap = result;
    view->setBitmap(m_sourceBitmap);
    view->endUpdate();
    m_shownTurn = formats::ComposeOrientation(m_shownTurn, turn);
    m_state.ImageTransformed = true;
    if (!m_state.CurrentViewFileName.isEmpty())
        showPictureSize(m_state.CurrentViewFileName);
    return true;
}

void TMainForm::TBItem98Click() {
    if (canTransform())
        showTransformed(FlipHorizontal(m_sourceBitmap), formats::MirrorLeftRight);
}

void TMainForm::TBItem97Click() {
    if (canTransform())
        showTransformed(FlipVertical(m_sourceBitmap), formats::MirrorTopBottom);
}

void TMainForm::TBItem15Click() {
    if (!canTransform())
        return;
    QAction* rotate = m_ui.items.TBItem15;
    int angle = rotate->data().toInt() + 90;
    if (angle > 359)
        angle = 0;
    if (!RotateImage(90))
        return;
    rotate->setData(angle);
    rotate->setToolTip(QString::number(angle));
    rotate->setStatusTip(QString::number(angle));
}

// Only quarter turns counter-clockwise are asked for.
bool TMainForm::RotateImage(int degrees) {
    Q_ASSERT(degrees == 90);
    Q_UNUSED(degrees);
    return showTransformed(Rotate90(m_sourceBitmap), formats::QuarterTurnCounterClockwise);
}

} // namespace vistrel
