#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace vistrel {

// Paints the movie's latest frame fitted and centred on black, or a message
// when there is no frame to show, and tells where the pointer is in the
// video's own pixels, for the hot spots.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget* parent = nullptr);

    void setFrame(const QImage& frame);
    void setMessage(const QString& message);
    void clear();
    const QImage& frame() const { return m_frame; }
    QString message() const { return m_message; }

    // Where the frame is painted, in the widget.
    QRect frameRect() const;
    // A widget point in video pixels; nothing off the picture.
    std::optional<QPoint> videoPoint(QPoint widgetPoint) const;

signals:
    void pointerMoved(QPoint videoPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_frame;
    QString m_message;
};

} // namespace vistrel
