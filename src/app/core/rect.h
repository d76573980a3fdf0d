#pragma once

#include <QtGlobal>

namespace vistrel {

// A window rectangle as the design keeps it: Right and Bottom are exclusive,
// unlike QRect. Convert only at the Qt boundary.
struct Rect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;

    qint32 width() const { return Right - Left; }
    qint32 height() const { return Bottom - Top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect rectFromBounds(qint32 left, qint32 top, qint32 width, qint32 height) {
    return Rect{left, top, left + width, top + height};
}

} // namespace vistrel
