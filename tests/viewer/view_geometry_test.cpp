#include "bitmap_builders.h"
#include "viewer/core/view_geometry.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

struct ExtentCase {
    int picture;
    double scale;
    int extent;
};

class Extent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(Extent, CountsPixelCentresInside) {
    EXPECT_EQ(ScaledExtent(GetParam().picture, GetParam().scale), GetParam().extent);
}

INSTANTIATE_TEST_SUITE_P(Cases, Extent,
                         ::testing::Values(ExtentCase{400, 1.0, 400}, ExtentCase{400, 2.0, 800},
                                           ExtentCase{400, 0.25, 100}, ExtentCase{6000, double(0.37f), 2220},
                                           ExtentCase{3, 0.5, 1}, ExtentCase{5, 0.5, 2}, ExtentCase{0, 3.0, 0},
                                           ExtentCase{10, 0.0, 0}, ExtentCase{10, -1.0, 0}));

struct OriginCase {
    const char* name;
    int value, extent, viewport, origin;
};

class Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origin, ScrollsOrCentres) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(ViewOrigin(c.value, c.extent, c.viewport), c.origin);
}

INSTANTIATE_TEST_SUITE_P(Cases, Origin,
                         ::testing::Values(OriginCase{"Scrolled", 30, 400, 200, 30},
                                           OriginCase{"ClampedToTheEnd", 300, 400, 200, 200},
                                           OriginCase{"Centred", 0, 100, 200, -50},
                                           OriginCase{"CentredOddSpareOnTheRight", 0, 101, 200, -49},
                                           OriginCase{"CentredIgnoresValue", 80, 100, 200, -50},
                                           OriginCase{"ExactFit", 0, 200, 200, 0}),
                         testing_support::CaseName());

TEST(ScrollMaximum, IsTheOverhang) {
    EXPECT_EQ(ScrollMaximum(400, 150), 250);
    EXPECT_EQ(ScrollMaximum(100, 150), 0);
    EXPECT_EQ(ScrollMaximum(100, -5), 100);
}

struct CentreCase {
    const char* name;
    int value, oldExtent;
    double oldScale;
    int newExtent;
    double newScale;
    int viewport, expected;
};

class KeepCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(KeepCentre, KeepsThePointUnderTheCentre) {
    const CentreCase& c = GetParam();
    EXPECT_EQ(ScrollValueKeepingCentre(c.value, c.oldExtent, c.oldScale, c.newExtent, c.newScale, c.viewport),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepCentre,
    ::testing::Values(
        // Centre at 100 + 100 = 200 picture pixels; at 2x that is 400, minus half the view.
        CentreCase{"ZoomIn", 100, 400, 1.0, 800, 2.0, 200, 300},
        CentreCase{"ZoomOut", 300, 800, 2.0, 400, 1.0, 200, 100},
        // A centred picture keeps its middle in the middle.
        CentreCase{"FromCentred", 0, 100, 0.25, 800, 2.0, 200, 300},
        CentreCase{"ToCentred", 150, 400, 1.0, 100, 0.25, 200, 0},
        CentreCase{"ClampedAtStart", 0, 400, 1.0, 360, 0.9, 200, 0},
        CentreCase{"ClampedAtEnd", 200, 400, 1.0, 320, 0.8, 200, 120}),
    testing_support::CaseName());

} // namespace
} // namespace vistrel
