/*
 * Tests the frame pacer: the interval derived from a display's refresh rate, and how long a change
 * must wait after the last painted frame before the next paint.
 */
#include "shared/FramePacing.h"

#include <gtest/gtest.h>

#include <limits>

using namespace markora;
using namespace std::chrono_literals;

// A plausible rate gives one second divided by the rate, rounded to the nanosecond, so 144 Hz
// gives 6,944,444 ns. Zero, negative, NaN and far too high rates all fall back to the 60 Hz
// interval.
TEST(FramePacing, IntervalFollowsTheRefreshRateWithinPlausibleBounds) {
    struct Case {
        double hertz;
        std::chrono::nanoseconds expected;
    };
    const Case cases[] = {
        {60, 16'666'667ns},
        {144, 6'944'444ns},
        {30, 33'333'333ns},
        {0, 16'666'667ns}, // unknown
        {-1, 16'666'667ns},
        {1e6, 16'666'667ns},
        {std::numeric_limits<double>::quiet_NaN(), 16'666'667ns},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePacing::intervalForRefreshRate(c.hertz), c.expected) << c.hertz << " Hz";
}

// The delay is whatever remains of the interval since the last paint. Painted at start, 5 ms later
// 11 ms remain. A remainder of half a millisecond is already reported as zero.
TEST(FramePacing, AChangeAfterAQuietFrameIsPaintedAtOnceAndLaterOnesWaitForTheFrameToEnd) {
    FramePacing pacing;
    pacing.setInterval(16ms);
    const FramePacing::Clock::time_point start = FramePacing::Clock::now();
    EXPECT_EQ(pacing.delayAt(start), 0ns) << "nothing painted yet";
    pacing.painted(start);
    EXPECT_EQ(pacing.delayAt(start), 16ms);
    EXPECT_EQ(pacing.delayAt(start + 5ms), 11ms);
    EXPECT_EQ(pacing.delayAt(start + 14ms), 2ms);
    EXPECT_EQ(pacing.delayAt(start + 15ms + 500us), 0ns) << "less than a timer can wait";
    EXPECT_EQ(pacing.delayAt(start + 16ms), 0ns);
    EXPECT_EQ(pacing.delayAt(start + 1s), 0ns);
}
