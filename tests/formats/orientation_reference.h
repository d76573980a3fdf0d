#pragma once

// The eight orientations by their definitions, one pixel at a time: the
// reference that the tiled remaps and the decoders are held against.

#include "formats/common/orientation.h"

#include <QImage>

#include <utility>

namespace vistrel::formats::testing {

// The stored pixel (of a stored w x h picture) that shows at (x, y).
inline std::pair<int, int> StoredPoint(Orientation o, int x, int y, int w, int h) {
    switch (o) {
    case Orientation::TopLeft:
        return {x, y};
    case Orientation::TopRight:
        return {w - 1 - x, y};
    case Orientation::BottomRight:
        return {w - 1 - x, h - 1 - y};
    case Orientation::BottomLeft:
        return {x, h - 1 - y};
    case Orientation::LeftTop:
        return {y, x};
    case Orientation::RightTop:
        return {y, h - 1 - x};
    case Orientation::RightBottom:
        return {w - 1 - y, h - 1 - x};
    case Orientation::LeftBottom:
        return {w - 1 - y, x};
    }
    return {x, y};
}

inline QImage UprightByDefinition(const QImage& stored, Orientation o) {
    const int w = stored.width();
    const int h = stored.height();
    const bool swap = SwapsAxes(o);
    QImage upright(swap ? h : w, swap ? w : h, QImage::Format_ARGB32);
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x) {
            const auto [sx, sy] = StoredPoint(o, x, y, w, h);
            upright.setPixel(x, y, stored.pixel(sx, sy));
        }
    }
    return upright;
}

} // namespace vistrel::formats::testing
