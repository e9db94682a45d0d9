// HF inventories: tag-type detection with the readers' type words, single inventories and
// continuous ones with their round ends.

#include <QRegularExpression>

#include "hf_sim_session.h"

using namespace tagbench::simtest;

namespace {

// Drives a simulated HF reader with AT commands and checks which tags it reports, in what order
// and under which type word. The fixture's m_tags, pairs of UID and type, is the reference that
// later inventories are compared with. Single inventories end with OK, while a continuous one
// answers OK first and then streams +CINV lines, each round closed by a round end, until AT+BINV.
// Because the stream mixes with command answers, the tests read it line by line up to a known
// marker before they compare anything.
bool isCinv(const QByteArray& line) {
    return line.startsWith("+CINV: ");
}

// It starts with the same prefix as a tag line, so isCinv() accepts it too and the filter for
// command answers drops both.
const QByteArray kRoundEnd = "+CINV: <ROUND FINISHED>";

class HfInventory : public HfSimTest {};

TEST_F(HfInventory, DetectionNamesEveryTagWithItsTypeWord) {
    open();
    const QList<QByteArray> expectedTypes{"ISO15", "MFC_1k",        "NTAG_213", "MF_UL_EV1",
                                          "ISO15", "NTAG_215",      "MF_MINI",  "NTAG_216",
                                          "MF_UL", "MF_DESFIRE_EV2"};
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(m_tags.size(), expectedTypes.size());
    QList<QByteArray> uidsInOrder;
    for (int i = 0; i < m_tags.size(); ++i) {
        const auto& [uid, type] = m_tags[i];
        EXPECT_EQ(type, expectedTypes[i]);
        // ISO 15693 UIDs are 8 bytes starting with E0, Mifare Classic 4, the others 7.
        const int bytes = type == "ISO15" ? 8 : type.startsWith("MFC") || type == "MF_MINI" ? 4 : 7;
        // Two upper-case hex digits per byte: an ISO15 tag needs exactly 16, an MF_MINI 8 and an
        // NTAG_213 14.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{%1}$").arg(2 * bytes))
                        .match(QString::fromLatin1(uid))
                        .hasMatch())
            << uid.constData() << " " << type.constData();
        if (type == "ISO15") {
            EXPECT_TRUE(uid.startsWith("E0")) << uid.constData();
        }
        // UIDs must be unique because the tests address tags by UID and compare whole lists of
        // them.
        EXPECT_FALSE(uidsInOrder.contains(uid)) << "UID twice: " << uid.constData();
        uidsInOrder.append(uid);
    }
    // An inventory finds the same tags in the same order, without types.
    const QList<QByteArray> inventory = command("AT+INV");
    EXPECT_EQ(dataOf(inventory, "+INV"), uidsInOrder);
    // value() yields an empty array for index -1, so an empty answer fails the comparison instead
    // of reading out of range.
    EXPECT_EQ(inventory.value(inventory.size() - 1), "OK");
}

TEST_F(HfInventory, TheSameSeedGivesTheSameFieldAnotherGivesAnother) {
    open();
    // Each call runs its own session, so equal answers come from the seed and not from state left
    // in a reader. The first comparison also ties the fixture's default field to this model, ten
    // tags and seed 3.
    const auto field = [](const char* seed) {
        SimSession s;
        EXPECT_TRUE(s.open({"--model", "VX_NFC", "--tags", "10", "--seed", seed}));
        return s.client.command("AT+DTT");
    };
    const QList<QByteArray> first = command("AT+DTT");
    EXPECT_EQ(field("3"), first);
    EXPECT_NE(field("4"), first);
}

// Finding nothing is not an error: the notice takes the place of the data and OK still follows.
TEST_F(HfInventory, AnEmptyFieldAnswersNoTagsFound) {
    open({"--model", "VX_NFC", "--tags", "0"});
    run({
        {"AT+INV", {"+INV: <NO TAGS FOUND>", "OK"}},
        {"AT+DTT", {"+DTT: <NO TAGS FOUND>", "OK"}},
    });
}

TEST_F(HfInventory, ContinuousInventoryStreamsRoundsUntilStopped) {
    open({"--model", "MINNOW_NFC", "--tags", "3", "--rate", "3000"});
    ASSERT_EQ(m_tags.size(), 3);
    QList<QByteArray> round;
    for (const auto& [uid, type] : m_tags) {
        round.append("+CINV: " + uid);
    }
    round.append(kRoundEnd);

    EXPECT_EQ(command("AT+CINV"), QList<QByteArray>{"OK"});
    int rounds = 0;
    // The round counter only moves on a round end, as && skips it for tag lines. The line that
    // satisfies the predicate is part of the result, hence 5 * 4 = 20 lines for three tags.
    const QList<QByteArray> lines = m_session.client.until(
        [&](const QByteArray& line) { return line == kRoundEnd && ++rounds == 5; });
    ASSERT_EQ(lines.size(), 5 * round.size());
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], round[i % round.size()]) << "line " << i;
    }

    // Inventories and tag work wait while the field is taken; answers come between the lines.
    m_session.client.send("AT+INV");
    // Both commands go out without waiting, so their answers arrive in order but with stream lines
    // in between.
    m_session.client.send("AT+SEL=" + m_tags[0].first);
    QList<QByteArray> answers;
    while (answers.size() < 4) {
        const auto line = m_session.client.nextLine();
        // Without a line the test ends here; otherwise the loop could wait forever for its fourth
        // answer.
        ASSERT_TRUE(line.has_value());
        if (!isCinv(*line)) {
            answers.append(*line);
        }
    }
    EXPECT_EQ(answers, (QList<QByteArray>{"+INV: <INVENTORY RUNNING>", "ERROR",
                                          "+SEL: <INVENTORY RUNNING>", "ERROR"}));

    // After the stop's OK nothing of the inventory follows.
    m_session.client.send("AT+BINV");
    // Stream lines sent before the stop took effect are discarded up to its OK. The exact answer
    // to the next command then shows that none came later.
    m_session.client.until([](const QByteArray& line) { return line == "OK"; });
    EXPECT_EQ(command("AT+MOD?"), (QList<QByteArray>{"+MOD: AUTO", "OK"}));
    // Stopping again with no inventory running is still answered with OK.
    EXPECT_EQ(command("AT+BINV"), QList<QByteArray>{"OK"});
    // Three tags and the OK: single inventories work again after the stop.
    EXPECT_EQ(command("AT+INV").size(), 4);
}

TEST_F(HfInventory, ContinuousRoundsFollowAModeChange) {
    open({"--model", "VX_NFC", "--tags", "10", "--rate", "5000"});
    const QList<QByteArray> iso15 = uids("ISO15");
    ASSERT_EQ(iso15.size(), 2);
    EXPECT_EQ(command("AT+CINV"), QList<QByteArray>{"OK"});
    // One whole round passes first, so the mode change hits an inventory that is already running.
    m_session.client.until([](const QByteArray& line) { return line == kRoundEnd; });
    m_session.client.send("AT+MOD=ISO15");
    m_session.client.until([](const QByteArray& line) { return line == "OK"; });
    // The round under way when the mode changed may still hold others; the next ones do not.
    m_session.client.until([](const QByteArray& line) { return line == kRoundEnd; });
    const QList<QByteArray> next =
        m_session.client.until([](const QByteArray& line) { return line == kRoundEnd; });
    EXPECT_EQ(next, (QList<QByteArray>{"+CINV: " + iso15[0], "+CINV: " + iso15[1], kRoundEnd}));
    command("AT+BINV");
}

TEST_F(HfInventory, RoundsOfAnEmptyFieldAreJustRoundEnds) {
    open({"--model", "VX_NFC", "--tags", "2", "--rate", "2000"});
    // A filter no tag passes: rounds go on, empty.
    run({{"AT+MOD=ISO15", {"OK"}}, {"AT+AFI=33", {"OK"}}, {"AT+CINV", {"OK"}}});
    int rounds = 0;
    // The predicate counts every line, not just round ends, so a tag line among the twenty would
    // show up in the comparison.
    const QList<QByteArray> lines =
        m_session.client.until([&](const QByteArray&) { return ++rounds == 20; });
    EXPECT_EQ(lines, QList<QByteArray>(20, kRoundEnd));
    command("AT+BINV");
}

TEST_F(HfInventory, AMovingFieldWalksThroughThePopulationRoundByRound) {
    open({"--model", "VX_NFC", "--tags", "10", "--rate", "4000"});
    QList<QByteArray> all;
    for (const auto& [uid, type] : m_tags) {
        all.append(uid);
    }
    ASSERT_EQ(all.size(), 10);
    // The four tags in the field when it starts at index first, wrapping at the end of the
    // population: from 8 they are 8, 9, 0 and 1.
    const auto window = [&all](int first) {
        QList<QByteArray> uids;
        for (int i = 0; i < 4; ++i) {
            uids.append(all[(first + i) % all.size()]);
        }
        return uids;
    };
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "VX_NFC", "--tags", "10", "--field", "4", "--rate", "4000"}));
    // Type detection names the tags the last inventory saw; each inventory moves the field on.
    for (const int first : {0, 4, 8}) {
        EXPECT_EQ(dataOf(s.client.command("AT+INV"), "+INV"), window(first)) << "from " << first;
        QList<QByteArray> detected;
        for (const QByteArray& line : dataOf(s.client.command("AT+DTT"), "+DTT")) {
            // A detection line holds the UID and the type, separated by a comma; only the UID is
            // compared.
            detected.append(line.split(',').first());
        }
        EXPECT_EQ(detected, window(first)) << "from " << first;
    }
    ASSERT_EQ(s.client.command("AT+CINV").value(0), "OK");
    // The stream carries on where the single inventories stopped: 8 + 4 = 12 wraps to 2, then come
    // 6 and 10, which wraps to 0. The detections in between did not move the field.
    for (const int first : {2, 6, 0}) {
        QList<QByteArray> round =
            s.client.until([](const QByteArray& line) { return line == kRoundEnd; });
        // The round end carries the +CINV prefix as well, so it comes off before the rest is
        // compared with UIDs.
        round.removeLast();
        EXPECT_EQ(dataOf(round, "+CINV"), window(first)) << "from " << first;
    }
    s.client.send("AT+BINV");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
}

// The stream is already running when the session opens, so the first line read must be a +CINV
// line although the test has sent no command yet.
TEST(HfStreamOnConnect, AReaderFoundStreamingStopsOnBinv) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "BENCHTAG_NFC", "--tags", "2", "--stream-on-connect", "CINV"}));
    const auto first = s.client.nextLine();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(isCinv(*first)) << first->constData();
    s.client.send("AT+BINV");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
    EXPECT_EQ(s.client.command("AT+MOD?"), (QList<QByteArray>{"+MOD: AUTO", "OK"}));
}

}  // namespace
