#pragma once

#include "viewer/core/bitmap32.h"

#include <QImage>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>

namespace vistrel {

inline void PrintTo(const Bitmap32& bitmap, std::ostream* os) {
    *os << "Bitmap32 " << bitmap.Width() << "x" << bitmap.Height();
}

namespace testing_support {

// Names table-driven cases after their `name` field.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& caseInfo) const {
        return caseInfo.param.name;
    }
};

// A bitmap whose every pixel tells where it came from: x in red, y in green.
inline Bitmap32 Numbered(int width, int height) {
    Bitmap32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(x, y, qRgba(x & 0xff, y & 0xff, (x >> 8) * 16 + (y >> 8), 255));
    return bitmap;
}

inline Bitmap32 Random(int width, int height, unsigned seed, bool opaque = true) {
    std::mt19937 random(seed);
    Bitmap32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(x, y, QRgb(random()) | (opaque ? 0xff000000u : 0u));
    return bitmap;
}

// Black and white squares of `cell` pixels, white at the top-left.
inline Bitmap32 Checkerboard(int width, int height, int cell = 1) {
    Bitmap32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(x, y, ((x / cell + y / cell) % 2 == 0) ? 0xffffffffu : 0xff000000u);
    return bitmap;
}

inline Bitmap32 Solid(int width, int height, QRgb color) {
    Bitmap32 bitmap(width, height);
    bitmap.Clear(color);
    return bitmap;
}

} // namespace testing_support
} // namespace vistrel
