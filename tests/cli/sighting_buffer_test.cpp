// The bridge's buffer of unacknowledged tag batches: bounded in sightings, oldest dropped first
// and counted, unacknowledged batches back in front in their order.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge_message.h"
#include "sighting_buffer.h"

namespace tagbench::cli {
namespace {

// A batch of `tags` tags of one sighting each, numbered from `first`.
TagBatch batch(quint64 sequence, int tags, int first = 0) {
    // The JSON text and the count of a tag are separate: the buffer weighs the count, and the text
    // here carries only the number that tells which tags were dropped.
    TagBatch result;
    result.sequence = sequence;
    result.time = QStringLiteral("2026-12-14T10:00:00.000");
    for (int i = 0; i < tags; ++i) {
        result.tags.push_back(TagEntry{"{\"epc\":\"" + std::to_string(first + i) + "\"}", 1});
    }
    return result;
}

// Empties the buffer as it reads, so it has to come after the checks of what the buffer holds.
std::vector<quint64> drain(SightingBuffer& buffer) {
    std::vector<quint64> sequences;
    while (!buffer.isEmpty()) {
        sequences.push_back(buffer.takeFirst().sequence);
    }
    return sequences;
}

TEST(SightingBufferTest, KeepsEverythingWithinTheBound) {
    // 4 + 6 meets the bound of 10 exactly; only what lies beyond it is dropped.
    SightingBuffer buffer(10);
    buffer.push(batch(1, 4));
    buffer.push(batch(2, 6));
    EXPECT_EQ(buffer.sightings(), 10);
    EXPECT_EQ(buffer.takeDropped(), 0u);
    EXPECT_EQ(drain(buffer), (std::vector<quint64>{1, 2}));
    EXPECT_EQ(buffer.sightings(), 0);
}

TEST(SightingBufferTest, BeyondTheBoundTheOldestSightingsGoAndAreCountedOnce) {
    SightingBuffer buffer(10);
    buffer.push(batch(1, 4, 0));
    buffer.push(batch(2, 4, 10));
    // Six over: all of batch 1 and the two oldest tags of batch 2.
    buffer.push(batch(3, 8, 20));
    EXPECT_EQ(buffer.sightings(), 10);
    EXPECT_EQ(buffer.takeDropped(), 6u);
    // Taking the number resets it, so each loss is told once, while droppedTotal keeps the sum.
    EXPECT_EQ(buffer.takeDropped(), 0u);
    EXPECT_EQ(buffer.droppedTotal(), 6u);
    const TagBatch second = buffer.takeFirst();
    EXPECT_EQ(second.sequence, 2u);
    ASSERT_EQ(second.tags.size(), 2u);
    // Batch 2 was numbered from 10; without 10 and 11 it starts at 12 and keeps its sequence
    // although it was shortened.
    EXPECT_EQ(second.tags.front().json, "{\"epc\":\"12\"}");
    EXPECT_EQ(buffer.takeFirst().tags.size(), 8u);
}

TEST(SightingBufferTest, CountsOfRepeatedSightingsWeighOnTheBound) {
    // 3 + 3 is one over the bound of 5, but a tag cannot be split, so the buffer ends at 3 and not
    // at 5.
    SightingBuffer buffer(5);
    TagBatch heavy = batch(1, 2);
    heavy.tags[0].count = 3;
    heavy.tags[1].count = 3;
    buffer.push(heavy);
    // The first tag's three sightings go as one.
    EXPECT_EQ(buffer.sightings(), 3);
    EXPECT_EQ(buffer.takeDropped(), 3u);
}

TEST(SightingBufferTest, UnacknowledgedBatchesGoBackInFrontInTheirOrder) {
    SightingBuffer buffer(100);
    buffer.push(batch(4, 1));
    // Batches 2 and 3 were taken out before 4 was pushed, so they belong ahead of it, in the order
    // given.
    buffer.restore({batch(2, 1), batch(3, 1)});
    EXPECT_EQ(drain(buffer), (std::vector<quint64>{2, 3, 4}));
}

TEST(SightingBufferTest, RestoredBatchesAreTheOldestWhenTheBoundIsPassed) {
    SightingBuffer buffer(3);
    buffer.push(batch(3, 2));
    // 2 + 1 + 1 is one over the bound of 3. Batch 1 goes although it came in last, because age
    // follows the place in the queue and not the time of the call.
    buffer.restore({batch(1, 1), batch(2, 1)});
    EXPECT_EQ(buffer.takeDropped(), 1u);
    EXPECT_EQ(drain(buffer), (std::vector<quint64>{2, 3}));
}

TEST(SightingBufferTest, TheMessageIsJsonWithReaderRunSequenceTimeAndTags) {
    TagBatch one = batch(7, 2);
    // The text of a tag is put into the message as it stands, so a tag of another shape passes
    // through unchanged.
    one.tags[1].json = R"({"uid":"E004","count":2})";
    // The quotes in the reader's name must be escaped, or the message would not parse.
    const QByteArray text = tagMessage(QStringLiteral("dock \"1\""), QStringLiteral("r1"), one);
    const nlohmann::json message = nlohmann::json::parse(text.toStdString());
    EXPECT_EQ(message["reader"], "dock \"1\"");
    EXPECT_EQ(message["runId"], "r1");
    EXPECT_EQ(message["sequence"], 7);
    EXPECT_EQ(message["time"], "2026-12-14T10:00:00.000");
    ASSERT_EQ(message["tags"].size(), 2u);
    EXPECT_EQ(message["tags"][1]["uid"], "E004");
    // Checked on the raw text because the parsed object sorts its keys and loses the order they
    // were written in.
    EXPECT_TRUE(text.startsWith("{\"reader\":"));
}

}  // namespace
}  // namespace tagbench::cli
