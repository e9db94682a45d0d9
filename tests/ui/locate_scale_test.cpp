// How a smoothed RSSI reads on the locate view: the gauge's fill, the pulse's period and rhythm,
// and the texts for the value, the last sighting and the antenna.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/qstring_printer.h"
#include "ui/locate/locate_scale.h"
#include "ui/locate/pulse_beat.h"

namespace tagbench {
namespace {

namespace scale = ui::locate_scale;

struct ScaleCase {
    std::optional<double> rssi;
    double fraction;
    std::optional<int> periodMs;
    const char* text;
};

class Scale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scale, MapsTheRssiOntoTheGaugeThePulseAndTheValueText) {
    const ScaleCase& c = GetParam();
    EXPECT_DOUBLE_EQ(scale::fraction(c.rssi), c.fraction);
    EXPECT_EQ(scale::pulsePeriodMs(c.rssi), c.periodMs);
    EXPECT_EQ(scale::rssiText(c.rssi), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scale,
    ::testing::Values(
        // No reading: an empty gauge and no pulse at all.
        ScaleCase{std::nullopt, 0.0, std::nullopt, "No signal"},
        // The weak end and beyond it: a slow pulse, not none, since the tag is being seen.
        ScaleCase{-80.0, 0.0, 1000, "-80 dBm"}, ScaleCase{-97.0, 0.0, 1000, "-97 dBm"},
        ScaleCase{-55.0, 0.5, 550, "-55 dBm"}, ScaleCase{-67.5, 0.25, 775, "-68 dBm"},
        ScaleCase{-30.0, 1.0, 100, "-30 dBm"}, ScaleCase{-12.0, 1.0, 100, "-12 dBm"},
        // Smoothed values fall between whole dB; the text rounds to the nearest.
        ScaleCase{-42.4, 0.752, 323, "-42 dBm"}));

TEST(Scale, AStrongerSignalNeverSlowsThePulse) {
    int previous = *scale::pulsePeriodMs(-100.0);
    for (double rssi = -100.0; rssi <= 0.0; rssi += 0.5) {
        const int period = *scale::pulsePeriodMs(rssi);
        EXPECT_LE(period, previous) << rssi;
        EXPECT_GE(period, scale::kFastestPulseMs);
        EXPECT_LE(period, scale::kSlowestPulseMs);
        previous = period;
    }
}

struct TextCase {
    std::optional<qint64> ageMs;
    const char* lastSeen;
};

class LastSeen : public ::testing::TestWithParam<TextCase> {};

TEST_P(LastSeen, SaysHowLongAgoInTenthsThenMinutes) {
    EXPECT_EQ(scale::lastSeenText(GetParam().ageMs), QString::fromLatin1(GetParam().lastSeen));
}

INSTANTIATE_TEST_SUITE_P(Cases, LastSeen,
                         ::testing::Values(TextCase{std::nullopt, "not seen"},
                                           TextCase{0, "last seen 0.0 s ago"},
                                           TextCase{99, "last seen 0.0 s ago"},
                                           TextCase{300, "last seen 0.3 s ago"},
                                           TextCase{12'345, "last seen 12.3 s ago"},
                                           TextCase{59'999, "last seen 59.9 s ago"},
                                           TextCase{60'000, "last seen 1 min ago"},
                                           TextCase{150'000, "last seen 2 min ago"}));

TEST(Scale, AntennaTextNamesOnlyARealAntenna) {
    EXPECT_EQ(scale::antennaText(std::nullopt), "Antenna -");
    EXPECT_EQ(scale::antennaText(0), "Antenna -");
    EXPECT_EQ(scale::antennaText(3), "Antenna 3");
}

// Lit steps of a pulse followed every 10 ms for one second at a fixed period.
std::vector<qint64> litSteps(std::optional<int> periodMs, int* beats = nullptr) {
    ui::PulseBeat beat;
    std::vector<qint64> lit;
    for (qint64 now = 0; now < 1000; now += 10) {
        if (beat.step(now, periodMs)) {
            lit.push_back(now);
        }
    }
    if (beats) {
        *beats = beat.beats();
    }
    return lit;
}

TEST(PulseBeat, BeatsOncePerPeriodAndStaysLitForHalfOfItAtMost) {
    struct Case {
        std::optional<int> periodMs;
        int beats;
        std::size_t litSteps;
    };
    for (const Case& c :
         {Case{std::nullopt, 0, 0}, Case{1000, 1, 8}, Case{550, 2, 16}, Case{100, 10, 50}}) {
        int beats = 0;
        const std::vector<qint64> lit = litSteps(c.periodMs, &beats);
        EXPECT_EQ(beats, c.beats) << c.periodMs.value_or(0);
        EXPECT_EQ(lit.size(), c.litSteps) << c.periodMs.value_or(0);
    }
}

TEST(PulseBeat, AStrongerSignalQuickensTheVeryNextBeat) {
    ui::PulseBeat beat;
    EXPECT_TRUE(beat.step(0, 1000));
    EXPECT_FALSE(beat.step(150, 1000));
    // The tag comes close: 0.1 s from the last beat is already due, not 1 s.
    EXPECT_TRUE(beat.step(150, 100));
    EXPECT_EQ(beat.beats(), 2);
    // The signal is lost: dark at once, and the next reading starts a fresh beat.
    EXPECT_FALSE(beat.step(160, std::nullopt));
    EXPECT_TRUE(beat.step(170, 1000));
    EXPECT_EQ(beat.beats(), 3);
}

}  // namespace
}  // namespace tagbench
