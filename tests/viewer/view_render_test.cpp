#include "bitmap_builders.h"
#include "viewer/core/view_geometry.h"
#include "viewer/core/view_render.h"

#include <gtest/gtest.h>
#include <cmath>

namespace vistrel {
namespace {

using testing_support::Checkerboard;
using testing_support::Numbered;
using testing_support::Random;
using testing_support::Solid;

constexpr QRgb Black = 0xff000000u;
constexpr QRgb Untouched = 0xff345678u; // RGB32 keeps alpha 255

QImage Target(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Untouched);
    return image;
}

QRgb At(const QImage& image, int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; }

struct ScaleCase {
    double scale;
    int level;
};

class LevelChoice : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(LevelChoice, NearestFinerLevel) { EXPECT_EQ(LevelForScale(GetParam().scale), GetParam().level); }

INSTANTIATE_TEST_SUITE_P(Scales, LevelChoice,
                         ::testing::Values(ScaleCase{4.0, 0}, ScaleCase{1.0, 0}, ScaleCase{0.75, 0},
                                           ScaleCase{0.5, 1}, ScaleCase{0.37, 1}, ScaleCase{0.25, 2},
                                           ScaleCase{0.2, 2}, ScaleCase{0.1, 3}, ScaleCase{0.001, 9}));

TEST(RenderView, CheckerboardAtHalfIsGrey) {
    ReducedLevels levels(Checkerboard(8, 8));
    QImage target = Target(4, 4);
    const RenderOutcome outcome = RenderView(levels, {0.5, 0, 0}, target, target.rect());
    EXPECT_EQ(outcome.levelUsed, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(target, x, y), 0xff808080u) << x << "," << y;
}

TEST(RenderView, CheckerboardBetweenLevelsStaysNearGrey) {
    // Sampling every n-th pixel would give pure black or white here.
    ReducedLevels levels(Checkerboard(64, 64));
    QImage target = Target(23, 23);
    RenderView(levels, {0.37, 0, 0}, target, target.rect());
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 23; ++x)
            EXPECT_NEAR(qRed(At(target, x, y)), 128, 1) << x << "," << y;
}

TEST(RenderView, NearestAtFourGivesFourByFourBlocks) {
    const Bitmap32 picture = Random(3, 2, 11u);
    ReducedLevels levels(picture);
    QImage target = Target(12, 8);
    RenderView(levels, {4.0, 0, 0}, target, target.rect());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(At(target, x, y), picture.pixel(x / 4, y / 4)) << x << "," << y;
}

struct CopyCase {
    const char* name;
    double originX, originY;
};

class CopyAtOne : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyAtOne, IsTheShiftedPictureWithBlackAround) {
    const Bitmap32 picture = Numbered(6, 5);
    ReducedLevels levels(picture);
    QImage target = Target(9, 8);
    const CopyCase& c = GetParam();
    RenderView(levels, {1.0, c.originX, c.originY}, target, target.rect());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            const int px = x + int(c.originX);
            const int py = y + int(c.originY);
            const bool inside = px >= 0 && px < 6 && py >= 0 && py < 5;
            EXPECT_EQ(At(target, x, y), inside ? picture.pixel(px, py) : Black) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Origins, CopyAtOne,
                         ::testing::Values(CopyCase{"TopLeft", 0, 0}, CopyCase{"Scrolled", 2, 3},
                                           CopyCase{"CentredLeftAndAbove", -2, -1},
                                           CopyCase{"PastTheEnd", 4, 4}, CopyCase{"FarOutside", 40, -30}),
                         testing_support::CaseName());

TEST(RenderView, OnlyTheAreaIsDrawn) {
    ReducedLevels levels(Numbered(10, 10));
    QImage target = Target(10, 10);
    const QRect area(2, 3, 4, 5);
    RenderView(levels, {1.0, 0, 0}, target, area);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(target, x, y) == Untouched, !area.contains(x, y)) << x << "," << y;
}

TEST(RenderView, TransparencyShowsBlackBehind) {
    Bitmap32 picture = Solid(2, 1, qRgba(255, 255, 255, 0));
    picture.setPixel(1, 0, qRgba(255, 255, 255, 128));
    ReducedLevels levels(picture);
    QImage target = Target(2, 1);
    RenderView(levels, {1.0, 0, 0}, target, target.rect());
    EXPECT_EQ(At(target, 0, 0), Black);
    EXPECT_EQ(At(target, 1, 0), 0xff808080u);
}

class SolidAtScale : public ::testing::TestWithParam<double> {};

TEST_P(SolidAtScale, KeepsTheColourAndCoversTheScaledExtent) {
    const double scale = GetParam();
    const QRgb colour = 0xff3c7db2u;
    ReducedLevels levels(Solid(97, 61, colour));
    const int width = ScaledExtent(97, scale);
    const int height = ScaledExtent(61, scale);
    QImage target = Target(width + 6, height + 4);
    RenderView(levels, {scale, -3, -2}, target, target.rect());
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const bool inside = x >= 3 && x < 3 + width && y >= 2 && y < 2 + height;
            ASSERT_EQ(At(target, x, y), inside ? colour : Black) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Scales, SolidAtScale, ::testing::Values(0.05, 0.1, 0.37, 0.5, 0.73, 1.0, 1.5, 4.0));

// A plain bilinear sample of a premultiplied level at a level coordinate,
// edges clamped.
QRgb ReferenceBilinear(const QImage& level, double u, double v) {
    const auto clampAt = [](double at, int extent) { return std::clamp(at, 0.0, double(extent - 1)); };
    u = clampAt(u - 0.5, level.width());
    v = clampAt(v - 0.5, level.height());
    const int x0 = int(u), y0 = int(v);
    const int x1 = std::min(x0 + 1, level.width() - 1), y1 = std::min(y0 + 1, level.height() - 1);
    const double fx = u - x0, fy = v - y0;
    const auto channel = [&](int shift) {
        const auto c = [&](int x, int y) { return double((level.pixel(x, y) >> shift) & 0xff); };
        const double top = c(x0, y0) * (1 - fx) + c(x1, y0) * fx;
        const double bottom = c(x0, y1) * (1 - fx) + c(x1, y1) * fx;
        return top * (1 - fy) + bottom * fy;
    };
    return qRgb(int(std::lround(channel(16))), int(std::lround(channel(8))), int(std::lround(channel(0))));
}

struct BilinearCase {
    double scale, originX, originY;
};

class Bilinear : public ::testing::TestWithParam<BilinearCase> {};

TEST_P(Bilinear, MatchesAReferenceSampleOfTheNearestFinerLevel) {
    const BilinearCase& c = GetParam();
    ReducedLevels levels(Random(157, 131, 5u));
    QImage target = Target(40, 30);
    const RenderOutcome outcome = RenderView(levels, {c.scale, c.originX, c.originY}, target, target.rect());
    const QImage level = levels.level(outcome.levelUsed);
    const double levelScale = std::ldexp(c.scale, outcome.levelUsed);
    ASSERT_GT(levelScale, 0.5);
    ASSERT_LT(levelScale, 1.0);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const double u = (x + 0.5 + c.originX) / c.scale, v = (y + 0.5 + c.originY) / c.scale;
            const QRgb got = At(target, x, y);
            if (u < 0 || v < 0 || u >= 157 || v >= 131) {
                ASSERT_EQ(got, Black) << x << "," << y;
                continue;
            }
            const QRgb expected =
                ReferenceBilinear(level, (x + 0.5 + c.originX) / levelScale, (y + 0.5 + c.originY) / levelScale);
            // Positions are rounded to 1/64 pixel in each pass: on noise, where
            // neighbours differ by up to 255, that is worth about 2 per pass.
            ASSERT_NEAR(qRed(got), qRed(expected), 4) << x << "," << y;
            ASSERT_NEAR(qGreen(got), qGreen(expected), 4) << x << "," << y;
            ASSERT_NEAR(qBlue(got), qBlue(expected), 4) << x << "," << y;
            ASSERT_EQ(qAlpha(got), 255);
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, Bilinear,
                         ::testing::Values(BilinearCase{0.9, 0, 0}, BilinearCase{0.73, 13, 7},
                                           BilinearCase{0.37, 5.5, 2.25}, BilinearCase{0.3, 0, 0},
                                           BilinearCase{0.19, 1, 1}));

struct ThreadCase {
    const char* name;
    double scale, originX, originY;
};

class Threads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(Threads, BandsGiveTheSamePixelsAsOneThread) {
    const ThreadCase& c = GetParam();
    // Large enough for four bands of rows.
    static const Bitmap32 picture = Random(3000, 3000, 9u);
    ReducedLevels levels(picture);
    const ViewMapping mapping{c.scale, c.originX, c.originY};
    QImage one = Target(1000, 1100);
    RenderView(levels, mapping, one, one.rect(), LevelAccess::Make, 1);
    for (int threads : {2, 3, 4}) {
        QImage banded = Target(1000, 1100);
        RenderView(levels, mapping, banded, banded.rect(), LevelAccess::Make, threads);
        EXPECT_TRUE(banded == one) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, Threads,
                         ::testing::Values(ThreadCase{"Shrunk", 0.37, -20, 13}, ThreadCase{"Copied", 1.0, 30, 40},
                                           ThreadCase{"Enlarged", 4.0, 1000, 900},
                                           ThreadCase{"PartlyOutside", 0.9, -100, 500}),
                         testing_support::CaseName());

TEST(RenderView, ReadyOnlyUsesAFinerLevelUntilTheWantedOneIsMade) {
    ReducedLevels levels(Checkerboard(64, 64));
    QImage target = Target(8, 8);
    RenderOutcome outcome = RenderView(levels, {0.125, 0, 0}, target, target.rect(), LevelAccess::ReadyOnly);
    EXPECT_EQ(outcome.levelWanted, 3);
    EXPECT_EQ(outcome.levelUsed, 0);
    EXPECT_TRUE(levels.readyLevel(3).isNull());
    levels.level(3);
    outcome = RenderView(levels, {0.125, 0, 0}, target, target.rect(), LevelAccess::ReadyOnly);
    EXPECT_EQ(outcome.levelUsed, 3);
    EXPECT_EQ(At(target, 4, 4), 0xff808080u);
}

TEST(RenderView, APreviewDrawsFromItsOwnLevelAtAnyScale) {
    // A 64x64 picture known from its 16x16 quarter, white on the left half, black on the right.
    QImage quarter(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            quarter.setPixel(x, y, x < 8 ? 0xffffffffu : 0xff000000u);
    const std::shared_ptr<ReducedLevels> levels = ReducedLevels::FromReducedPicture(64, 64, quarter);
    ASSERT_NE(levels, nullptr);
    for (const LevelAccess access : {LevelAccess::ReadyOnly, LevelAccess::Make}) {
        // Fitted: the preview's own scale.
        QImage target = Target(16, 16);
        RenderOutcome outcome = RenderView(*levels, {0.25, 0, 0}, target, target.rect(), access);
        EXPECT_EQ(outcome.levelUsed, 2);
        EXPECT_EQ(At(target, 2, 5), 0xffffffffu);
        EXPECT_EQ(At(target, 13, 5), Black);
        // Larger than the preview serves (the window grew): magnified from it, never from nothing.
        target = Target(64, 64);
        outcome = RenderView(*levels, {1.0, 0, 0}, target, target.rect(), access);
        EXPECT_EQ(outcome.levelWanted, 0);
        EXPECT_EQ(outcome.levelUsed, 2);
        EXPECT_EQ(At(target, 10, 40), 0xffffffffu);
        EXPECT_EQ(At(target, 50, 40), Black);
    }
}

TEST(RenderView, OnlyResamplingAsksForMoreThreads) {
    struct Case {
        double scale;
        int threads;
    };
    for (const Case c : {Case{0.37, 0}, Case{0.1, 0}, Case{0.75, 0}, Case{0.5, 1}, Case{0.125, 1}, Case{1.0, 1},
                         Case{4.0, 1}, Case{0.0, 1}, Case{std::nan(""), 1}})
        EXPECT_EQ(RenderThreadsFor(c.scale), c.threads) << c.scale;
}

TEST(RenderView, TinyScaleUsesTheLastLevel) {
    ReducedLevels levels(Solid(8, 8, 0xff204060u));
    QImage target = Target(4, 4);
    const RenderOutcome outcome = RenderView(levels, {0.001, -1, -1}, target, target.rect());
    EXPECT_EQ(outcome.levelUsed, levels.levelCount() - 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(target, x, y), Black) << "the picture covers no pixel centre";
}

TEST(RenderView, EmptyPictureOrBadScaleIsBlack) {
    ReducedLevels empty{Bitmap32()};
    QImage target = Target(3, 3);
    RenderView(empty, {1.0, 0, 0}, target, target.rect());
    EXPECT_EQ(At(target, 1, 1), Black);
    ReducedLevels levels(Solid(3, 3, 0xffffffffu));
    target.fill(Untouched);
    RenderView(levels, {0.0, 0, 0}, target, target.rect());
    EXPECT_EQ(At(target, 1, 1), Black);
}

TEST(RenderView, OtherTargetFormatsAreLeftAlone) {
    ReducedLevels levels(Solid(3, 3, 0xffffffffu));
    QImage target(3, 3, QImage::Format_RGB888);
    target.fill(Qt::red);
    RenderView(levels, {1.0, 0, 0}, target, target.rect());
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 0, 0));
}

} // namespace
} // namespace vistrel
