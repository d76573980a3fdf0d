#include "bitmap_builders.h"
#include "viewer/core/reduced_levels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace vistrel {
namespace {

using testing_support::Checkerboard;
using testing_support::Numbered;
using testing_support::Solid;

struct CountCase {
    int width, height, levels;
};

class LevelCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(LevelCount, DownToOnePixel) {
    const CountCase& c = GetParam();
    EXPECT_EQ(ReducedLevels::LevelCountFor(c.width, c.height), c.levels);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LevelCount,
                         ::testing::Values(CountCase{0, 0, 0}, CountCase{0, 5, 0}, CountCase{1, 1, 1},
                                           CountCase{2, 1, 2}, CountCase{5, 3, 4}, CountCase{1, 9, 5},
                                           CountCase{6000, 4000, 14}));

TEST(ReducedLevels, SizesRoundUp) {
    ReducedLevels levels(Numbered(5, 3));
    ASSERT_EQ(levels.levelCount(), 4);
    EXPECT_EQ(levels.level(0).size(), QSize(5, 3));
    EXPECT_EQ(levels.level(1).size(), QSize(3, 2));
    EXPECT_EQ(levels.level(2).size(), QSize(2, 1));
    EXPECT_EQ(levels.level(3).size(), QSize(1, 1));
    EXPECT_EQ(levels.level(99).size(), QSize(1, 1)) << "clamped to the last level";
    EXPECT_EQ(levels.level(1).format(), QImage::Format_ARGB32_Premultiplied);
}

TEST(ReducedLevels, CheckerboardAveragesToGrey) {
    ReducedLevels levels(Checkerboard(8, 6));
    const QImage half = levels.level(1);
    ASSERT_EQ(half.size(), QSize(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(half.pixel(x, y), 0xff808080u) << x << "," << y;
}

TEST(ReducedLevels, TwoPixelCheckerboardSurvivesOneLevelAndGreysTheNext) {
    ReducedLevels levels(Checkerboard(8, 8, 2));
    EXPECT_EQ(levels.level(1).pixel(0, 0), 0xffffffffu);
    EXPECT_EQ(levels.level(1).pixel(1, 0), 0xff000000u);
    EXPECT_EQ(levels.level(2).pixel(0, 0), 0xff808080u);
}

TEST(ReducedLevels, AveragesPremultipliedSoTransparentColourDoesNotBleed) {
    // One opaque red pixel among three fully transparent green ones.
    Bitmap32 bitmap = Solid(2, 2, qRgba(0, 255, 0, 0));
    bitmap.setPixel(0, 0, qRgba(255, 0, 0, 255));
    ReducedLevels levels(bitmap);
    EXPECT_FALSE(levels.isOpaque());
    EXPECT_EQ(levels.level(1).pixel(0, 0), qRgba(64, 0, 0, 64)) << "premultiplied red, no green";
}

TEST(ReducedLevels, OpaqueLevelZeroSharesTheBitmap) {
    const Bitmap32 bitmap = Numbered(40, 30);
    ReducedLevels levels(bitmap);
    EXPECT_TRUE(levels.isOpaque());
    EXPECT_EQ(levels.level(0).constBits(), bitmap.constBits());
    EXPECT_EQ(levels.sourceKey(), bitmap.cacheKey());
}

TEST(ReducedLevels, TranslucentLevelZeroIsPremultiplied) {
    ReducedLevels levels(Solid(3, 3, qRgba(255, 255, 255, 128)));
    EXPECT_EQ(levels.level(0).pixel(1, 1), qRgba(128, 128, 128, 128));
}

TEST(ReducedLevels, EmptyBitmapHasNoLevels) {
    ReducedLevels levels{Bitmap32()};
    EXPECT_EQ(levels.levelCount(), 0);
    EXPECT_TRUE(levels.level(0).isNull());
    EXPECT_TRUE(levels.readyLevel(0).isNull());
}

TEST(ReducedLevels, ReadyLevelDoesNotMakeLevels) {
    ReducedLevels levels(Numbered(16, 16));
    EXPECT_TRUE(levels.readyLevel(2).isNull());
    levels.level(2);
    EXPECT_FALSE(levels.readyLevel(1).isNull());
    EXPECT_FALSE(levels.readyLevel(2).isNull());
    EXPECT_TRUE(levels.readyLevel(3).isNull());
}

TEST(ReducedLevels, BackgroundBuildMakesEveryLevelThenReports) {
    ReducedLevels levels(Numbered(300, 200));
    std::promise<void> done;
    levels.buildInBackground([&done] { done.set_value(); });
    done.get_future().wait();
    for (int n = 0; n < levels.levelCount(); ++n)
        EXPECT_FALSE(levels.readyLevel(n).isNull()) << n;
    EXPECT_EQ(levels.readyLevel(levels.levelCount() - 1).size(), QSize(1, 1));
}

TEST(ReducedLevels, BackgroundLevelsEqualTheOnesMadeOnDemand) {
    const Bitmap32 bitmap = testing_support::Random(123, 77, 3u, false);
    ReducedLevels background(bitmap);
    std::promise<void> done;
    background.buildInBackground([&done] { done.set_value(); });
    done.get_future().wait();
    ReducedLevels onDemand(bitmap);
    for (int n = 0; n < onDemand.levelCount(); ++n)
        EXPECT_EQ(background.readyLevel(n), onDemand.level(n)) << n;
}

// Fails under the sanitizers if the thread outlives the levels it works on.
TEST(ReducedLevels, DestroyingDuringABackgroundBuildJoinsTheThread) {
    int reports = 0;
    {
        ReducedLevels levels(Numbered(2000, 1500));
        levels.buildInBackground([&reports] { ++reports; });
    }
    EXPECT_LE(reports, 1);
}

// The view stops its build when it lets go of levels the picture cache still
// holds: the build's report must not reach it afterwards, and what was made stays.
TEST(ReducedLevels, AStoppedBuildLeavesUsableLevelsAndCanBeStartedAgain) {
    ReducedLevels levels(Numbered(2000, 1500));
    std::atomic<int> reports = 0;
    levels.buildInBackground([&reports] { ++reports; });
    levels.stopBackgroundBuild();
    const int reportsAtStop = reports;
    EXPECT_LE(reportsAtStop, 1);
    levels.stopBackgroundBuild(); // nothing runs: returns at once
    EXPECT_EQ(levels.level(levels.levelCount() - 1).size(), QSize(1, 1));
    EXPECT_TRUE(levels.isComplete());
    EXPECT_EQ(reports, reportsAtStop);
    ReducedLevels other(Numbered(300, 200));
    other.buildInBackground([] {});
    other.stopBackgroundBuild();
    std::promise<void> done;
    other.buildInBackground([&done] { done.set_value(); });
    if (!other.isComplete())
        done.get_future().wait();
    EXPECT_TRUE(other.isComplete());
}

TEST(ReducedLevels, MadeBytesLeaveOutPixelsSharedWithTheBitmap) {
    struct Case {
        bool opaque;
        qint64 levelZeroBytes;
    };
    for (const Case c : {Case{true, 0}, Case{false, 8 * 4 * 4}}) {
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(c.opaque ? qRgba(10, 20, 30, 255) : qRgba(10, 20, 30, 128));
        ReducedLevels levels{Bitmap32(image)};
        EXPECT_EQ(levels.madeBytes(), 0);
        EXPECT_FALSE(levels.isComplete());
        levels.level(levels.levelCount() - 1);
        // 4x2, 2x1 and 1x1 besides level 0.
        EXPECT_EQ(levels.madeBytes(), c.levelZeroBytes + (8 + 2 + 1) * 4) << c.opaque;
    }
}

// A preview: a 100x60 picture known only from its 25x15 quarter.
TEST(ReducedLevels, APreviewIsTheLevelOfItsSizeAndMakesOnlyCoarserOnes) {
    const QImage quarter = Solid(25, 15, 0xff336699u).image();
    ASSERT_EQ(ReducedLevels::FromReducedPicture(100, 60, Solid(24, 15, 0xff336699u).image()), nullptr)
        << "no level is 24 pixels wide";
    ASSERT_EQ(ReducedLevels::FromReducedPicture(100, 60, QImage()), nullptr);
    const std::shared_ptr<ReducedLevels> levels = ReducedLevels::FromReducedPicture(100, 60, quarter);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->width(), 100);
    EXPECT_EQ(levels->height(), 60);
    EXPECT_EQ(levels->firstLevel(), 2);
    EXPECT_TRUE(levels->isOpaque());
    EXPECT_EQ(levels->level(2).size(), QSize(25, 15));
    EXPECT_EQ(levels->level(2).pixel(3, 3), 0xff336699u);
    // Finer levels cannot be made: asking for one gives the preview's own.
    EXPECT_EQ(levels->level(0).size(), QSize(25, 15));
    EXPECT_TRUE(levels->readyLevel(0).isNull());
    EXPECT_TRUE(levels->readyLevel(1).isNull());
    EXPECT_EQ(levels->level(3).size(), QSize(13, 8));
    EXPECT_EQ(levels->level(3).pixel(5, 5), 0xff336699u);
    std::promise<void> built;
    levels->buildInBackground([&built] { built.set_value(); });
    built.get_future().wait();
    EXPECT_TRUE(levels->isComplete());
    EXPECT_EQ(levels->level(levels->levelCount() - 1).size(), QSize(1, 1));
}

TEST(ReducedLevels, TheWholePictureTakesThePreviewsLevelsAndHalvesOnlyAboveThem) {
    const Bitmap32 whole = Numbered(64, 40);
    const QImage preview = Solid(16, 10, 0xff102030u).image(); // unlike the whole picture's quarter
    const std::shared_ptr<ReducedLevels> previewLevels = ReducedLevels::FromReducedPicture(64, 40, preview);
    ASSERT_NE(previewLevels, nullptr);
    previewLevels->level(3);
    ReducedLevels levels(whole);
    levels.adoptLevelsOf(*previewLevels);
    EXPECT_EQ(levels.readyLevel(2).pixel(0, 0), 0xff102030u) << "shown exactly as the preview showed it";
    EXPECT_EQ(levels.readyLevel(3).size(), QSize(8, 5));
    EXPECT_TRUE(levels.readyLevel(1).isNull());
    EXPECT_TRUE(levels.isOpaque());
    EXPECT_TRUE(levels.readyLevel(0).isNull()) << "the preview told its opacity: nothing scanned";
    // Level 1 comes from the whole picture.
    EXPECT_EQ(levels.level(1).pixel(10, 7), HalveImage(whole.image()).pixel(10, 7));
    EXPECT_EQ(levels.level(0).pixel(9, 9), whole.pixel(9, 9));
    // Levels of another picture's size are not taken.
    ReducedLevels other(Numbered(62, 40));
    other.adoptLevelsOf(*previewLevels);
    EXPECT_TRUE(other.readyLevel(2).isNull());
}

TEST(HalveImage, ConvertsThenAverages) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 1, qRgb(255, 255, 255));
    EXPECT_EQ(HalveImage(image).pixel(0, 0), 0xff808080u);
}

} // namespace
} // namespace vistrel
