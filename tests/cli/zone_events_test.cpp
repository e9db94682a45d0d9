// Tags arriving, moving between zones and departing, driven by a fake clock: each case is a
// script of sightings and interval ends, and the events it must give, in order.

#include <gtest/gtest.h>
#include <algorithm>

#include "report_aggregator.h"
#include "zone_events.h"

namespace tagbench::cli {
namespace {

// One step of a script: a sighting ("E1" at antenna 2 with -50 dBm), the end of an interval
// (`tick`), or the end of the inventory (`stop`).
struct Step {
    // Selects the branch the test takes; tick and stop steps use only the time. The enumerators
    // belong to Step, so the free functions of the same names below do not clash with them.
    enum Kind { sight, tick, stop } kind = sight;
    // Milliseconds on the script's own clock: nothing sleeps, so an absence of 3000 ms costs no
    // real time.
    qint64 at = 0;
    const char* epc = "";
    int antenna = 0;
    std::optional<int> rssi;
};

Step sight(qint64 at, const char* epc, int antenna, std::optional<int> rssi = {}) {
    return Step{Step::sight, at, epc, antenna, rssi};
}
Step tick(qint64 at) {
    return Step{Step::tick, at, "", 0, std::nullopt};
}
Step stop(qint64 at) {
    return Step{Step::stop, at, "", 0, std::nullopt};
}

// "arrived E1 dock-in 1 @0": kind, tag, zone (- for none), antenna, time.
std::string shown(const ZoneEvent& event) {
    return std::string(zoneEventName(event.kind)) + ' ' + event.key.toStdString() + ' ' +
           (event.zone.isEmpty() ? std::string("-") : event.zone.toStdString()) + ' ' +
           std::to_string(event.antenna) + " @" + std::to_string(event.timeMs);
}

struct ZoneCase {
    // Becomes part of the test's name through the lambda at the end of the suite, so it must be
    // unique and hold only letters, digits or underscores.
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
    // More than the scripts need, apart from the last one, which sets 2 to reach the limit.
    std::size_t maxTags = 100;
};

class ZoneEventsTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneEventsTest, GivesTheEventsOfItsScript) {
    std::vector<std::string> events;
    // A tag unseen for 3000 ms departs: seen at 0, E1 is still there at the tick of 2999 and gone
    // at 3000. Antennas 1 and 2 have zones, others such as 5 have none. The callback holds a
    // reference to events, which therefore has to be declared first.
    ZoneEvents zones(
        BridgeEvents{std::chrono::milliseconds(3000),
                     {{1, QStringLiteral("dock-in")}, {2, QStringLiteral("dock-out")}}},
        GetParam().maxTags, [&events](const ZoneEvent& event) { events.push_back(shown(event)); });
    ReportAggregator interval(100, 0);
    for (const Step& step : GetParam().steps) {
        if (step.kind == Step::sight) {
            TagSighting sighting;
            sighting.key = QString::fromLatin1(step.epc);
            sighting.timeMs = step.at;
            sighting.antenna = step.antenna;
            sighting.rssi = step.rssi;
            // A sighting goes two ways: the aggregator collects it for the end of the interval,
            // while zones gets it at once and can announce an arrival without waiting for a tick.
            interval.add(sighting);
            zones.sighted(sighting);
        } else if (step.kind == Step::tick) {
            // The interval's records decide the zone: -55 at antenna 2 beats -70 at antenna 1 and
            // moves E1 to dock-out. Without levels the count decides, two sightings against one,
            // and the event bears the time of the tag's last sighting, 1300, although that one
            // came from antenna 1.
            zones.tick(interval.take(step.at).records, step.at);
        } else {
            // Marks where the departures of this step begin, so that only they are sorted and the
            // order of earlier events is still checked.
            const std::size_t before = events.size();
            zones.departAll(step.at);
            // All at once, in no particular order: sorted to compare.
            std::sort(events.begin() + qsizetype(before), events.end());
        }
    }
    EXPECT_EQ(events, GetParam().events);
}

// In the case of antennas without a zone, E1 arrives with none, shown as -, and moves to dock-in
// at antenna 1; the later sighting at antenna 5 does not take that zone away, so no event follows.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ZoneEventsTest,
    ::testing::Values(
        ZoneCase{"ArrivesOnceWithItsFirstSighting",
                 {sight(0, "E1", 1), sight(10, "E1", 1), sight(20, "E2", 2), tick(1000),
                  sight(1500, "E1", 1), tick(2000)},
                 {"arrived E1 dock-in 1 @0", "arrived E2 dock-out 2 @20"}},
        ZoneCase{"MovesWhenTheStrongestAntennaIsInAnotherZone",
                 {sight(0, "E1", 1, -50), tick(1000), sight(1100, "E1", 1, -70),
                  sight(1200, "E1", 2, -55), tick(2000), sight(2100, "E1", 2, -40),
                  sight(2200, "E1", 1, -45), tick(3000)},
                 {"arrived E1 dock-in 1 @0", "moved E1 dock-out 2 @1200"}},
        ZoneCase{"WithoutLevelsTheAntennaOfMostSightingsDecides",
                 {sight(0, "E1", 1), tick(1000), sight(1100, "E1", 2), sight(1200, "E1", 2),
                  sight(1300, "E1", 1), tick(2000)},
                 {"arrived E1 dock-in 1 @0", "moved E1 dock-out 2 @1300"}},
        ZoneCase{"AnAntennaOfNoZoneLeavesTheTagWhereItWas",
                 {sight(0, "E1", 5), tick(1000), sight(1100, "E1", 7), tick(2000),
                  sight(2100, "E1", 1), tick(3000), sight(3100, "E1", 5), tick(4000)},
                 {"arrived E1 - 5 @0", "moved E1 dock-in 1 @2100"}},
        ZoneCase{"DepartsAfterItsTimeUnseenAndNotBefore",
                 {sight(0, "E1", 1), tick(1000), tick(2000), sight(2500, "E2", 2), tick(2999),
                  tick(3000), tick(4000), tick(5000), tick(5500)},
                 {"arrived E1 dock-in 1 @0", "arrived E2 dock-out 2 @2500",
                  "departed E1 dock-in 1 @3000", "departed E2 dock-out 2 @5500"}},
        ZoneCase{"ArrivesAgainOnlyAfterDeparting",
                 {sight(0, "E1", 1), tick(1000), sight(2000, "E1", 1), tick(3000), tick(5000),
                  sight(5100, "E1", 2), tick(6000)},
                 {"arrived E1 dock-in 1 @0", "departed E1 dock-in 1 @5000",
                  "arrived E1 dock-out 2 @5100"}},
        ZoneCase{
            "TheInventorysEndDepartsEveryTagPresent",
            {sight(0, "E1", 1), sight(5, "E2", 2), stop(100), sight(200, "E1", 1), tick(1000)},
            {"arrived E1 dock-in 1 @0", "arrived E2 dock-out 2 @5", "departed E1 dock-in 1 @100",
             "departed E2 dock-out 2 @100", "arrived E1 dock-in 1 @200"}},
        ZoneCase{"TagsBeyondTheLimitAreNotFollowed",
                 {sight(0, "E1", 1), sight(1, "E2", 1), sight(2, "E3", 1), tick(1000)},
                 {"arrived E1 dock-in 1 @0", "arrived E2 dock-in 1 @1"},
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneEventsLimitTest, SightingsOfTagsNotFollowedAreCountedAndToldOnce) {
    int events = 0;
    ZoneEvents zones(BridgeEvents{}, 1, [&events](const ZoneEvent&) { ++events; });
    // E1 takes the only place. The other three sightings are turned away, and the second one of E2
    // counts again, so untracked() gives 3 for two tags.
    for (const char* epc : {"E1", "E2", "E3", "E2"}) {
        TagSighting sighting;
        sighting.key = QString::fromLatin1(epc);
        zones.sighted(sighting);
    }
    EXPECT_EQ(events, 1);
    EXPECT_EQ(zones.present(), 1u);
    EXPECT_EQ(zones.untracked(), 3u);
    // The first call reports the overflow and clears it, so a caller can ask repeatedly and still
    // tell it once.
    EXPECT_TRUE(zones.takeOverflowNotice());
    EXPECT_FALSE(zones.takeOverflowNotice());
}

}  // namespace
}  // namespace tagbench::cli
