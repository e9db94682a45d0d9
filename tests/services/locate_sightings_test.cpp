// Locating's memory of one tag: the RSSI mean over the last half second, the age of the last
// sighting and its antenna, on a clock the test moves by hand.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "services/locate/locate_sightings.h"

namespace tagbench {
namespace {

constexpr qint64 kStart = 1'000'000;

struct Sighting {
    qint64 atMs;  // after kStart
    int rssi;
};

struct WindowCase {
    const char* name;
    std::vector<Sighting> sightings;
    qint64 askedAtMs;  // after kStart
    std::optional<double> mean;
};

class Window : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Window, MeansTheSightingsOfTheLastHalfSecond) {
    services::LocateSightings sightings;
    for (const Sighting& s : GetParam().sightings) {
        sightings.add(kStart + s.atMs, s.rssi, 1);
    }
    const std::optional<double> mean = sightings.smoothedRssi(kStart + GetParam().askedAtMs);
    ASSERT_EQ(mean.has_value(), GetParam().mean.has_value());
    if (mean) {
        EXPECT_DOUBLE_EQ(*mean, *GetParam().mean);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Window,
    ::testing::Values(
        WindowCase{"NothingYet", {}, 0, std::nullopt},
        WindowCase{"OneSighting", {{0, -61}}, 0, -61.0},
        // Each sighting counts once, so a burst outweighs a single reading.
        WindowCase{
            "EverySightingWeighsOnce", {{0, -40}, {10, -40}, {20, -40}, {30, -70}}, 30, -47.5},
        // 499 ms old still counts; exactly 500 ms old has left the window.
        WindowCase{"JustInsideTheWindow", {{0, -80}, {400, -40}}, 499, -60.0},
        WindowCase{"JustOutsideTheWindow", {{0, -80}, {400, -40}}, 500, -40.0},
        // A tag gone for half a second has no smoothed value at all, not a fading one.
        WindowCase{"GoneForHalfASecond", {{0, -50}, {100, -52}}, 600, std::nullopt},
        // The mean follows a tag coming closer without the old readings holding it back.
        WindowCase{"FollowsAMovingTag",
                   {{0, -75}, {200, -70}, {400, -60}, {600, -50}, {800, -45}},
                   800,
                   -51.666666666666664}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocateSightings, AgeAndAntennaFollowTheLastSighting) {
    services::LocateSightings sightings;
    EXPECT_EQ(sightings.ageMs(kStart), std::nullopt);
    EXPECT_EQ(sightings.antenna(), std::nullopt);

    sightings.add(kStart, -50, 2);
    sightings.add(kStart + 40, -52, 3);
    EXPECT_EQ(sightings.ageMs(kStart + 40), 0);
    EXPECT_EQ(sightings.ageMs(kStart + 340), 300);
    // The age keeps growing after the window has emptied.
    EXPECT_EQ(sightings.ageMs(kStart + 5040), 5000);
    EXPECT_EQ(sightings.smoothedRssi(kStart + 5040), std::nullopt);
    EXPECT_EQ(sightings.antenna(), 3);
    EXPECT_EQ(sightings.total(), 2);

    // A clock read before the last sighting (another batch's stamp) gives age 0, never negative.
    EXPECT_EQ(sightings.ageMs(kStart + 20), 0);

    sightings.clear();
    EXPECT_EQ(sightings.ageMs(kStart + 5040), std::nullopt);
    EXPECT_EQ(sightings.antenna(), std::nullopt);
    EXPECT_EQ(sightings.smoothedRssi(kStart + 40), std::nullopt);
    EXPECT_EQ(sightings.total(), 0);
}

TEST(LocateSightings, ALongRunKeepsOnlyTheWindowAndAnExactMean) {
    // 20,000 sightings a second for ten seconds, RSSI cycling -40..-79: the mean of the last
    // window stays exact (the running sum neither drifts nor overflows).
    services::LocateSightings sightings;
    qint64 at = kStart;
    int rssi = -40;
    for (int i = 0; i < 200'000; ++i) {
        at = kStart + i / 20;
        sightings.add(at, rssi, 1);
        rssi = rssi == -79 ? -40 : rssi - 1;
    }
    // The last 500 ms hold 10,000 sightings, i.e. 250 full cycles of -40..-79.
    const std::optional<double> mean = sightings.smoothedRssi(at);
    ASSERT_TRUE(mean);
    EXPECT_DOUBLE_EQ(*mean, -59.5);
}

}  // namespace
}  // namespace tagbench
