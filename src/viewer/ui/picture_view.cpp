#include "viewer/ui/picture_view.h"

#include "viewer/core/huge_page_buffer.h"
#include "viewer/core/reduced_levels.h"
#include "viewer/core/view_geometry.h"
#include "viewer/core/view_render.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace vistrel {

namespace {

constexpr int ScrollStep = 20;

bool IsWholeRatio(qreal ratio) { return ratio == std::floor(ratio); }

} // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setAccessibleName(QStringLiteral("Picture"));
    setFrameShape(QFrame::NoFrame);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::Base, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // Every viewport pixel is painted, so Qt may scroll by moving pixels.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::OpenHandCursor);
    horizontalScrollBar()->setSingleStep(ScrollStep);
    verticalScrollBar()->setSingleStep(ScrollStep);
}

PictureView::~PictureView() {
    // Its build reports to this view: stopped before this object starts to go away.
    if (levels_)
        levels_->stopBackgroundBuild();
}

void PictureView::setBitmap(const Bitmap32& bitmap, std::shared_ptr<ReducedLevels> premade) {
    if (levels_)
        levels_->stopBackgroundBuild();
    std::shared_ptr<ReducedLevels> preview = showsPreview() ? std::move(levels_) : nullptr;
    bitmap_ = bitmap;
    if (bitmap_.isEmpty()) {
        levels_ = nullptr;
    } else if (premade && premade->sourceKey() == bitmap_.cacheKey()) {
        levels_ = std::move(premade);
    } else {
        levels_ = std::make_shared<ReducedLevels>(bitmap_);
        // The whole picture takes the preview's place without a visible change.
        if (preview)
            levels_->adoptLevelsOf(*preview);
    }
    pictureReplaced();
}

void PictureView::setPreview(std::shared_ptr<ReducedLevels> levels) {
    if (levels_)
        levels_->stopBackgroundBuild();
    bitmap_ = Bitmap32();
    levels_ = std::move(levels);
    pictureReplaced();
}

void PictureView::pictureReplaced() {
    settingScroll_ = true;
    updateScrollRanges();
    settingScroll_ = false;
    viewport()->update();
    emit changed();
}

QSize PictureView::pictureSize() const {
    return levels_ ? QSize(levels_->width(), levels_->height()) : QSize(bitmap_.Width(), bitmap_.Height());
}

void PictureView::setScale(float scale) {
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    const QSize oldSize = scaledSize();
    const float oldScale = scale_;
    const QSize view = viewport()->size();
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    scale_ = scale;
    settingScroll_ = true;
    updateScrollRanges();
    // Ranges first: the scroll bars may have appeared and shrunk the viewport.
    const QSize newSize = scaledSize();
    horizontalScrollBar()->setValue(
        ScrollValueKeepingCentre(h, oldSize.width(), oldScale, newSize.width(), scale_, view.width()));
    verticalScrollBar()->setValue(
        ScrollValueKeepingCentre(v, oldSize.height(), oldScale, newSize.height(), scale_, view.height()));
    settingScroll_ = false;
    viewport()->update();
}

void PictureView::scrollBy(int dx, int dy) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void PictureView::beginUpdate() {
    if (updateDepth_++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void PictureView::endUpdate() {
    if (updateDepth_ == 0)
        return;
    if (--updateDepth_ == 0)
        viewport()->setUpdatesEnabled(true); // schedules one full repaint
}

int PictureView::controlWidth() const { return maximumViewportSize().width(); }

int PictureView::controlHeight() const { return maximumViewportSize().height(); }

qreal PictureView::deviceRatio() const { return viewport()->devicePixelRatioF(); }

QRect PictureView::pictureRect() const {
    const QSize size = scaledSize();
    return QRect(-origin(), size).translated(viewport()->pos());
}

QSize PictureView::scaledSize() const {
    // Control pixels per picture pixel: the scale counts device pixels.
    const double perControl = double(scale_) / deviceRatio();
    const QSize picture = pictureSize();
    return {ScaledExtent(picture.width(), perControl), ScaledExtent(picture.height(), perControl)};
}

QPoint PictureView::origin() const {
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    return {ViewOrigin(horizontalScrollBar()->value(), size.width(), view.width()),
            ViewOrigin(verticalScrollBar()->value(), size.height(), view.height())};
}

void PictureView::updateScrollRanges() {
    const QSize size = scaledSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, ScrollMaximum(size.width(), view.width()));
    verticalScrollBar()->setRange(0, ScrollMaximum(size.height(), view.height()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    settingScroll_ = true;
    updateScrollRanges();
    settingScroll_ = false;
    viewport()->update();
}

void PictureView::scrollContentsBy(int dx, int dy) {
    if (settingScroll_)
        return;
    // Moving the pixels leaves only the uncovered strip to paint; a fractional
    // device ratio would move them by part of a pixel, so repaint all then.
    if (IsWholeRatio(viewport()->devicePixelRatioF()))
        viewport()->scroll(dx, dy);
    else
        viewport()->update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize device = (QSizeF(viewport()->size()) * ratio).toSize();
    if (frame_.size() != device) {
        frame_ = AllocateImage(device.width(), device.height(), QImage::Format_RGB32);
        frame_.setDevicePixelRatio(ratio);
    }
    if (levels_ == nullptr || frame_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    const QPoint at = origin();
    const ViewMapping mapping{double(scale_), at.x() * ratio, at.y() * ratio};
    bool substituted = false;
    const int threads = RenderThreadsFor(scale_);
    for (const QRect& exposed : event->region()) {
        const QRect area = QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio)
                               .toAlignedRect()
                               .intersected(frame_.rect());
        const RenderOutcome outcome = RenderView(*levels_, mapping, frame_, area, LevelAccess::ReadyOnly, threads);
        substituted = substituted || outcome.levelUsed != outcome.levelWanted;
        painter.drawImage(QRectF(QPointF(area.topLeft()) / ratio, QSizeF(area.size()) / ratio), frame_,
                          QRectF(area));
    }
    if (substituted)
        startBackgroundLevels();
}

void PictureView::startBackgroundLevels() {
    // Painted meanwhile from a finer level; repaint once the right one exists.
    // The view outlives the thread: it stops it whenever it lets the levels go.
    levels_->buildInBackground(
        [this] { QMetaObject::invokeMethod(this, [this] { viewport()->update(); }, Qt::QueuedConnection); });
}

QPoint PictureView::controlPosition(QPointF viewportPosition) const {
    return viewport()->mapToParent(viewportPosition.toPoint());
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        viewport()->setCursor(Qt::ClosedHandCursor);
    emit mouseDown(event->button(), controlPosition(event->position()));
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(event->buttons(), controlPosition(event->position()));
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        viewport()->setCursor(Qt::OpenHandCursor);
}

} // namespace vistrel
