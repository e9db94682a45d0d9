// The round numbers of the read-rate chart's rate axis.
#include <gtest/gtest.h>
#include <limits>

#include "services/inventory/read_rate_scale.h"

namespace tagbench {
namespace {

TEST(ReadRateScale, StepsOfOneTwoOrFiveTimesAPowerOfTenReachTheMaximum) {
    struct Case {
        int maximum;
        qint64 step;
        qint64 top;
    };
    const Case cases[] = {
        // Nothing seen yet, or a clock gone wrong: still a scale to draw against.
        {-5, 1, 1},
        {0, 1, 1},
        {1, 1, 1},
        {4, 1, 4},
        {7, 2, 8},
        {10, 5, 10},
        {11, 5, 15},
        {4999, 2000, 6000},
        {5000, 2000, 6000},
        {12345, 5000, 15000},
        {20000, 5000, 20000},
        {20001, 10000, 30000},
        // The largest count a second can hold does not overflow the top.
        {std::numeric_limits<int>::max(), 1'000'000'000, 3'000'000'000},
    };
    for (const Case& c : cases) {
        const services::RateScale scale = services::rateScaleFor(c.maximum);
        EXPECT_EQ(scale.step, c.step) << c.maximum;
        EXPECT_EQ(scale.top, c.top) << c.maximum;
        EXPECT_GE(scale.top, c.maximum) << c.maximum;
        EXPECT_LE(scale.top / scale.step, services::kMaxRateSteps) << c.maximum;
    }
}

}  // namespace
}  // namespace tagbench
