#pragma once

#include "app/core/rect.h"

namespace vistrel {

enum class ViewModeKind : qint32 { Small = 0, Normal = 1, FullScreen = 2 };

constexpr qint32 SmallModeWidth = 213;
constexpr qint32 MinimumWindowWidth = 220;
constexpr qint32 MinimumWindowHeight = 350;

// The rectangle kept for the mode being left, from the window's bounds:
// small mode keeps a width of 213 whatever the window's width.
Rect RectOfModeLeft(ViewModeKind leaving, qint32 left, qint32 top, qint32 width, qint32 height);

// The window's bounds in small mode from the kept rectangle: 220 wide (the
// window's least width), as high as kept but at least 350 and at most the
// work area's height; a rectangle that meets none of the screens is put at
// the work area's left and top.
Rect SmallModeBounds(const Rect& kept, const Rect& workArea, const Rect& virtualScreen);

} // namespace vistrel
