// UHF device settings: kept per connection, checked against the model, fresh for every client.

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

// Rows run from top to bottom over one connection, so a row can rest on what earlier rows left
// behind: the last AT+INVS row expects a fourth field of 1 because the row before it set that.
// Reordering rows can change their expected answers.
struct Setting {
    const char* set;
    const char* query;
    QList<QByteArray> answer;  // the query's lines after the set, "OK" left out
};

// KESTREL_LR at power-on: 4 antennas at 30, ETSI, Q 4/0/15, 4 pins.
const Setting kSettings[] = {
    {"AT+PWR=10,20", "AT+PWR?", {"+PWR: 10,20,30,30"}},
    {"AT+PWR=0,1,2,3", "AT+PWR?", {"+PWR: 0,1,2,3"}},
    {"AT+REG=FCC", "AT+REG?", {"+REG: FCC"}},
    {"AT+REG=ETSI_HIGH", "AT+REG?", {"+REG: ETSI_HIGH"}},
    {"AT+Q=5,2,9", "AT+Q?", {"+Q: 5,2,9"}},
    {"AT+ANT=3", "AT+ANT?", {"+ANT: 3"}},
    {"AT+MUX=2,4,2", "AT+MUX?", {"+MUX: 2,4,2"}},
    {"AT+EMX=8,0", "AT+EMX?", {"+EMX: 8,0,0,0"}},
    {"AT+SES=2", "AT+SES?", {"+SES: 2"}},
    {"AT+RFM=241", "AT+RFM?", {"+RFM: 241"}},
    {"AT+ICS=1,0", "AT+ICS?", {"+ICS: 1,0"}},
    {"AT+HOT=2,500", "AT+HOT?", {"+HOT: 2,500"}},
    {"AT+HOT=0", "AT+HOT?", {"+HOT: OFF"}},
    {"AT+OUT=1,0,1", "AT+OUT?", {"+OUT: 1,HIGH", "+OUT: 2,LOW", "+OUT: 3,HIGH", "+OUT: 4,LOW"}},
    {"AT+INVS=1,0,1,1", "AT+INVS?", {"+INVS: 1,0,1,1"}},
    // Without its fourth field the fast-start switch keeps its value.
    {"AT+INVS=0,1,1", "AT+INVS?", {"+INVS: 0,1,1,1"}},
};

// Drops at most one closing status line, so the five lines answering AT+OUT? leave the four pin
// lines to compare. A list that is empty or ends in something else comes back unchanged.
QList<QByteArray> withoutFinal(QList<QByteArray> lines) {
    if (!lines.isEmpty() && (lines.last() == "OK" || lines.last() == "ERROR")) {
        lines.removeLast();
    }
    return lines;
}

TEST(UhfSettings, EverySettingSurvivesLaterCommandsOfTheConnection) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR"}));
    for (const Setting& setting : kSettings) {
        EXPECT_EQ(s.client.command(setting.set).value(0), "OK") << setting.set;
        // Something else in between, then the value must still be there.
        EXPECT_EQ(s.client.command("AT+INV").last(), "OK");
        const QList<QByteArray> answer = s.client.command(setting.query);
        // For an empty answer the index is -1 and value() yields empty bytes, so the check fails
        // as a normal mismatch, where last() needs a non-empty list.
        EXPECT_EQ(answer.value(answer.size() - 1), "OK") << setting.query;
        EXPECT_EQ(withoutFinal(answer), setting.answer) << setting.set;
    }
}

// No expected answer is stored, because the test compares the query's answer before and after the
// refused setter.
struct Rejected {
    const char* set;
    const char* query;
};

// Every rejected setter ends with ERROR and leaves the power-on value in place.
const Rejected kRejected[] = {
    {"AT+PWR=31", "AT+PWR?"},        {"AT+PWR=1,2,3,4,5", "AT+PWR?"},
    {"AT+PWR=x", "AT+PWR?"},         {"AT+PWR=", "AT+PWR?"},
    {"AT+REG=etsi", "AT+REG?"},      {"AT+REG=JAPAN", "AT+REG?"},
    {"AT+Q=4,6,5", "AT+Q?"},         {"AT+Q=16,0,15", "AT+Q?"},
    {"AT+Q=1,2", "AT+Q?"},           {"AT+ANT=0", "AT+ANT?"},
    {"AT+ANT=5", "AT+ANT?"},         {"AT+MUX=1,5", "AT+MUX?"},
    {"AT+MUX=0", "AT+MUX?"},         {"AT+EMX=3", "AT+EMX?"},
    {"AT+EMX=4,4,4,4,4", "AT+EMX?"}, {"AT+SES=4", "AT+SES?"},
    {"AT+RFM=103", "AT+RFM?"},       {"AT+ICS=1", "AT+ICS?"},
    {"AT+ICS=1,2", "AT+ICS?"},       {"AT+HOT=5,100", "AT+HOT?"},
    {"AT+HOT=1,0", "AT+HOT?"},       {"AT+OUT=2", "AT+OUT?"},
    {"AT+OUT=1,1,1,1,1", "AT+OUT?"}, {"AT+INVS=1,0", "AT+INVS?"},
    {"AT+INVS=1,0,2,0", "AT+INVS?"},
};

TEST(UhfSettings, RejectedValuesChangeNothing) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR"}));
    for (const Rejected& bad : kRejected) {
        // Read again for each row, so a setter that wrongly went through is reported once and does
        // not fail later rows that use the same query.
        const QList<QByteArray> before = s.client.command(bad.query);
        const QList<QByteArray> refused = s.client.command(bad.set);
        // The last line is checked because a refusal may put an explaining line ahead of ERROR,
        // like the region and antenna texts in the capability table.
        EXPECT_EQ(refused.value(refused.size() - 1), "ERROR") << bad.set;
        EXPECT_EQ(s.client.command(bad.query), before) << bad.set;
    }
}

// Both clients stay connected to one simulator process, and 5 differs from the power-on 30, so
// state shared between connections would show up in the last two checks.
TEST(UhfSettings, EachConnectionStartsFromPowerOnValues) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR"}));
    LineClient first;
    ASSERT_TRUE(first.connectTo(sim.port()));
    ASSERT_EQ(first.command("AT+PWR=5,5,5,5").value(0), "OK");

    LineClient second;
    ASSERT_TRUE(second.connectTo(sim.port()));
    EXPECT_EQ(second.command("AT+PWR?").value(0), "+PWR: 30,30,30,30");
    // The first client's reader is its own and keeps its value.
    EXPECT_EQ(first.command("AT+PWR?").value(0), "+PWR: 5,5,5,5");
}

// The command may be a query or a setter. Just the first reply line is compared, so a refusal that
// explains itself is expected as its text, not as ERROR.
struct Capability {
    const char* model;
    const char* command;
    const char* firstLine;  // "ERROR" when the model lacks the feature
};

// Antenna count, power range, regions, pins and beeper follow the model.
const Capability kCapabilities[] = {
    {"VXG2", "AT+PWR?", "+PWR: 9"},
    {"MINNOWG2_V2", "AT+PWR?", "+PWR: 21"},
    {"KESTREL_FL", "AT+MUX?", "+MUX: 1,2"},
    {"VXG2", "AT+REG=FCC", "+REG: <UNSUPPORTED REGION>"},
    {"VXG2_F", "AT+REG?", "+REG: FCC"},
    {"VXG2", "AT+EMX?", "ERROR"},
    {"VXG2", "AT+HOT?", "ERROR"},
    {"VXG2", "AT+IN?", "ERROR"},
    {"VXG2", "AT+OUT?", "ERROR"},
    {"VXG2", "AT+FDB=1", "ERROR"},
    {"BENCHTAG_UHF_V2_E", "AT+FDB=1", "OK"},
    {"MINNOWG2-MINI_V2", "AT+OUT?", "+OUT: 1,LOW"},
    {"VXG2", "AT+ANT=2", "+ANT: <ANTENNA OUT OF RANGE>"},
    {"KESTREL_LR", "AT+FDB=1", "ERROR"},
};

class ModelCapabilities : public ::testing::TestWithParam<Capability> {};

TEST_P(ModelCapabilities, FollowTheCatalogue) {
    SimSession s;
    // Each row opens a session of its own, because the model is chosen when the session opens.
    ASSERT_TRUE(s.open({"--model", GetParam().model, "--seed", "2"}));
    EXPECT_EQ(s.client.command(GetParam().command).value(0), GetParam().firstLine);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelCapabilities, ::testing::ValuesIn(kCapabilities));

// Reading the pin as LOW before the inventory shows that the sighting raised it. Index 2 is the
// third line, for pin 3, matching the first field of AT+HOT.
TEST(UhfSettings, HighOnTagRaisesItsPinAfterASighting) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR", "--tags", "4"}));
    ASSERT_EQ(s.client.command("AT+HOT=3,60000").value(0), "OK");
    EXPECT_EQ(dataOf(s.client.command("AT+OUT?"), "+OUT").value(2), "3,LOW");
    ASSERT_EQ(s.client.command("AT+INV").last(), "OK");
    EXPECT_EQ(dataOf(s.client.command("AT+OUT?"), "+OUT").value(2), "3,HIGH");
}

TEST(UhfSettings, ToggledInputsChangeAfterTheirCountOfQueries) {
    SimSession s;
    ASSERT_TRUE(
        s.open({"--model", "KESTREL_LR", "--input-toggle", "2:3", "--input-toggle", "4:1"}));
    const QList<QByteArray> first = withoutFinal(s.client.command("AT+IN?"));
    ASSERT_EQ(first.size(), 4);
    const auto level = [](const QList<QByteArray>& lines, int pin) {
        return lines.value(pin - 1).endsWith(",HIGH");
    };
    // Pin 2 flips before answers 4 and 7, pin 4 before every answer after the first; the
    // others keep their power-on levels.
    const struct {
        int query;
        bool pin2Flipped;
        bool pin4Flipped;
    } expected[] = {{2, false, true}, {3, false, false}, {4, true, true},
                    {5, true, false}, {6, true, true},   {7, false, false}};
    for (const auto& e : expected) {
        const QList<QByteArray> lines = s.client.command("AT+IN?");
        ASSERT_EQ(lines.value(4), "OK") << e.query;
        EXPECT_EQ(level(lines, 1), level(first, 1)) << e.query;
        EXPECT_EQ(level(lines, 2), level(first, 2) != e.pin2Flipped) << e.query;
        EXPECT_EQ(level(lines, 3), level(first, 3)) << e.query;
        EXPECT_EQ(level(lines, 4), level(first, 4) != e.pin4Flipped) << e.query;
    }
}

TEST(UhfSettings, UnknownAndMalformedCommandsAreErrors) {
    SimSession s;
    ASSERT_TRUE(s.open());
    for (const QByteArray line :
         {"AT+NOPE?", "AT+PWR?x", "AT+", "at+pwr?", "AT+INV=1", "PWR?", "AT+IN=1"}) {
        // Comparing the whole answer demands a lone ERROR with nothing before it. The lines share
        // one session, so a refused line must also leave the connection usable for the next.
        EXPECT_EQ(s.client.command(line), QList<QByteArray>{"ERROR"}) << line.constData();
    }
}

}  // namespace
