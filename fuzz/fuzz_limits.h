#pragma once

#include <QtGlobal>

namespace vistrel::formats::fuzzing {

// Pictures up to 1 megapixel: enough for every layout, small enough that
// no input reaches libFuzzer's memory limit by asking for a big picture.
constexpr qint64 FuzzPixelLimit = qint64(1) << 20;

} // namespace vistrel::formats::fuzzing
