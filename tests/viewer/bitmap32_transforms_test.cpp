/*
 * Checks the mirror and quarter-turn operations on bitmaps pixel by pixel against index formulas,
 * and against each other through identities such as four turns giving the source back. The
 * parameterised tests draw seeded random pixels for a table of sizes, so a source can be built
 * again exactly. Small numbered bitmaps cover the cases where single positions are worth reading,
 * and empty ones check that dimensions are still swapped.
 */
#include "bitmap_builders.h"
#include "viewer/core/bitmap32_transforms.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using testing_support::Numbered;
using testing_support::Random;

// The turned pixel (x, y) comes from source (width - 1 - y, x). For width 4, (0, 0) reads (3, 0),
// (1, 0) reads (3, 1) and (0, 3) reads (0, 0).
TEST(Rotate90, FourByTwoTurnsCounterClockwise) {
    const Bitmap32 source = Numbered(4, 2);
    const Bitmap32 turned = Rotate90(source);
    ASSERT_EQ(turned.Width(), 2);
    ASSERT_EQ(turned.Height(), 4);
    EXPECT_EQ(turned.pixel(0, 0), source.pixel(3, 0)) << "former top-right at the top-left";
    EXPECT_EQ(turned.pixel(0, 3), source.pixel(0, 0)) << "former top-left at the bottom-left";
    EXPECT_EQ(turned.pixel(1, 3), source.pixel(0, 1));
    EXPECT_EQ(turned.pixel(1, 0), source.pixel(3, 1));
}

struct SizeCase {
    const char* name;
    int width, height;
};

class Remap : public ::testing::TestWithParam<SizeCase> {
protected:
    // The fixed seed makes repeated calls in one test return equal pixels in separate buffers,
    // which SourceIsLeftAlone depends on.
    Bitmap32 source() const { return Random(GetParam().width, GetParam().height, 7u); }
};

TEST_P(Remap, FlipHorizontalMirrorsEachRow) {
    const Bitmap32 s = source();
    const Bitmap32 d = FlipHorizontal(s);
    ASSERT_EQ(d.Width(), s.Width());
    ASSERT_EQ(d.Height(), s.Height());
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            ASSERT_EQ(d.pixel(x, y), s.pixel(s.Width() - 1 - x, y)) << x << "," << y;
}

TEST_P(Remap, FlipVerticalMirrorsEachColumn) {
    const Bitmap32 s = source();
    const Bitmap32 d = FlipVertical(s);
    ASSERT_EQ(d.Width(), s.Width());
    ASSERT_EQ(d.Height(), s.Height());
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            ASSERT_EQ(d.pixel(x, y), s.pixel(x, s.Height() - 1 - y)) << x << "," << y;
}

TEST_P(Remap, Rotate90FollowsTheFormula) {
    const Bitmap32 s = source();
    const Bitmap32 d = Rotate90(s);
    ASSERT_EQ(d.Width(), s.Height());
    ASSERT_EQ(d.Height(), s.Width());
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
            ASSERT_EQ(d.pixel(x, y), s.pixel(s.Width() - 1 - y, x)) << x << "," << y;
}

TEST_P(Remap, FourRotationsGiveTheOriginal) {
    const Bitmap32 s = source();
    EXPECT_TRUE(Rotate90(Rotate90(Rotate90(Rotate90(s)))) == s);
    // The width condition skips the 1x1 case, where a turn does equal the source. The wider sizes
    // in the table are not square, so one turn changes their dimensions.
    EXPECT_FALSE(s.Width() > 1 && Rotate90(s) == s);
}

TEST_P(Remap, FlippingTwiceGivesTheOriginal) {
    const Bitmap32 s = source();
    EXPECT_TRUE(FlipHorizontal(FlipHorizontal(s)) == s);
    EXPECT_TRUE(FlipVertical(FlipVertical(s)) == s);
}

// Mirroring both ways sends (x, y) to (width - 1 - x, height - 1 - y), which is a half turn.
TEST_P(Remap, BothFlipsEqualTwoRotations) {
    const Bitmap32 s = source();
    EXPECT_TRUE(FlipVertical(FlipHorizontal(s)) == Rotate90(Rotate90(s)));
}

TEST_P(Remap, SourceIsLeftAlone) {
    const Bitmap32 s = source();
    // Built afresh instead of copied from s, because a copy would share its pixels and change
    // along with them if an operation wrote into the source buffer.
    const Bitmap32 before = Random(GetParam().width, GetParam().height, 7u);
    (void)FlipHorizontal(s);
    (void)FlipVertical(s);
    (void)Rotate90(s);
    EXPECT_TRUE(s == before);
}

// Apart from the single pixel no size is square, so an operation that mixes up width and height
// fails. The one-wide and one-high rows cover lines that have no pixel to swap with.
INSTANTIATE_TEST_SUITE_P(Sizes, Remap,
                         ::testing::Values(SizeCase{"FourByTwo", 4, 2}, SizeCase{"OneWide", 1, 5},
                                           SizeCase{"OneHigh", 6, 1}, SizeCase{"OnePixel", 1, 1},
                                           SizeCase{"PastOneTile", 67, 130}, SizeCase{"Wide", 301, 9}),
                         testing_support::CaseName());

TEST(Remap, OnePixelWideIsMirroredLikeAnyOther) {
    const Bitmap32 s = Numbered(1, 3);
    EXPECT_TRUE(FlipHorizontal(s) == s);
    const Bitmap32 v = FlipVertical(s);
    EXPECT_EQ(v.pixel(0, 0), s.pixel(0, 2));
    EXPECT_EQ(v.pixel(0, 2), s.pixel(0, 0));
}

TEST(Remap, EmptyStaysEmpty) {
    const Bitmap32 empty;
    EXPECT_TRUE(FlipHorizontal(empty).isEmpty());
    EXPECT_TRUE(FlipVertical(empty).isEmpty());
    EXPECT_TRUE(Rotate90(empty).isEmpty());
    // No pixels exist here, yet the turn must still exchange the sides: 5x0 becomes 0x5.
    const Bitmap32 zeroHigh(5, 0);
    const Bitmap32 turned = Rotate90(zeroHigh);
    EXPECT_TRUE(turned.isEmpty());
    EXPECT_EQ(turned.Width(), 0);
    EXPECT_EQ(turned.Height(), 5);
}

} // namespace
} // namespace vistrel
