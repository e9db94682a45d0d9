// The spool file read back after a kill: acknowledged batches gone, a later record of a batch
// standing for it, a record cut short ignored, and the file left holding only what is live. Past
// its bound the file is rewritten with the newest batches only, the oldest dropped and counted.

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "bridge_message.h"
#include "sighting_buffer.h"
#include "sighting_spool.h"

namespace tagbench::cli {
namespace {

QByteArray message(int sequence, int tags) {
    QByteArray list;
    for (int i = 0; i < tags; ++i) {
        list +=
            (i ? "," : "") + QByteArray(R"({"epc":"E)") + QByteArray::number(i) + R"(","count":2})";
    }
    return R"({"reader":"dock","runId":"r1","sequence":)" + QByteArray::number(sequence) +
           R"(,"time":"2027-01-01T10:00:00.000Z","tags":[)" + list + "]}";
}

QByteArray record(int order, const QByteArray& text) {
    return "B " + QByteArray::number(order) + ' ' + QByteArray::number(text.size()) + '\n' + text +
           '\n';
}

TEST(SightingSpoolTest, WhatWasNotAcknowledgedComesBackInOrderAndTheRestIsForgotten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dock.spool"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(record(1, message(1, 1)) + record(2, message(2, 3)) + "G 1\n" +
                   record(3, message(3, 2)) + record(2, message(2, 1)) +
                   // A kill in the middle of the last record.
                   record(4, message(4, 1)).left(20));
    }
    SightingSpool spool(path, 1 << 20, QStringLiteral("dock"));
    const std::vector<TagBatch> kept = spool.recover();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].sequence, 2u);
    // The later record of batch 2 (shortened by the bound) stands for it.
    EXPECT_EQ(kept[0].tags.size(), 1u);
    EXPECT_EQ(kept[0].sightings(), 2);
    EXPECT_EQ(kept[0].runId, "r1");
    EXPECT_EQ(kept[0].time, "2027-01-01T10:00:00.000Z");
    EXPECT_EQ(kept[0].tags[0].json, R"({"epc":"E0","count":2})");
    EXPECT_EQ(kept[1].sequence, 3u);
    EXPECT_EQ(kept[1].order, 3u);

    // The file now holds just those two, and goes on from there.
    spool.gone(2);
    spool.flush();
    SightingSpool again(path, 1 << 20, QStringLiteral("dock"));
    const std::vector<TagBatch> left = again.recover();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].sequence, 3u);
}

TEST(SightingSpoolTest, AnIntervalsPartAndAnEventComeBackByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dock.spool"));
    const QByteArray part =
        R"({"reader":"dock","runId":"r1","sequence":7,"time":"2027-01-01T10:00:01.000Z",)"
        R"("interval":3,"part":2,"parts":2,"from":"2027-01-01T10:00:00.000Z",)"
        R"("to":"2027-01-01T10:00:01.000Z","tags":[{"epc":"E1","count":40}]})";
    const QByteArray event =
        R"({"reader":"dock","runId":"r1","event":"arrived","epc":"E1","zone":"dock-in",)"
        R"("antenna":1,"time":"2027-01-01T10:00:00.100Z"})";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(record(1, event) + record(2, part));
    }
    SightingSpool spool(path, 1 << 20, QStringLiteral("dock"));
    const std::vector<TagBatch> kept = spool.recover();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[0].event);
    EXPECT_EQ(kept[0].runId, "r1");
    EXPECT_EQ(tagMessage(QStringLiteral("dock"), QStringLiteral("r2"), kept[0]), event);
    EXPECT_FALSE(kept[1].event);
    EXPECT_EQ(kept[1].sightings(), 40);
    EXPECT_EQ(tagMessage(QStringLiteral("dock"), kept[1].runId, kept[1]), part);
}

TEST(SightingSpoolTest, AFileThatIsNoSpoolIsStartedAfresh) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dock.spool"));
    for (const QByteArray& content :
         {QByteArray("garbage\n"), QByteArray("B 1 999999999\n{}\n"), record(1, "[1,2]")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        SightingSpool spool(path, 1 << 20, QStringLiteral("dock"));
        EXPECT_TRUE(spool.recover().empty()) << content.toStdString();
        EXPECT_EQ(QFile(path).size(), 0) << content.toStdString();
    }
}

TagBatch batch(quint64 sequence, int tags) {
    TagBatch made;
    made.sequence = sequence;
    made.order = sequence;
    made.runId = QStringLiteral("r1");
    made.time = QStringLiteral("2027-01-01T10:00:00.000Z");
    for (int i = 0; i < tags; ++i) {
        made.tags.push_back(TagEntry{"{}", 1});
    }
    return made;
}

std::vector<quint64> sequencesOf(const std::vector<TagBatch>& batches) {
    std::vector<quint64> sequences;
    for (const TagBatch& kept : batches) {
        sequences.push_back(kept.sequence);
    }
    return sequences;
}

// The first `acknowledged` batches are gone, the next `sent` were handed to the broker, the rest
// wait in the buffer; every batch has `tags` sightings. Batch i has the sequence 99 + i, so that
// every record is as long as the others.
constexpr int kFirst = 100;

struct CompactCase {
    const char* what;
    int batches;
    int acknowledged;
    int sent;
    int tags;
    qint64 maxBytes;
    // Sequences left in the file (and, past the sent ones, in the buffer).
    std::vector<quint64> kept;
};

// Sequences of batches first..last.
std::vector<quint64> range(int first, int last) {
    std::vector<quint64> values;
    for (int i = first; i <= last; ++i) {
        values.push_back(quint64(kFirst - 1 + i));
    }
    return values;
}

qint64 records(int count, int tags) {
    return count * record(kFirst, message(kFirst, tags)).size();
}

class SightingSpoolCompactTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(SightingSpoolCompactTest, KeepsTheSentAndTheNewestAndCountsWhatGoes) {
    const CompactCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dock.spool"));
    SightingSpool spool(path, c.maxBytes, QStringLiteral("dock"));
    SightingBuffer buffer(1000000);
    std::vector<quint64> gone;
    buffer.observeTrims([&](const TagBatch& trimmed, bool whole) {
        EXPECT_TRUE(whole);
        gone.push_back(trimmed.sequence);
        spool.gone(trimmed.order);
    });
    int made = 0;
    const SightingSpool::MessageOf messageOf = [&](const TagBatch& of) {
        ++made;
        return message(int(of.sequence), int(of.tags.size()));
    };
    std::vector<TagBatch> sent;
    for (int i = 1; i <= c.batches; ++i) {
        const int sequence = kFirst - 1 + i;
        spool.added(batch(quint64(sequence), c.tags), message(sequence, c.tags));
        if (i <= c.acknowledged) {
            spool.gone(quint64(sequence));
        } else if (i <= c.acknowledged + c.sent) {
            sent.push_back(batch(quint64(sequence), c.tags));
        } else {
            buffer.push(batch(quint64(sequence), c.tags));
        }
    }
    spool.flush();
    ASSERT_GT(spool.size(), c.maxBytes) << c.what;
    std::vector<const TagBatch*> sentPointers;
    for (const TagBatch& handed : sent) {
        sentPointers.push_back(&handed);
    }

    spool.compact(sentPointers, buffer, messageOf);

    // Every message made once, however many batches had to go.
    EXPECT_EQ(made, c.batches - c.acknowledged) << c.what;
    const std::vector<quint64> waiting(c.kept.begin() + std::min<qsizetype>(c.sent, c.kept.size()),
                                       c.kept.end());
    EXPECT_EQ(sequencesOf({buffer.batches().begin(), buffer.batches().end()}), waiting) << c.what;
    const std::size_t droppedBatches = std::size_t(c.batches - c.acknowledged) - c.kept.size();
    EXPECT_EQ(gone.size(), droppedBatches) << c.what;
    EXPECT_EQ(buffer.takeDropped(), quint64(droppedBatches) * quint64(c.tags)) << c.what;
    EXPECT_LE(QFile(path).size(), std::max<qint64>(c.maxBytes * 3 / 4, records(c.sent, c.tags)))
        << c.what;
    EXPECT_EQ(spool.size(), QFile(path).size()) << c.what;
    // A kill now: the file gives back exactly those, oldest first.
    SightingSpool again(path, c.maxBytes, QStringLiteral("dock"));
    EXPECT_EQ(sequencesOf(again.recover()), c.kept) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, SightingSpoolCompactTest,
    ::testing::Values(
        // 40 one-tag records in a file bound to 20: the newest 15 (three quarters) stay.
        CompactCase{"buffer only", 40, 0, 0, 1, records(20, 1), range(26, 40)},
        // Sent ones stay whatever happens (the broker may still acknowledge them); the buffer
        // gives up its oldest to make room.
        CompactCase{"sent and waiting", 40, 0, 5, 3, records(20, 3),
                    [] {
                        std::vector<quint64> kept = range(1, 5);
                        const std::vector<quint64> newest = range(31, 40);
                        kept.insert(kept.end(), newest.begin(), newest.end());
                        return kept;
                    }()},
        // More sent than three quarters of the bound: all the waiting ones go.
        CompactCase{"sent beyond the bound", 30, 0, 18, 1, records(20, 1), range(1, 18)},
        // A file past its bound with batches long acknowledged: it shrinks, nothing live goes.
        CompactCase{"mostly acknowledged", 40, 30, 2, 1, records(20, 1), range(31, 40)}));

}  // namespace
}  // namespace tagbench::cli
