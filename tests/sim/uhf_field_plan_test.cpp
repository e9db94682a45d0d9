// The simulator's side of commissioning: tags presented period by period, the PC word and its
// length bits, EPC memory sizes, and the log of accepted EPC writes.

#include <QFile>
#include <QTemporaryDir>

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

QList<QByteArray> inventory(LineClient& client) {
    QList<QByteArray> epcs = dataOf(client.command("AT+INV"), "+INV");
    epcs.removeAll("<NO TAGS FOUND>");
    return epcs;
}

TEST(FieldPlan, PresentsFreshTagsPeriodByPeriodAndNoneAfterwards) {
    SimSession session;
    ASSERT_TRUE(session.open(
        {"--model", "VXG2", "--tags", "6", "--field-plan", "1,0,2,1", "--field-period", "2"}));
    // Each period lasts two inventory commands; every period brings fresh tags.
    QList<int> counts;
    QList<QByteArray> seen;
    for (int i = 0; i < 10; ++i) {
        const QList<QByteArray> epcs = inventory(session.client);
        counts.append(static_cast<int>(epcs.size()));
        for (const QByteArray& epc : epcs) {
            if (!seen.contains(epc)) {
                seen.append(epc);
            }
        }
    }
    EXPECT_EQ(counts, (QList<int>{1, 1, 0, 0, 2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(seen.size(), 4);
}

TEST(FieldPlan, TagOperationsReachOnlyTheTagsInTheField) {
    SimSession session;
    ASSERT_TRUE(session.open({"--model", "VXG2", "--tags", "3", "--field-plan", "1,1"}));
    const QList<QByteArray> first = inventory(session.client);
    ASSERT_EQ(first.size(), 1);
    // An empty mask addresses every tag, but only the one in the field answers.
    EXPECT_EQ(dataOf(session.client.command("AT+READ=EPC,0,2,"), "+READ").size(), 1);
    const QList<QByteArray> second = inventory(session.client);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(session.client.command("AT+READ=EPC,0,2," + first[0]),
              (QList<QByteArray>{"+READ: <NO TAGS FOUND>", "OK"}));
}

TEST(FieldPlan, TagsAndWritesOutliveTheConnection) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("writes.log"));
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {"--tags", "2", "--field-plan", "1,1", "--field-period", "2", "--write-log", log}));
    QByteArray epc;
    {
        LineClient client;
        ASSERT_TRUE(client.connectTo(sim.port()));
        const QList<QByteArray> epcs = inventory(client);
        ASSERT_EQ(epcs.size(), 1);
        epc = epcs[0];
        EXPECT_EQ(client.command("AT+WRT=EPC,0,3000AAAABBBBCCCCDDDDEEEE," + epc),
                  (QList<QByteArray>{"+WRT: " + epc + ",OK", "OK"}));
    }
    LineClient again;
    ASSERT_TRUE(again.connectTo(sim.port()));
    // The second inventory of the first period: the same tag, as written.
    EXPECT_EQ(inventory(again), (QList<QByteArray>{"3000AAAABBBBCCCCDDDDEEEE"}));
    EXPECT_NE(inventory(again), (QList<QByteArray>{"3000AAAABBBBCCCCDDDDEEEE"}));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().split('\n').size(), 2);  // one line and the end
}

struct PcStep {
    const char* command;
    const char* answer;  // the tag line's status, or the data read
};

TEST(PcWord, LengthBitsDecideTheReportedEpcWithinTheEpcMemory) {
    SimSession session;
    ASSERT_TRUE(session.open({"--model", "VXG2", "--tags", "2", "--epc-memory", "256,96"}));
    const QList<QByteArray> epcs = inventory(session.client);
    ASSERT_EQ(epcs.size(), 2);
    const QByteArray big = epcs[0];
    const QByteArray small = epcs[1];
    // 96 bits, user memory present.
    EXPECT_EQ(session.client.command("AT+READ=PC,0,2," + big),
              (QList<QByteArray>{"+READ: " + big + ",OK,3400", "OK"}));

    // 208 bits of EPC fit 256 bits of memory: the data lands, the reported EPC keeps its length
    // until the PC word announces thirteen words.
    const QByteArray longEpc = "3674257BF6B7A659B2C2BF100000000000000000000000000000";
    EXPECT_EQ(session.client.command("AT+WRT=EPC,0," + longEpc + "," + big),
              (QList<QByteArray>{"+WRT: " + big + ",OK", "OK"}));
    EXPECT_TRUE(inventory(session.client).contains(longEpc.left(24)));
    EXPECT_EQ(session.client.command("AT+WRT=PC,0,6C00," + longEpc.left(24)),
              (QList<QByteArray>{"+WRT: " + longEpc.left(24) + ",OK", "OK"}));
    EXPECT_TRUE(inventory(session.client).contains(longEpc));
    EXPECT_EQ(session.client.command("AT+READ=PC,0,2," + longEpc),
              (QList<QByteArray>{"+READ: " + longEpc + ",OK,6C00", "OK"}));

    // The 96-bit tag refuses both: the data and a length beyond its memory.
    EXPECT_EQ(session.client.command("AT+WRT=EPC,0," + longEpc + "," + small),
              (QList<QByteArray>{"+WRT: " + small + ",MEM_OVERRUN", "OK"}));
    EXPECT_EQ(session.client.command("AT+WRT=PC,0,3C00," + small),
              (QList<QByteArray>{"+WRT: " + small + ",MEM_OVERRUN", "OK"}));
    EXPECT_TRUE(inventory(session.client).contains(small));
    // A shorter length is taken as it is.
    EXPECT_EQ(session.client.command("AT+WRT=PC,0,2000," + small),
              (QList<QByteArray>{"+WRT: " + small + ",OK", "OK"}));
    EXPECT_TRUE(inventory(session.client).contains(small.left(16)));
}

TEST(FieldPlan, RefusesOptionsBeyondTheirBounds) {
    const QList<QStringList> bad = {
        {"--tags", "2", "--field-plan", "1,2"},
        {"--field-plan", "1,x"},
        {"--field-period", "2"},
        {"--field-plan", "1", "--field-period", "0"},
        {"--epc-memory", "100"},
        {"--epc-memory", "512"},
        {"--write-log", ""},
    };
    for (const QStringList& arguments : bad) {
        QProcess sim;
        sim.start(SimProcess::program(), arguments);
        ASSERT_TRUE(sim.waitForFinished(kWaitMs));
        EXPECT_EQ(sim.exitCode(), 2) << arguments.join(u' ').toStdString();
        const QList<QByteArray> lines = sim.readAllStandardError().trimmed().split('\n');
        EXPECT_EQ(lines.size(), 1) << arguments.join(u' ').toStdString();
    }
}

}  // namespace
