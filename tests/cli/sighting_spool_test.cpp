// The spool file read back after a kill: acknowledged batches gone, a later record of a batch
// standing for it, a record cut short ignored, and the file left holding only what is live.

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "bridge_message.h"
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

}  // namespace
}  // namespace tagbench::cli
