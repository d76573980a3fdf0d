#pragma once

#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

namespace vistrel {

// The raised grip drawn on a splitter bar, in the bar's own coordinates.
// Left, Top, Right, Bottom with Right and Bottom exclusive.
struct GripRect {
    int Left, Top, Right, Bottom;
};
GripRect HorizontalBarGrip(int barWidth);  // bars that lie across (folders / files)
GripRect VerticalBarGrip(int barHeight);   // the bar between side panel and picture

// A splitter whose bars are named controls with a painter of our choosing.
// It resizes live while dragged and never snaps a panel closed.
class GripSplitter : public QSplitter {
    Q_OBJECT
public:
    using Painter = std::function<void(QSplitterHandle* bar, QPainter& painter)>;
    GripSplitter(Qt::Orientation orientation, int barThickness, QWidget* parent = nullptr);

    // Names bar `index` (between widget index-1 and index) and sets its painter.
    void setBar(int index, const QString& objectName, Painter painter);

protected:
    QSplitterHandle* createHandle() override;
};

class GripSplitterBar : public QSplitterHandle {
    Q_OBJECT
public:
    GripSplitterBar(Qt::Orientation orientation, QSplitter* parent);
    void setPainter(GripSplitter::Painter painter) { m_painter = std::move(painter); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GripSplitter::Painter m_painter;
};

// Draws a raised 3-D frame of width 1: highlight on top and left, shadow on
// bottom and right.
void DrawRaisedFrame(QPainter& painter, const GripRect& rect, const QColor& highlight, const QColor& shadow);

} // namespace vistrel
