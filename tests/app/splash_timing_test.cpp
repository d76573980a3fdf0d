#include "app/core/splash_timing.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// A clock that the test moves forward; each event pump lets `stepMs` pass.
class FakeClock final : public TickClock {
public:
    explicit FakeClock(quint32 start) : now(start) {}
    quint32 GetTickCount() const override { return now; }
    quint32 now;
};

struct SplashCase {
    const char* name;
    quint32 shownTick;
    quint32 creationMs; // time spent creating the main window after the show
    quint32 stepMs;     // time each pass of the wait lets go by
};

void PrintTo(const SplashCase& c, std::ostream* os) { *os << c.name; }

class SplashWaitTest : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashWaitTest, ClosesJustOverTwoSecondsAfterShowOrAtOnceWhenLater) {
    const SplashCase c = GetParam();
    FakeClock clock(c.shownTick + c.creationMs);
    quint32 lastWaitAsked = 0;
    const int passes = WaitForSplashMinimum(clock, c.shownTick, [&](quint32 maxWaitMs) {
        lastWaitAsked = maxWaitMs;
        clock.now += c.stepMs;
    });
    const quint32 shownFor = clock.now - c.shownTick;
    EXPECT_GT(shownFor, 2000u);
    if (c.creationMs + c.stepMs > 2000) {
        EXPECT_EQ(passes, 1); // closes at the first check
    } else {
        // Never more than one step past the minimum.
        EXPECT_LE(shownFor, 2000u + c.stepMs);
        EXPECT_LE(lastWaitAsked, 2001u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplashWaitTest,
    ::testing::Values(SplashCase{"creation_300ms", 10000, 300, 1}, SplashCase{"creation_3s", 10000, 3000, 1},
                      SplashCase{"coarse_steps", 5, 300, 250},
                      SplashCase{"wraps_during_wait", 0xFFFFFF00u, 300, 7},
                      SplashCase{"wraps_before_wait", 0xFFFFFFF0u, 1000, 3}),
    [](const ::testing::TestParamInfo<SplashCase>& param) { return std::string(param.param.name); });

TEST(SplashMayClose, IsStrictlyMoreThanTwoSecondsByUnsignedDifference) {
    EXPECT_FALSE(SplashMayClose(1000, 3000)); // exactly 2000: not yet
    EXPECT_TRUE(SplashMayClose(1000, 3001));
    EXPECT_FALSE(SplashMayClose(0xFFFFFC18u, 0x000003E8u)); // 2000 across the wrap
    EXPECT_TRUE(SplashMayClose(0xFFFFFC18u, 0x000003E9u));
    EXPECT_EQ(SplashRemainingMs(1000, 3000), 1u);
    EXPECT_EQ(SplashRemainingMs(1000, 1000), 2001u);
    EXPECT_EQ(SplashRemainingMs(1000, 5000), 0u);
}

} // namespace
} // namespace vistrel
