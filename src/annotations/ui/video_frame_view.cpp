/*
 * Keeps one frame and one message and repaints from them: each setter stores its value and calls
 * update(), which queues a repaint, so paintEvent() draws whatever is stored by then. frameRect()
 * alone decides the picture's place, both for painting and for turning pointer positions into
 * video pixels, so the two agree. The layout is worked out anew on each call, so a resize needs no
 * extra work here.
 */
#include "annotations/ui/video_frame_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace vistrel {

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VideoFrameView"));
    setAccessibleName(QStringLiteral("Movie"));
    // Qt no longer clears the background before painting, so paintEvent() has to cover the whole
    // widget; its black fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events would arrive only while a mouse button is held.
    setMouseTracking(true);
    setMinimumSize(16, 16);
}

void VideoFrameView::setFrame(const QImage& frame) {
    m_frame = frame;
    m_message.clear();
    update();
}

void VideoFrameView::setMessage(const QString& message) {
    m_message = message;
    setAccessibleDescription(message);
    update();
}

void VideoFrameView::clear() {
    m_frame = QImage();
    m_message.clear();
    setAccessibleDescription(QString());
    update();
}

QRect VideoFrameView::frameRect() const {
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return {};
    QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    // A very flat frame can scale to nothing: 2000x1 in a 100x100 widget gives a height of 0. At
    // least 1 pixel keeps the rectangle from being empty.
    fitted = fitted.expandedTo(QSize(1, 1));
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

std::optional<QPoint> VideoFrameView::videoPoint(QPoint widgetPoint) const {
    const QRect shown = frameRect();
    if (shown.isEmpty() || !shown.contains(widgetPoint))
        return std::nullopt;
    // Division rounds down, so the result stays below the frame's width: a 640-wide frame shown
    // 320 wide maps offset 319 to 638. The product is taken in 64 bits so that it cannot overflow.
    const qint64 x = qint64(widgetPoint.x() - shown.left()) * m_frame.width() / shown.width();
    const qint64 y = qint64(widgetPoint.y() - shown.top()) * m_frame.height() / shown.height();
    return QPoint(int(x), int(y));
}

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frameRect(), m_frame);
    }
    if (!m_message.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_message);
    }
}

void VideoFrameView::mouseMoveEvent(QMouseEvent* event) {
    if (const std::optional<QPoint> at = videoPoint(event->position().toPoint()))
        emit pointerMoved(*at);
    QWidget::mouseMoveEvent(event);
}

} // namespace vistrel
