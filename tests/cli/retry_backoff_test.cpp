// Waits between reconnect attempts: doubling from 1 s to 30 s, jitter on top, never outside.

#include <gtest/gtest.h>

#include "retry_backoff.h"

namespace tagbench::cli {
namespace {

using std::chrono::milliseconds;

// Collects the first count waits in milliseconds. The random source returns a fixed number, which
// makes the jitter exactly predictable.
std::vector<long> delays(double random, int count) {
    RetryBackoff backoff(milliseconds(1000), milliseconds(30000), 0.25,
                         [random] { return random; });
    std::vector<long> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(long(backoff.next().count()));
    }
    return result;
}

TEST(RetryBackoffTest, DoublesFromTheFirstDelayUpToTheLimit) {
    // After 16000 the next doubling would give 32000, so the limit of 30000 applies from there on.
    EXPECT_EQ(delays(0.0, 8),
              (std::vector<long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
}

TEST(RetryBackoffTest, JitterStretchesEachDelayButNeverPastTheLimit) {
    // Half of the 0.25 jitter adds 12.5 percent: 1000 becomes 1125 and 16000 becomes 18000.
    EXPECT_EQ(delays(0.5, 7), (std::vector<long>{1125, 2250, 4500, 9000, 18000, 30000, 30000}));
    for (const long delay : delays(0.999, 12)) {
        EXPECT_GE(delay, 1000);
        EXPECT_LE(delay, 30000);
    }
}

TEST(RetryBackoffTest, ResetStartsOverAndCountsAttempts) {
    // Zero jitter lets the wait after reset() be compared exactly with the first delay.
    RetryBackoff backoff(milliseconds(1000), milliseconds(30000), 0.0, [] { return 0.0; });
    backoff.next();
    backoff.next();
    EXPECT_EQ(backoff.attempts(), 2);
    backoff.reset();
    EXPECT_EQ(backoff.attempts(), 0);
    EXPECT_EQ(backoff.next(), milliseconds(1000));
}

}  // namespace
}  // namespace tagbench::cli
