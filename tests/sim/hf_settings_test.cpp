// HF AT readers: identification, reader settings kept per connection, and what mode and AFI
// filter do to inventories and selection.

#include <ostream>
#include <string>

#include "hf_sim_session.h"

using namespace tagbench::simtest;

namespace {

// Checks what an HF reader says about itself and how its mode, AFI filter and radio settings
// behave. The model tests take one row of this type per reader and open their own session. The
// settings tests use the shared fixture, whose list of UIDs and type words gives the expected
// inventories. Settings act on later commands of the same connection, so the order of steps
// matters throughout, and a new connection starts from defaults.
struct HfModel {
    const char* option;  // as typed on the command line
    const char* hardwareName;
    // Decides the expected answer to AT+FDB=1: OK when true, ERROR when false.
    bool beeper;
};

// A stable text, so test names do not change with the addresses inside the parameter.
void PrintTo(const HfModel& model, std::ostream* os) {
    *os << model.hardwareName;
}

class HfAtModel : public ::testing::TestWithParam<HfModel> {};

// The probes in ASCII framing must each get a plain ERROR, so that a program can tell an AT reader
// from the other family before it asks for ATI.
TEST_P(HfAtModel, IdentifiesAndSpeaksTheHfCommandSetOnly) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", GetParam().option}));
    for (const QByteArray probe : {"WAK 5E70", "WAK", "BRK 9977", "BRK"}) {
        EXPECT_EQ(s.client.command(probe), QList<QByteArray>{"ERROR"}) << probe.constData();
    }
    const QList<QByteArray> ati = s.client.command("ATI");
    // Has to be an ASSERT, since the lines below index into the list.
    ASSERT_EQ(ati.size(), 4);
    // The blank after the name makes the match exact: a longer name that merely begins with the
    // expected one would fail.
    EXPECT_TRUE(ati[1].startsWith(QByteArray("+HW: ") + GetParam().hardwareName + ' '))
        << ati[1].constData();
    EXPECT_EQ(ati[3], "OK");

    EXPECT_EQ(s.client.command("AT+MOD?"), (QList<QByteArray>{"+MOD: AUTO", "OK"}));
    // UHF commands belong to the other band.
    EXPECT_EQ(s.client.command("AT+PWR?"), QList<QByteArray>{"ERROR"});
    EXPECT_EQ(s.client.command("AT+INVS?"), QList<QByteArray>{"ERROR"});
    EXPECT_EQ(s.client.command("AT+FDB=1"),
              QList<QByteArray>{GetParam().beeper ? QByteArray("OK") : QByteArray("ERROR")});
}

// The last row types the model in lower case and expects the name in upper case, so the option is
// matched without regard to case. The hardware name becomes the test name and must differ between
// rows.
INSTANTIATE_TEST_SUITE_P(Models, HfAtModel,
                         ::testing::Values(HfModel{"BENCHTAG_NFC", "BENCHTAG_NFC", true},
                                           HfModel{"VX_NFC", "VX_NFC", false},
                                           HfModel{"minnow_nfc", "MINNOW_NFC", false}),
                         [](const auto& info) { return std::string(info.param.hardwareName); });

TEST(HfAsciiModel, AnswersIdentificationButNoAtCommands) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "HERON_MX"}));
    s.client.send("AT+MOD?");
    s.client.send("RHW");
    // The first answer is the one to RHW: the AT command was never answered.
    const auto line = s.client.nextLine();
    // Stops here when no line came, because the next check dereferences the optional.
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->startsWith("HERON_MX ")) << line->constData();
}

class HfSettings : public HfSimTest {};

// Both rounds are needed: the second set of values shows that the queries follow the settings and
// do not just repeat the first answer. Selecting the ISO15 tag fits the mode set before it.
TEST_F(HfSettings, SettingsSurviveLaterCommandsOfTheConnection) {
    open();
    const Step settings[] = {
        {"AT+MOD=ISO15", {"OK"}},
        {"AT+AFI=1f", {"OK"}},
        {"AT+CRI=DOUBLE,10", {"OK"}},
    };
    for (const Step& step : settings) {
        EXPECT_EQ(command(step.command), step.answer) << step.command.constData();
    }
    // Other work in between, then every value must still be there.
    command("AT+INV");
    command("AT+SEL=" + uid("ISO15"));
    command("AT+READ=0");
    command("AT+DEL");
    run({
        {"AT+MOD?", {"+MOD: ISO15", "OK"}},
        // Set in hex, reported in decimal.
        {"AT+AFI?", {"+AFI: 31", "OK"}},
        {"AT+CRI?", {"+CRI: DOUBLE,10", "OK"}},
        {"AT+MOD=ISO14A", {"OK"}},
        {"AT+AFI=00", {"OK"}},
        {"AT+CRI=SINGLE,100", {"OK"}},
        {"AT+MOD?", {"+MOD: ISO14A", "OK"}},
        {"AT+AFI?", {"+AFI: 0", "OK"}},
        {"AT+CRI?", {"+CRI: SINGLE,100", "OK"}},
    });
}

TEST_F(HfSettings, RejectedValuesChangeNothing) {
    open();
    // Mode and AFI differ from the power-on values AUTO and 0, so a rejected command that reset
    // them would be noticed as well.
    run({{"AT+MOD=ISO15", {"OK"}}, {"AT+AFI=2a", {"OK"}}, {"AT+CRI=DOUBLE,10", {"OK"}}});
    // Mode and radio words are case sensitive. An AFI is exactly two hex digits, so 7 and 100 fail
    // while 2a was taken as 42. A command without a value gets a bare ERROR with no reason.
    const Step rejected[] = {
        {"AT+MOD=iso15", {"+MOD: <UNSUPPORTED MODE>", "ERROR"}},
        {"AT+MOD=ISO14B", {"+MOD: <UNSUPPORTED MODE>", "ERROR"}},
        {"AT+MOD=", {"+MOD: <UNSUPPORTED MODE>", "ERROR"}},
        {"AT+AFI=7", {"+AFI: <INVALID AFI>", "ERROR"}},
        {"AT+AFI=100", {"+AFI: <INVALID AFI>", "ERROR"}},
        {"AT+AFI=zz", {"+AFI: <INVALID AFI>", "ERROR"}},
        {"AT+CRI=SINGLE,50", {"+CRI: <UNSUPPORTED RADIO INTERFACE>", "ERROR"}},
        {"AT+CRI=single,100", {"+CRI: <UNSUPPORTED RADIO INTERFACE>", "ERROR"}},
        {"AT+CRI=DOUBLE", {"+CRI: <UNSUPPORTED RADIO INTERFACE>", "ERROR"}},
        {"AT+CRI=DOUBLE,10,1", {"+CRI: <UNSUPPORTED RADIO INTERFACE>", "ERROR"}},
        {"AT+MOD", {"ERROR"}},
        {"AT+AFI", {"ERROR"}},
    };
    for (const Step& step : rejected) {
        EXPECT_EQ(command(step.command), step.answer) << step.command.constData();
        // Checked after every rejected command, so a failure points to the one that changed a
        // setting.
        run({
            {"AT+MOD?", {"+MOD: ISO15", "OK"}},
            {"AT+AFI?", {"+AFI: 42", "OK"}},
            {"AT+CRI?", {"+CRI: DOUBLE,10", "OK"}},
        });
    }
}

// Of the ten tags two are ISO15 and the other eight count as ISO14A here. Inventories are compared
// as ordered lists, so they must come in the same order as the detection that filled m_tags.
TEST_F(HfSettings, ModeAndAfiFilterDecideWhichTagsAnswer) {
    open();
    ASSERT_EQ(m_tags.size(), 10);
    const QList<QByteArray> iso15 = uids("ISO15");
    ASSERT_EQ(iso15.size(), 2);
    QList<QByteArray> iso14;
    for (const auto& [uid, type] : m_tags) {
        if (type != "ISO15") {
            iso14.append(uid);
        }
    }
    const auto inventory = [this] { return dataOf(command("AT+INV"), "+INV"); };

    EXPECT_EQ(inventory().size(), 10);
    command("AT+MOD=ISO15");
    EXPECT_EQ(inventory(), iso15);
    command("AT+MOD=ISO14A");
    EXPECT_EQ(inventory(), iso14);

    // The filter lets only ISO 15693 tags with that AFI answer; others are not filtered.
    command("AT+MOD=AUTO");
    // Gives the second ISO15 tag AFI 07 and then filters for 07. The tag has to be selected before
    // its AFI can be written, and {UID} is replaced by the last argument.
    run({{"AT+SEL={UID}", {"OK"}}, {"AT+WAFI=07,0", {"OK"}}, {"AT+AFI=07", {"OK"}}}, iso15[1]);
    QList<QByteArray> filtered;
    for (const auto& [uid, type] : m_tags) {
        if (uid != iso15[0]) {
            filtered.append(uid);
        }
    }
    // Nine tags remain: the first ISO15 tag drops out, while the eight others answer although they
    // have no matching AFI.
    EXPECT_EQ(inventory(), filtered);
    command("AT+MOD=ISO15");
    EXPECT_EQ(inventory(), QList<QByteArray>{iso15[1]});
    // An inventory that finds nothing is still a success and ends with OK. The filter 08 stays set
    // for the selections below, where it matches neither ISO15 tag.
    run({{"AT+AFI=08", {"OK"}}, {"AT+INV", {"+INV: <NO TAGS FOUND>", "OK"}}});

    // Selection goes by UID, so the filter does not hide a tag from it, but the mode does.
    run({
        {"AT+SEL=" + iso15[0], {"OK"}},
        {"AT+SEL=" + iso14[0], {"+SEL: <TAG NOT FOUND>", "ERROR"}},
        {"AT+SEL=" + iso15[0].toLower(), {"OK"}},
        {"AT+SEL=E0040000000000FF", {"+SEL: <TAG NOT FOUND>", "ERROR"}},
    });
}

// The command inside the braces runs while the script is being built, before its first step, so
// the first step must read the same block again. AUTO is already the mode of a fresh connection:
// setting the mode ends the selection even if the value stays the same.
TEST_F(HfSettings, ChangingTheModeEndsTheSelection) {
    open();
    select("ISO15");
    run({
        {"AT+READ=0", {"+READ: " + dataOf(command("AT+READ=0"), "+READ").value(0), "OK"}},
        {"AT+MOD=AUTO", {"OK"}},
        {"AT+READ=0", {"+READ: <NO TAG SELECTED>", "ERROR"}},
    });
}

TEST_F(HfSettings, EveryConnectionStartsFromPowerOn) {
    open();
    select("ISO15");
    // Kept before the write, as the value to expect after reconnecting.
    const QByteArray block = dataOf(command("AT+READ=3"), "+READ").value(0);
    // Four bytes as eight hex digits. A failed read would leave the block empty and is caught
    // here.
    ASSERT_EQ(block.size(), 8);
    run({
        {"AT+WRT=3,01020304", {"OK"}},
        {"AT+MOD=ISO15", {"OK"}},
        {"AT+AFI=10", {"OK"}},
    });
    m_session.client.socket().disconnectFromHost();
    LineClient next;
    ASSERT_TRUE(next.connectTo(m_session.sim.port()));
    EXPECT_EQ(next.command("AT+MOD?"), (QList<QByteArray>{"+MOD: AUTO", "OK"}));
    EXPECT_EQ(next.command("AT+AFI?"), (QList<QByteArray>{"+AFI: 0", "OK"}));
    EXPECT_EQ(next.command("AT+READ=3"), (QList<QByteArray>{"+READ: <NO TAG SELECTED>", "ERROR"}));
    EXPECT_EQ(next.command("AT+SEL=" + uid("ISO15")), QList<QByteArray>{"OK"});
    // The old content is back, so a new connection resets tag memory along with the reader's
    // settings and selection.
    EXPECT_EQ(next.command("AT+READ=3"), (QList<QByteArray>{"+READ: " + block, "OK"}));
}

}  // namespace
