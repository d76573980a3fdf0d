#pragma once

#include "app/core/rect.h"

namespace vistrel {

// Where the window goes when it is moved with snapping on: an edge that comes
// within `threshold` pixels of the work area's edge (or lies beyond it) is
// pulled onto it; the left and top edges win over the right and bottom ones.
// Only the position changes. A window wider (taller) than the work area goes
// to its left (top) edge, never off the screen. The threshold is taken as
// 0..50 whatever is stored, and the arithmetic cannot overflow.
struct SnapPosition {
    qint32 x;
    qint32 y;
};
SnapPosition SnapToWorkArea(const Rect& window, const Rect& workArea, qint32 threshold);

// The threshold as snapping uses it.
qint32 UsableSnapThreshold(qint64 stored);

} // namespace vistrel
