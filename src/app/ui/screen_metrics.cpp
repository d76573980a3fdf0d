/*
 * Answers desktop geometry queries by asking Qt afresh on each call, so no stored rectangle can go
 * stale. Its signal tells listeners to ask again when the primary screen or its available area
 * changes.
 */
#include "app/ui/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace vistrel {

namespace {
// Passes width and height because QRect::right() is x + width - 1: 1919 for a screen 1920 wide at
// 0.
Rect fromQRect(const QRect& r) { return rectFromBounds(r.x(), r.y(), r.width(), r.height()); }
} // namespace

QtScreenMetrics::QtScreenMetrics(QObject* parent) : ScreenMetrics(parent) {
    watchPrimaryScreen(QGuiApplication::primaryScreen());
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
        watchPrimaryScreen(screen);
        emit workAreaChanged();
    });
}

void QtScreenMetrics::watchPrimaryScreen(QScreen* screen) {
    // A screen can become primary more than once; the unique connection keeps its signal from
    // arriving twice.
    if (screen)
        connect(screen, &QScreen::availableGeometryChanged, this, &ScreenMetrics::workAreaChanged,
                Qt::UniqueConnection);
}

Rect QtScreenMetrics::workArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? fromQRect(screen->availableGeometry()) : Rect{};
}

Rect QtScreenMetrics::workAreaAt(QPoint point) const {
    const QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? fromQRect(screen->availableGeometry()) : workArea();
}

Rect QtScreenMetrics::virtualScreen() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? fromQRect(screen->virtualGeometry()) : Rect{};
}

} // namespace vistrel
