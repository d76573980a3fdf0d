// Snapping to the work area's edges and the small mode's rectangles.
#include "app/core/snapping.h"
#include "app/core/view_modes.h"

#include <gtest/gtest.h>

#include <climits>

namespace vistrel {
namespace {

TEST(Snapping, EdgesWithinTheThresholdArePulledOn) {
    const Rect work{0, 0, 1024, 738};
    const struct {
        qint32 x, y, width, height, threshold;
        qint32 wantX, wantY;
    } cases[] = {
        // A window 300 wide, threshold 10.
        {7, 100, 300, 200, 10, 0, 100},
        {10, 100, 300, 200, 10, 0, 100},
        {11, 100, 300, 200, 10, 11, 100},
        {720, 100, 300, 200, 10, 724, 100},
        {900, 100, 300, 200, 10, 724, 100},
        {-40, 100, 300, 200, 10, 0, 100},
        // Top and bottom.
        {100, 9, 300, 200, 10, 100, 0},
        {100, 529, 300, 200, 10, 100, 538},
        {100, 527, 300, 200, 10, 100, 527},
        // Threshold 0: only at or beyond an edge.
        {1, 1, 300, 200, 0, 1, 1},
        {0, -5, 300, 200, 0, 0, 0},
        {724, 100, 300, 200, 0, 724, 100},
        {723, 100, 300, 200, 0, 723, 100},
        // Wider or taller than the work area: its left or top edge.
        {50, 50, 1100, 200, 10, 0, 50},
        {5, 50, 1100, 200, 10, 0, 50},
        {50, 50, 300, 800, 10, 50, 0},
        // A hand-edited threshold is taken as 0..50.
        {50, 100, 300, 200, 2147483647, 0, 100},
        {51, 100, 300, 200, 2147483647, 51, 100},
        {3, 100, 300, 200, -2147483647 - 1, 3, 100},
        // Positions far out: no overflow, back on the work area.
        {INT_MAX - 300, 100, 300, 200, 10, 724, 100},
        {INT_MIN, INT_MIN, 300, 200, 10, 0, 0},
    };
    for (const auto& c : cases) {
        const SnapPosition got = SnapToWorkArea(
            Rect{c.x, c.y, qint32(qint64(c.x) + c.width), qint32(qint64(c.y) + c.height)}, work, c.threshold);
        EXPECT_EQ(got.x, c.wantX) << "x=" << c.x << " w=" << c.width << " t=" << c.threshold;
        EXPECT_EQ(got.y, c.wantY) << "y=" << c.y << " h=" << c.height << " t=" << c.threshold;
    }
}

TEST(Snapping, AWorkAreaAwayFromTheOriginIsHonoured) {
    // A second screen to the right, with a panel at its top.
    const Rect second{1024, 30, 2048, 768};
    EXPECT_EQ(SnapToWorkArea(rectFromBounds(1030, 35, 300, 200), second, 10).x, 1024);
    EXPECT_EQ(SnapToWorkArea(rectFromBounds(1030, 35, 300, 200), second, 10).y, 30);
    EXPECT_EQ(SnapToWorkArea(rectFromBounds(1500, 300, 300, 200), second, 10).x, 1500);
}

TEST(ViewModes, TheRectangleOfTheModeLeft) {
    EXPECT_EQ(RectOfModeLeft(ViewModeKind::Small, 40, 50, 220, 600), (Rect{40, 50, 253, 650}));
    EXPECT_EQ(RectOfModeLeft(ViewModeKind::Normal, 40, 50, 900, 600), (Rect{40, 50, 940, 650}));
    EXPECT_EQ(RectOfModeLeft(ViewModeKind::FullScreen, 0, 0, 1024, 768), (Rect{0, 0, 1024, 768}));
}

TEST(ViewModes, SmallModeBoundsKeepTheWindowUsable) {
    const Rect work{0, 0, 1024, 738};
    const Rect screen{0, 0, 1024, 768};
    const struct {
        Rect kept;
        Rect want;
    } cases[] = {
        // As kept, 220 wide.
        {{40, 50, 253, 650}, {40, 50, 260, 650}},
        // Too short: 350; too tall: the work area's height.
        {{40, 50, 253, 150}, {40, 50, 260, 400}},
        {{0, 0, 213, 768}, {0, 0, 220, 738}},
        {{40, 50, 253, 50 + 5000}, {40, 50, 260, 788}},
        // Off every screen: onto the work area.
        {{3000, 3000, 3213, 3600}, {0, 0, 220, 600}},
        {{-900, 100, -687, 700}, {0, 0, 220, 600}},
        // Nonsense from a hand-edited file stays in range.
        {{INT_MAX - 10, INT_MIN, INT_MIN, INT_MAX}, {0, 0, 220, 738}},
        {{10, INT_MAX - 5, 223, INT_MIN}, {0, 0, 220, 350}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmallModeBounds(c.kept, work, screen), c.want)
            << c.kept.Left << "," << c.kept.Top << "," << c.kept.Right << "," << c.kept.Bottom;
    }
}

} // namespace
} // namespace vistrel
