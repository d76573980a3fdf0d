#pragma once

#include "viewer/core/bitmap32.h"

namespace vistrel {

// Exact pixel remaps of a W x H bitmap into a new bitmap; an empty bitmap
// gives an empty one.

// dest(x, y) = src(W - 1 - x, y)
Bitmap32 FlipHorizontal(const Bitmap32& source);
// dest(x, y) = src(x, H - 1 - y)
Bitmap32 FlipVertical(const Bitmap32& source);

// A quarter turn counter-clockwise: dest is H wide and W high and
// dest(x, y) = src(W - 1 - y, x).
//
//   a b c d        d h
//   e f g h   ->   c g
//                  b f
//                  a e
//
// The top edge becomes the left edge, the top-right corner the top-left.
Bitmap32 Rotate90(const Bitmap32& source);

} // namespace vistrel
