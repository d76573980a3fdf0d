/*
 * Provides splitters whose bars a caller's function can paint. QSplitter obtains its bars through
 * createHandle, setBar then names a bar and hands it a painter, and paintEvent fills the
 * background before running that painter.
 */
#include "app/ui/grip_splitter.h"

#include <QPainter>

namespace vistrel {

// A bar 300 wide gets a grip from x 50 up to 250; at a width of 100 or less the rectangle is empty
// and DrawRaisedFrame skips it.
GripRect HorizontalBarGrip(int barWidth) { return GripRect{50, 4, barWidth - 50, 7}; }

GripRect VerticalBarGrip(int barHeight) { return GripRect{3, 150, 6, barHeight - 150}; }

void DrawRaisedFrame(QPainter& painter, const GripRect& r, const QColor& highlight, const QColor& shadow) {
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // Right and Bottom are exclusive but drawLine includes its end points, so the last pixel lies
    // one before them.
    const int right = r.Right - 1;
    const int bottom = r.Bottom - 1;
    painter.setPen(QPen(highlight, 1, Qt::SolidLine));
    painter.drawLine(r.Left, r.Top, right, r.Top);
    painter.drawLine(r.Left, r.Top, r.Left, bottom);
    painter.setPen(QPen(shadow, 1, Qt::SolidLine));
    painter.drawLine(right, r.Top, right, bottom);
    painter.drawLine(r.Left, bottom, right, bottom);
}

GripSplitter::GripSplitter(Qt::Orientation orientation, int barThickness, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(barThickness);
    setOpaqueResize(true);
    setChildrenCollapsible(false);
}

QSplitterHandle* GripSplitter::createHandle() { return new GripSplitterBar(orientation(), this); }

void GripSplitter::setBar(int index, const QString& objectName, Painter painter) {
    // The cast holds because createHandle makes only GripSplitterBar. The widgets must be added
    // first, since a bar exists only once its widget does.
    auto* bar = static_cast<GripSplitterBar*>(handle(index));
    bar->setObjectName(objectName);
    bar->setAccessibleName(QStringLiteral("Splitter"));
    bar->setPainter(std::move(painter));
}

GripSplitterBar::GripSplitterBar(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {}

void GripSplitterBar::paintEvent(QPaintEvent* event) {
    if (!m_painter) {
        QSplitterHandle::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    m_painter(this, painter);
}

} // namespace vistrel
