// Where the two bands of a large JPEG decode meet.
#include "formats/jpeg/band_split.h"

#include <gtest/gtest.h>

#include <thread>

namespace vistrel::formats {
namespace {

struct CutCase {
    const char* name;
    unsigned topRows;
    double topSeconds;
    double skipSeconds;
    unsigned expected;
};

// 4000 rows in block rows of 8; the lower band has skipped the 2000 above the
// middle. A decode costs 1 ms a row unless the case says otherwise.
TEST(BalancedCut, BothBandsEndTogetherAtThePaceTheyHad) {
    const CutCase cases[] = {
        // Skipping at 40 % of a decode, both undisturbed: five eighths (2500),
        // on the next block row.
        {"undisturbed", 800, 0.8, 0.8, 2504},
        // The top band lost half its time to another thread: the lower band
        // takes more. Top: (2224 - 400) * 2 ms; lower: 224 * 0.4 + 1776 * 2 ms.
        {"top band slowed", 400, 0.8, 0.8, 2224},
        // Skipping at 80 % of a decode: the lower band takes less.
        {"dear skip", 1600, 1.6, 1.6, 3336},
        {"top band ahead", 2600, 2.6, 1.3, 3928},
        // The lower band gained nothing on the top one: the top does it all.
        {"skip as dear as a decode", 2000, 2.0, 2.0, 4000},
        {"skip slower than half a decode", 1000, 1.0, 4.1, 4000},
        {"top band far ahead", 3200, 0.8, 0.8, 4000},
        // The top band has not begun: the lower band decodes from the middle.
        {"top band not started", 0, 0.0, 0.8, 2000},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned cut = BalancedCut(4000, 8, 2000, c.topRows, c.topSeconds, c.skipSeconds);
        EXPECT_EQ(cut, c.expected);
        EXPECT_EQ(cut % 8, 0u);
        EXPECT_GE(cut, std::max(c.topRows, 2000u));
    }
    // A picture whose height is not a whole number of block rows ends at its height.
    EXPECT_EQ(BalancedCut(1001, 16, 496, 1000, 1.0, 0.1), 1001u);
}

// The top band takes block rows until the cut and never a row beyond it, the
// lower band sets it at any moment.
TEST(BandSplit, TheTopBandStopsAtTheCutTheLowerBandSets) {
    for (int run = 0; run < 50; ++run) {
        BandSplit split(1080, 16);
        EXPECT_EQ(split.middle(), 528u);
        unsigned lastClaimed = 0;
        std::thread top([&] {
            split.topStarted();
            for (unsigned to = split.claimTopRows(); to > 0; to = split.claimTopRows()) {
                EXPECT_EQ(to, lastClaimed + 16 > 1080 ? 1080u : lastClaimed + 16);
                lastClaimed = to;
            }
        });
        const unsigned cut = split.setCut(BandSplit::Clock::now());
        top.join();
        EXPECT_EQ(lastClaimed, cut) << "run " << run;
        EXPECT_EQ(split.claimTopRows(), 0u);
        EXPECT_TRUE(cut == 1080 || cut % 16 == 0) << cut;
    }
}

} // namespace
} // namespace vistrel::formats
