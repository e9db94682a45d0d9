// The timer intervals of a replay: a line recorded any time after its command is waited for in
// slices a timer can run, never in one interval that overflows.

#include <gtest/gtest.h>
#include <limits>

#include "replay_player.h"

namespace {

using tagbench::sim::kLongestTimerSliceMs;
using tagbench::sim::timerSliceMs;

TEST(ReplayWait, WaitsAreRoundedUpAndCutIntoSlicesATimerCanRun) {
    const struct {
        double seconds;
        int ms;
    } cases[] = {
        {-5.0, 0},
        {0.0, 0},
        {0.0004, 1},
        {0.3, 300},
        {86399.9994, kLongestTimerSliceMs},
        {86400.0, kLongestTimerSliceMs},
        // Where a single interval in milliseconds overflows.
        {2147484.0, kLongestTimerSliceMs},
        {1e300, kLongestTimerSliceMs},
        {std::numeric_limits<double>::infinity(), kLongestTimerSliceMs},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timerSliceMs(c.seconds), c.ms) << c.seconds;
    }
}

}  // namespace
