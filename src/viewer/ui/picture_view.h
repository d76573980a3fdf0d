#pragma once

#include "viewer/core/bitmap32.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <memory>

namespace vistrel {

class ReducedLevels;

// The scrollable, scalable picture view. It shows its own Bitmap32 at a scale
// (1 = one picture pixel per control pixel) over black, centred where the
// scaled picture is smaller than the view, and paints only what is exposed.
// It reports the mouse but does not pan or zoom by itself: its owner does.
//
// The scale counts device pixels: at 1 one picture pixel is one device
// pixel, also on screens with several device pixels per control pixel, where
// the picture then looks smaller in control pixels. Scroll values and mouse
// positions stay in control pixels.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit PictureView(QWidget* parent = nullptr);
    ~PictureView() override;

    const Bitmap32& bitmap() const { return bitmap_; }
    // Shows another bitmap (shared, not copied) at the current scale, keeping
    // the scroll values as far as the new range allows; emits changed().
    // Reduced levels made ahead of it are used when they were made from this
    // very bitmap; otherwise a preview on show gives its levels to the
    // scales it serves.
    void setBitmap(const Bitmap32& bitmap, std::shared_ptr<ReducedLevels> premade = {});

    // Shows a picture known so far from its reduced levels only (a preview
    // while the whole picture decodes): bitmap() is empty meanwhile, and
    // setBitmap with the whole picture replaces it at the same place.
    void setPreview(std::shared_ptr<ReducedLevels> levels);
    bool showsPreview() const { return levels_ != nullptr && bitmap_.isEmpty(); }
    // The size of the picture on show (of the whole picture for a preview).
    QSize pictureSize() const;

    float scale() const { return scale_; }
    // Recomputes the scroll range and repaints, keeping the picture point at
    // the centre of the view in place. Values that are not above 0 or not
    // finite are ignored.
    void setScale(float scale);

    // Scrolls by screen pixels: positive dx shows more of the right side,
    // positive dy more of the bottom. Clamped to the scroll range.
    void scrollBy(int dx, int dy);

    // Painting is suspended until the outermost endUpdate, which repaints once.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updateDepth_ > 0; }

    // The room for the picture when no scroll bar shows: what a fitted
    // picture may fill.
    int controlWidth() const;
    int controlHeight() const;
    // Device pixels per control pixel: the scale that fills the room is the
    // fit in control pixels times this.
    qreal deviceRatio() const;

    // Where the scaled picture lies, in control pixels (partly outside the
    // view when scrolled).
    QRect pictureRect() const;

signals:
    void changed();
    // Positions in control pixels.
    void mouseDown(Qt::MouseButton button, QPoint position);
    void mouseMove(Qt::MouseButtons buttons, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScrollRanges();
    // A new picture (or none): new ranges, a repaint, changed().
    void pictureReplaced();
    QSize scaledSize() const;
    QPoint origin() const;
    QPoint controlPosition(QPointF viewportPosition) const;
    void startBackgroundLevels();

    Bitmap32 bitmap_;
    std::shared_ptr<ReducedLevels> levels_; // may be kept by the picture cache too
    float scale_ = 1.0f;
    int updateDepth_ = 0;
    bool settingScroll_ = false; // a full repaint follows; no partial scroll
    QImage frame_;               // reused between paints: a fresh 8 MB buffer costs page faults
};

} // namespace vistrel
