/*
 * Computes the rectangle to remember when a view mode is left and the bounds to use in small mode,
 * from plain numbers and without touching a window. SmallModeBounds() takes over the kept position
 * and height but not the kept width.
 */
#include "app/core/view_modes.h"

#include <algorithm>

namespace vistrel {

Rect RectOfModeLeft(ViewModeKind leaving, qint32 left, qint32 top, qint32 width, qint32 height) {
    const qint32 keptWidth = leaving == ViewModeKind::Small ? SmallModeWidth : width;
    return rectFromBounds(left, top, keptWidth, height);
}

namespace {

// Edges are exclusive, so rectangles that only touch do not meet, such as one ending at 100 and
// one starting there.
bool Meets(const Rect& a, const Rect& b) {
    return qint64(a.Left) < b.Right && qint64(b.Left) < a.Right && qint64(a.Top) < b.Bottom &&
           qint64(b.Top) < a.Bottom;
}

} // namespace

Rect SmallModeBounds(const Rect& kept, const Rect& workArea, const Rect& virtualScreen) {
    // Hand-edited values may be anything: work in 64 bits.
    const qint64 keptHeight = qint64(kept.Bottom) - kept.Top;
    const qint64 workHeight = std::max<qint64>(qint64(workArea.Bottom) - workArea.Top, 0);
    // The minimum is applied last and so wins over the work area: a kept height of 900 in a work
    // area 300 high becomes 300, then 350.
    const qint64 height = std::max<qint64>(std::min(keptHeight, workHeight), MinimumWindowHeight);
    qint64 left = kept.Left;
    qint64 top = kept.Top;
    // Tests the size the window will get, not the kept one. The far edges are capped so that
    // narrowing to 32 bits cannot wrap.
    const Rect probe{kept.Left, kept.Top,
                     qint32(std::min<qint64>(qint64(kept.Left) + MinimumWindowWidth, INT32_MAX)),
                     qint32(std::min<qint64>(qint64(kept.Top) + height, INT32_MAX))};
    if (!Meets(probe, virtualScreen)) {
        left = workArea.Left;
        top = workArea.Top;
    }
    return Rect{qint32(left), qint32(top), qint32(left + MinimumWindowWidth), qint32(top + height)};
}

} // namespace vistrel
