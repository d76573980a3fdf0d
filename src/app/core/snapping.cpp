#include "app/core/snapping.h"

#include <algorithm>

namespace vistrel {

qint32 UsableSnapThreshold(qint64 stored) {
    return qint32(std::clamp<qint64>(stored, 0, 50));
}

namespace {

// One axis: the start of the window, its extent and the work area's bounds.
qint64 SnapAxis(qint64 start, qint64 extent, qint64 low, qint64 high, qint64 threshold) {
    if (extent > high - low)
        return low;
    if (low + threshold >= start)
        return low;
    if (start + extent >= high - threshold)
        return high - extent;
    return start;
}

} // namespace

SnapPosition SnapToWorkArea(const Rect& window, const Rect& workArea, qint32 threshold) {
    const qint64 t = UsableSnapThreshold(threshold);
    const qint64 width = qint64(window.Right) - window.Left;
    const qint64 height = qint64(window.Bottom) - window.Top;
    const qint64 x = SnapAxis(window.Left, width, workArea.Left, workArea.Right, t);
    const qint64 y = SnapAxis(window.Top, height, workArea.Top, workArea.Bottom, t);
    // Every result is one of the inputs or an edge less a size that fits.
    return {qint32(x), qint32(y)};
}

} // namespace vistrel
