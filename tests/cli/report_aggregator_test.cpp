// Tags added up per interval, and an interval cut into messages that never pass their bound.

#include <gtest/gtest.h>
#include <set>

#include <nlohmann/json.hpp>

#include "bridge_message.h"
#include "report_aggregator.h"
#include "report_message.h"
#include "support/qstring_printer.h"

namespace tagbench::cli {
namespace {

// 2027-01-01T10:00:00.000Z: the fake clock of these tests starts here.
constexpr qint64 kStart = 1798797600000;

// Times are given in milliseconds after kStart. The defaults stand for a reader that reports
// neither antenna nor level.
TagSighting seen(const char* epc, qint64 at, int antenna = 0, std::optional<int> rssi = {},
                 int count = 1) {
    TagSighting sighting;
    sighting.key = QString::fromLatin1(epc);
    sighting.timeMs = kStart + at;
    sighting.antenna = antenna;
    sighting.rssi = rssi;
    sighting.count = count;
    return sighting;
}

TEST(ReportAggregatorTest, EachTagOncePerIntervalWithItsCountTimesPeakAndAntennas) {
    ReportAggregator aggregator(100, kStart);
    // E1 arrives at 30, 10 and 90 ms, so neither its first nor its last time can be read off the
    // order of the calls. Its three sightings of one add up to 3, and its peak is the highest of
    // -60, -50 and -65.
    aggregator.add(seen("E1", 30, 2, -60));
    aggregator.add(seen("E2", 40, 1, -70, 3));
    aggregator.add(seen("E1", 10, 1, -50));
    TagSighting withTid = seen("E1", 90, 2, -65);
    withTid.tid = QStringLiteral("T1");
    aggregator.add(withTid);
    const IntervalReport first = aggregator.take(kStart + 100);
    EXPECT_EQ(first.number, 1u);
    EXPECT_EQ(first.fromMs, kStart);
    EXPECT_EQ(first.toMs, kStart + 100);
    ASSERT_EQ(first.records.size(), 2u);
    const TagRecord& e1 = first.records[0];
    EXPECT_EQ(e1.key, "E1");
    EXPECT_EQ(e1.count, 3);
    // Sightings may come out of order: first and last are the extremes, not the ends.
    EXPECT_EQ(e1.firstSeenMs, kStart + 10);
    EXPECT_EQ(e1.lastSeenMs, kStart + 90);
    EXPECT_EQ(e1.peakRssi, -50);
    ASSERT_EQ(e1.antennas.size(), 2u);
    // Antennas stand in the order they were first heard for this tag, so antenna 2 leads although
    // its time is not the earliest.
    EXPECT_EQ(e1.antennas[0].antenna, 2);
    EXPECT_EQ(e1.antennas[0].count, 2);
    // Only the last sighting carried a TID; the record takes it although it was created without
    // one.
    EXPECT_EQ(e1.tid, "T1");
    // The level decides before the number of sightings: antenna 1 was heard once at -50, antenna 2
    // twice but at -60 at best.
    EXPECT_EQ(e1.strongestAntenna(), 1);
    // A single sighting with a count of 3 weighs as three.
    EXPECT_EQ(first.records[1].count, 3);

    // The next interval starts empty where the last ended, and a quiet one still has its number.
    aggregator.add(seen("E2", 150));
    const IntervalReport second = aggregator.take(kStart + 200);
    EXPECT_EQ(second.number, 2u);
    EXPECT_EQ(second.fromMs, kStart + 100);
    ASSERT_EQ(second.records.size(), 1u);
    EXPECT_EQ(second.records[0].count, 1);
    // Nothing of the first interval may linger: E2 had a level of -70 and antenna 1 there, but
    // this sighting has neither. Antenna 0 means unknown and gets no entry, so the strongest one
    // is 0 as well.
    EXPECT_FALSE(second.records[0].peakRssi.has_value());
    EXPECT_TRUE(second.records[0].antennas.empty());
    EXPECT_EQ(second.records[0].strongestAntenna(), 0);
    const IntervalReport third = aggregator.take(kStart + 300);
    EXPECT_EQ(third.number, 3u);
    EXPECT_TRUE(third.records.empty());
}

TEST(ReportAggregatorTest, WithoutLevelsTheAntennaOfMostSightingsIsTheStrongest) {
    ReportAggregator aggregator(100, kStart);
    // Both antennas appear in two calls, so counting calls would end in a tie. By count antenna 3
    // has 2 + 1 = 3 against 2 for antenna 1.
    aggregator.add(seen("E1", 1, 1));
    aggregator.add(seen("E1", 2, 3, std::nullopt, 2));
    aggregator.add(seen("E1", 3, 1));
    aggregator.add(seen("E1", 4, 3));
    EXPECT_EQ(aggregator.take(kStart + 10).records.at(0).strongestAntenna(), 3);
}

TEST(ReportAggregatorTest, TagsBeyondTheLimitAreCountedAndToldOnce) {
    ReportAggregator aggregator(2, kStart);
    // E1 and E2 fill the limit of two. E3 and E4 are turned away with 5 sightings each, which
    // makes the 10 untracked, while the second E1 still counts because its record exists: 5 + 5 =
    // 10.
    for (const char* epc : {"E1", "E2", "E3", "E1", "E4"}) {
        aggregator.add(seen(epc, 1, 0, std::nullopt, 5));
    }
    EXPECT_EQ(aggregator.tags(), 2u);
    EXPECT_EQ(aggregator.untracked(), 10u);
    EXPECT_TRUE(aggregator.takeOverflowNotice());
    // Asking takes the notice, so a caller that polls it warns once.
    EXPECT_FALSE(aggregator.takeOverflowNotice());
    const IntervalReport report = aggregator.take(kStart + 10);
    EXPECT_EQ(report.records.at(0).count, 10);
    // A new interval has room again; the notice stays told.
    aggregator.add(seen("E3", 20));
    aggregator.add(seen("E4", 20));
    aggregator.add(seen("E5", 20));
    // The total runs on across intervals: E3 and E4 now fit, and E5 adds its single sighting to
    // the 10 from before.
    EXPECT_EQ(aggregator.untracked(), 11u);
    EXPECT_FALSE(aggregator.takeOverflowNotice());
}

TEST(ReportMessageTest, ARecordCarriesWhatTheReaderGaveAndNothingElse) {
    TagRecord full;
    full.key = QStringLiteral("E1");
    full.count = 7;
    full.firstSeenMs = kStart + 5;
    full.lastSeenMs = kStart + 905;
    full.peakRssi = -48;
    full.antennas = {{2, 4, -48}, {1, 3, -60}};
    full.tid = QStringLiteral("E2801");
    full.decoded = QStringLiteral("urn:epc:id:sgtin:1.2.3");
    // Compared as text, not as parsed JSON, so the order of the fields is fixed too. The antennas
    // come out as bare numbers in their stored order, without their counts and levels.
    EXPECT_EQ(tagRecordJson(full),
              R"({"epc":"E1","count":7,"firstSeen":"2027-01-01T10:00:00.005Z",)"
              R"("lastSeen":"2027-01-01T10:00:00.905Z","peakRssi":-48,"antennas":[2,1],)"
              R"("tid":"E2801","decoded":"urn:epc:id:sgtin:1.2.3"})");
    TagRecord hf;
    hf.key = QStringLiteral("U1");
    // This flag turns the key's name from "epc" into "uid". The level, antennas, TID and decoded
    // name were never set, so their fields must be absent and not null or empty.
    hf.uhf = false;
    hf.count = 1;
    hf.firstSeenMs = hf.lastSeenMs = kStart;
    EXPECT_EQ(tagRecordJson(hf), R"({"uid":"U1","count":1,"firstSeen":"2027-01-01T10:00:00.000Z",)"
                                 R"("lastSeen":"2027-01-01T10:00:00.000Z"})");
}

// Tag i has the count i + 1, so a lost or doubled tag shows in the sum as well as in the keys. The
// padded number keeps the keys equally long.
IntervalReport interval(int tags) {
    IntervalReport report;
    report.number = 42;
    report.fromMs = kStart;
    report.toMs = kStart + 1000;
    for (int i = 0; i < tags; ++i) {
        TagRecord record;
        record.key = QStringLiteral("E2000000000000000000%1").arg(i, 4, 10, QLatin1Char('0'));
        record.count = i + 1;
        record.firstSeenMs = kStart;
        record.lastSeenMs = kStart + 999;
        report.records.push_back(record);
    }
    return report;
}

struct SplitCase {
    const char* name;
    int tags;
    qsizetype maxBytes;
    // At least this many messages; each but the last could not have taken the next tag.
    std::size_t minParts;
};

class ReportSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ReportSplitTest, PartsStayWithinTheBoundAreFullAndHoldEveryTagOnce) {
    const SplitCase& param = GetParam();
    // The number last used, not the next one: the first message must carry 10, and the caller's
    // variable ends at 9 plus the number of messages.
    quint64 sequence = 9;
    const IntervalMessages messages =
        intervalBatches(interval(param.tags), QStringLiteral("dock"), QStringLiteral("r1"),
                        param.maxBytes, sequence);
    EXPECT_EQ(messages.oversized, 0u);
    const std::size_t parts = messages.batches.size();
    EXPECT_GE(parts, param.minParts);
    // An interval without tags gives no message and so uses up no sequence number.
    EXPECT_EQ(param.tags == 0, parts == 0);
    EXPECT_EQ(sequence, 9 + parts);
    std::set<std::string> seen;
    qint64 sightings = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        const TagBatch& batch = messages.batches[i];
        const QByteArray payload = tagMessage(QStringLiteral("dock"), QStringLiteral("r1"), batch);
        EXPECT_LE(payload.size(), param.maxBytes) << "part " << i + 1;
        if (i + 1 < parts) {
            const std::string& next = messages.batches[i + 1].tags.front().json;
            // The 1 is the comma that would join the next tag to this message. If the sum still
            // fitted, the split came too early.
            EXPECT_GT(payload.size() + 1 + qsizetype(next.size()), param.maxBytes)
                << "part " << i + 1 << " had room for the next tag";
        }
        const nlohmann::json json = nlohmann::json::parse(payload.toStdString());
        EXPECT_EQ(json["sequence"], 10 + i);
        EXPECT_EQ(json["interval"], 42);
        EXPECT_EQ(json["part"], i + 1);
        EXPECT_EQ(json["parts"], parts);
        EXPECT_EQ(json["from"], "2027-01-01T10:00:00.000Z");
        EXPECT_EQ(json["to"], "2027-01-01T10:00:01.000Z");
        qint64 inPart = 0;
        for (const nlohmann::json& tag : json["tags"]) {
            // insert reports false for a key that is already there, so a tag sent in two parts
            // fails here; the size check after the loop catches one that was left out.
            EXPECT_TRUE(seen.insert(tag["epc"].get<std::string>()).second);
            inPart += tag["count"].get<qint64>();
        }
        // The buffer's bound counts what the message stands for.
        EXPECT_EQ(batch.sightings(), inPart);
        sightings += inPart;
    }
    EXPECT_EQ(seen.size(), std::size_t(param.tags));
    // The sum of 1 to n: 3 tags stand for 6 sightings, 40 for 820.
    EXPECT_EQ(sightings, qint64(param.tags) * (param.tags + 1) / 2);
}

// Test names may hold only letters, digits and underscores, so the case names must do without
// spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ReportSplitTest,
                         ::testing::Values(SplitCase{"Empty", 0, 512, 0},
                                           SplitCase{"OneFits", 3, 4096, 1},
                                           SplitCase{"SmallestBound", 40, 512, 10},
                                           SplitCase{"FieldOf500", 500, 16384, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportMessageTest, TheBoundHoldsToTheByteWithTheCommaBetweenTags) {
    // The sequence starts at 0 on each call, so its digits take the same room and the sizes of
    // separate calls can be compared byte for byte.
    const auto sizes = [](qsizetype maxBytes) {
        quint64 sequence = 0;
        std::vector<qsizetype> result;
        // Looping over a member of the returned value keeps the whole value alive until the loop
        // ends.
        for (const TagBatch& batch : intervalBatches(interval(2), QStringLiteral("dock"),
                                                     QStringLiteral("r1"), maxBytes, sequence)
                                         .batches) {
            result.push_back(
                tagMessage(QStringLiteral("dock"), QStringLiteral("r1"), batch).size());
        }
        return result;
    };
    // A bound of one megabyte is far above two tags; this call only measures the joint message,
    // whose size then serves as the exact bound.
    const std::vector<qsizetype> together = sizes(1 << 20);
    ASSERT_EQ(together.size(), 1u);
    // Exactly the size of both in one message: they go together.
    EXPECT_EQ(sizes(together[0]), together);
    // One byte less: two messages, each within it.
    const std::vector<qsizetype> apart = sizes(together[0] - 1);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_LE(apart[0], together[0] - 1);
    EXPECT_LE(apart[1], together[0] - 1);
}

TEST(ReportMessageTest, ARecordThatCannotFitAloneIsLeftOutAndCounted) {
    IntervalReport report = interval(2);
    // 600 characters in one field pass the bound of 512 by themselves, so no split can help. The
    // other record must still go out, or one bad tag would hold up the interval.
    report.records[1].decoded = QString(600, QLatin1Char('x'));
    quint64 sequence = 0;
    const IntervalMessages messages =
        intervalBatches(report, QStringLiteral("dock"), QStringLiteral("r1"), 512, sequence);
    EXPECT_EQ(messages.oversized, 1u);
    ASSERT_EQ(messages.batches.size(), 1u);
    EXPECT_EQ(messages.batches[0].tags.size(), 1u);
}

}  // namespace
}  // namespace tagbench::cli
