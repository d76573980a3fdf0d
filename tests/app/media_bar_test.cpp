// Where the media bar's parts and the hot shot list go.
#include "app/core/media_bar.h"

#include <gtest/gtest.h>

#include <limits>

namespace vistrel {
namespace {

TEST(MediaBar, TheDisplaysKeepToTheRightEdgeButNeverOverTheVolume) {
    const struct {
        int barWidth;
        std::optional<int> left;
    } cases[] = {
        {500, 271},          // 500 - 226 - 3
        {433, 204},          // the lowest left edge they move to
        {432, std::nullopt}, // 203: they stay
        {420, std::nullopt}, // 191
        {0, std::nullopt},   {-5, std::nullopt}, {1920, 1691},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaDisplaysLeft(c.barWidth, MediaDisplaysWidth), c.left) << c.barWidth;
    // The smallest int does not wrap round to a far-right place.
    EXPECT_EQ(MediaDisplaysLeft(std::numeric_limits<int>::min(), MediaDisplaysWidth), std::nullopt);
}

TEST(MediaBar, TheTransportButtonsSitLeftInSmallAndNormalViewAndRightInFullScreen) {
    EXPECT_EQ(TransportButtonsPlaceFor(0, 600, 197).Left, 1);
    EXPECT_EQ(TransportButtonsPlaceFor(1, 600, 197).Left, 4);
    EXPECT_EQ(TransportButtonsPlaceFor(2, 600, 197).Left, 399);
    for (qint32 mode : {0, 1, 2})
        EXPECT_EQ(TransportButtonsPlaceFor(mode, 600, 197).Top, 3);
}

TEST(MediaBar, TheHotShotListTakesASideOnlyOutsideSmallView) {
    const struct {
        ClipListSide side;
        std::optional<int> width;
        std::optional<int> height;
    } cases[] = {
        {ClipListSide::Left, 190, std::nullopt},
        {ClipListSide::Right, 190, std::nullopt},
        {ClipListSide::Top, 640, 126},
        {ClipListSide::Bottom, 640, 126},
    };
    for (const auto& c : cases) {
        for (qint32 mode : {1, 2}) {
            const auto placement = ClipListPlacementFor(c.side, mode, 640);
            ASSERT_TRUE(placement.has_value());
            EXPECT_EQ(placement->Side, c.side);
            EXPECT_EQ(placement->Width, c.width);
            EXPECT_EQ(placement->Height, c.height);
        }
        EXPECT_FALSE(ClipListPlacementFor(c.side, 0, 640).has_value());
    }
}

} // namespace
} // namespace vistrel
