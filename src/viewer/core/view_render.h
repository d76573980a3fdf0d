#pragma once

#include "viewer/core/reduced_levels.h"

#include <QImage>
#include <QRect>

namespace vistrel {

// Where a picture sits in a target image. Target pixel (x, y) shows the
// picture point whose coordinates are ((x + 0.5 + originX) / scale,
// (y + 0.5 + originY) / scale), the picture's pixel (i, j) covering
// [i, i + 1) x [j, j + 1). A pixel whose centre falls outside the picture is
// black. origin is the target's top-left corner in the scaled picture, in
// target pixels (negative when the picture starts further in).
struct ViewMapping {
    double scale = 1.0;
    double originX = 0.0;
    double originY = 0.0;
};

// The reduced level for a scale below 1: the smallest n with 2^-n >= scale
// (the nearest finer level); 0 for scales of 1 and above.
int LevelForScale(double scale);

enum class LevelAccess {
    Make,      // make a missing level now
    ReadyOnly, // use the nearest finer level already made instead
};

struct RenderOutcome {
    int levelWanted = 0;
    int levelUsed = 0;
};

// Draws area (clipped to the target) of the view into target, which must be
// Format_RGB32 or Format_ARGB32_Premultiplied; pixels outside area are left
// alone. The picture is shown over black, with alpha 255 everywhere:
//  - below scale 1, from the level LevelForScale picks, resampled bilinearly
//    (its remaining factor is above 1/2, so no picture pixel is skipped);
//  - at scale 1 with whole-pixel origins (and at exact powers of 1/2), a copy;
//  - above 1, nearest neighbour: crisp blocks.
// With threads other than 1, large areas are split into bands of rows drawn
// on up to that many threads (0: one per processor, at most 4); the pixels do
// not depend on it. One is the default: on a busy machine waiting for a
// second core cost more than it saved (see bench/viewer_render_bench.cpp).
// The threads a view should draw with at this scale: resampling (below 1,
// other than an exact power of 1/2) is the costly way, and two cores halve
// it; a copy or nearest-neighbour blocks gain nothing from a second thread.
// 0 (one per processor, as large areas allow) or 1.
int RenderThreadsFor(double scale);

RenderOutcome RenderView(ReducedLevels& levels, const ViewMapping& mapping, QImage& target, const QRect& area,
                         LevelAccess access = LevelAccess::Make, int threads = 1);

} // namespace vistrel
