#pragma once

#include "app/core/rect.h"

#include <QObject>
#include <QPoint>

class QScreen;

namespace vistrel {

// The desktop geometry the window relies on: the primary screen's work area
// (desktop less panels) and the virtual screen spanning every monitor.
class ScreenMetrics : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual Rect workArea() const = 0;
    virtual Rect virtualScreen() const = 0;
    // The work area of the screen holding a point; the primary one's when
    // no screen does.
    virtual Rect workAreaAt(QPoint) const { return workArea(); }
signals:
    // The work area may have changed (panel moved, screen added or removed).
    void workAreaChanged();
};

class QtScreenMetrics final : public ScreenMetrics {
    Q_OBJECT
public:
    explicit QtScreenMetrics(QObject* parent = nullptr);
    Rect workArea() const override;
    Rect virtualScreen() const override;
    Rect workAreaAt(QPoint point) const override;

private:
    void watchPrimaryScreen(QScreen* screen);
};

} // namespace vistrel
