// UHF tag memory and security, driven as scripts: each step is a command and the exact lines it
// must produce, with {EPC} standing for the addressed tag's EPC.

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

// Both parts may contain {EPC}. The answer lists every line in order, including the closing "OK"
// or "ERROR".
struct Step {
    const char* command;
    QList<QByteArray> answer;
};

class TagMemory : public ::testing::Test {
protected:
    // Runs before each test with a new simulator process, so locks, passwords and killed tags
    // never carry over into the next test. The fixed seed gives the same three tags every time,
    // and a failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_session.open({"--model", "VXG2", "--tags", "3", "--seed", "5"}));
        const QList<QByteArray> lines = m_session.client.command("AT+INV");
        for (const QByteArray& epc : dataOf(lines, "+INV")) {
            m_epcs.append(epc);
        }
        ASSERT_EQ(m_epcs.size(), 3);
        // The middle tag, so that there is a neighbour on either side to show effects on the wrong
        // tag.
        m_epc = m_epcs[1];
    }

    // Steps run in order on the same simulator and build on the state left by earlier ones. A
    // mismatch is recorded but does not end the script, so one failure can cause others after it.
    // {EPC} is always the EPC read in SetUp, even after a step has rewritten it.
    void run(const QList<Step>& script) {
        for (const Step& step : script) {
            const QByteArray command = QByteArray(step.command).replace("{EPC}", m_epc);
            QList<QByteArray> expected;
            // Copied on purpose: replace() changes the array in place, and the script is const.
            for (QByteArray line : step.answer) {
                expected.append(line.replace("{EPC}", m_epc));
            }
            EXPECT_EQ(m_session.client.command(command), expected) << command.constData();
        }
    }

    QList<QByteArray> inventory() { return dataOf(m_session.client.command("AT+INV"), "+INV"); }

    SimSession m_session;
    QList<QByteArray> m_epcs;
    QByteArray m_epc;
};

TEST_F(TagMemory, WrittenUserMemoryReadsBackOnThatTagOnly) {
    // The empty mask after the last comma addresses all tags, which gives three lines and "OK".
    // The comma itself is required; without it the command is refused as invalid.
    const QList<QByteArray> before = m_session.client.command("AT+READ=USR,0,8,");
    ASSERT_EQ(before.size(), 4);
    run({
        {"AT+WRT=USR,2,A1b2C3d4,{EPC}", {"+WRT: {EPC},OK", "OK"}},
    });
    const QList<QByteArray> after = m_session.client.command("AT+READ=USR,0,8,");
    ASSERT_EQ(after.size(), 4);
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> old = before[i].split(',');
        if (m_epcs[i] == m_epc) {
            // Offsets are in bytes and the data is in hex, two digits a byte. Writing 4 bytes at
            // offset 2 replaces digits 4 to 11 of the 16, so the first 4 and those from 12 on must
            // be the old ones. The data is written in mixed case and read back in upper case.
            EXPECT_EQ(after[i], old[0] + ",OK," + old[2].left(4) + "A1B2C3D4" + old[2].mid(12));
        } else {
            EXPECT_EQ(after[i], before[i]);
        }
    }
}

TEST_F(TagMemory, ReadsReportPerTagFailuresAndMissingTags) {
    // Reading the EPC bank from 10 to its end gives 12 - 10 = 2 bytes, the last 4 digits. User
    // memory at 60 with length 5 would need 65 bytes of 64, and a start at 12 in the TID is
    // already past its end. Such failures belong to one tag and the command still ends with "OK";
    // only malformed arguments end with "ERROR".
    run({
        // Bank sizes: EPC 12, TID 12, user 64 bytes; length 0 reads to the end.
        {"AT+READ=EPC,0,12,{EPC}", {"+READ: {EPC},OK,{EPC}", "OK"}},
        {"AT+READ=EPC,10,0,{EPC}", {"+READ: {EPC},OK," + m_epc.right(4), "OK"}},
        {"AT+READ=USR,60,5,{EPC}", {"+READ: {EPC},MEM_OVERRUN", "OK"}},
        {"AT+READ=TID,12,0,{EPC}", {"+READ: {EPC},MEM_OVERRUN", "OK"}},
        {"AT+READ=USR,0,4,FFFF", {"+READ: <NO TAGS FOUND>", "OK"}},
        {"AT+READ=LCK,0,4,{EPC}", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+READ=User,0,4,{EPC}", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+READ=USR,0,4,XYZ", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+READ=USR,-1,4,{EPC}", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+READ=USR,0,4", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
    });
}

TEST_F(TagMemory, WritesCheckDataBankAndRoom) {
    // Two bytes at offset 63 would end at 65, one past the user bank. The TID is a valid bank that
    // refuses the write for the tag, while KILL is no bank for this command at all. Data must be a
    // non-empty, even number of hex digits.
    run({
        {"AT+WRT=TID,0,00,{EPC}", {"+WRT: {EPC},MEM_LOCKED", "OK"}},
        {"AT+WRT=USR,63,ABCD,{EPC}", {"+WRT: {EPC},MEM_OVERRUN", "OK"}},
        {"AT+WRT=USR,0,ABC,{EPC}", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WRT=USR,0,12G4,{EPC}", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WRT=USR,0,,{EPC}", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WRT=KILL,0,00,{EPC}", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WRT=USR,0,00,0000", {"+WRT: <NO TAGS FOUND>", "OK"}},
    });
}

TEST_F(TagMemory, WritingTheEpcRenamesTheTag) {
    // The answer still names the tag by its old EPC. Three bytes replace the first six digits,
    // which is why the new name keeps everything from digit 6 on.
    run({{"AT+WRT=EPC,0,C0FFEE,{EPC}", {"+WRT: {EPC},OK", "OK"}}});
    const QByteArray renamed = "C0FFEE" + m_epc.mid(6);
    const QList<QByteArray> seen = inventory();
    EXPECT_TRUE(seen.contains(renamed));
    EXPECT_FALSE(seen.contains(m_epc));
    // Still three tags: the old one was renamed and no new one appeared.
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(TagMemory, LocksGuardWritesAndNeedTheAccessPassword) {
    // The order matters: the write fails while the lock is on and succeeds once it is lifted.
    // After PLCK even the password that lifted the first lock gets MEM_LOCKED, so the lock is
    // permanent. A wrong password gives ACCESS_ERROR instead, and one of the wrong length is an
    // invalid argument.
    run({
        {"AT+LCK=USR,00000001,{EPC}", {"+LCK: {EPC},ACCESS_ERROR", "OK"}},
        {"AT+LCK=USR,00000000,{EPC}", {"+LCK: {EPC},OK", "OK"}},
        {"AT+WRT=USR,0,11,{EPC}", {"+WRT: {EPC},MEM_LOCKED", "OK"}},
        {"AT+ULCK=USR,00000000,{EPC}", {"+ULCK: {EPC},OK", "OK"}},
        {"AT+WRT=USR,0,11,{EPC}", {"+WRT: {EPC},OK", "OK"}},
        {"AT+PLCK=EPC,00000000,{EPC}", {"+PLCK: {EPC},OK", "OK"}},
        {"AT+ULCK=EPC,00000000,{EPC}", {"+ULCK: {EPC},MEM_LOCKED", "OK"}},
        {"AT+WRT=EPC,0,11,{EPC}", {"+WRT: {EPC},MEM_LOCKED", "OK"}},
        {"AT+LCK=XYZ,00000000,{EPC}", {"+LCK: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+LCK=USR,0000,{EPC}", {"+LCK: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+ULCK=USR,00000000,0000", {"+ULCK: <NO TAGS FOUND>", "OK"}},
    });
}

TEST_F(TagMemory, PasswordsChangeAndAKilledTagIsGone) {
    // The kill password is set before the access password changes; later steps need CAFEBABE. PLCK
    // then freezes the kill password against change, but killing with it still works. 1234ABCE
    // differs in one digit and fails, while 1234abcd shows that letter case does not matter. From
    // then on the tag answers to nothing.
    run({
        // A zero kill password never kills.
        {"AT+KILL=00000000,{EPC}", {"+KILL: {EPC},ACCESS_ERROR", "OK"}},
        {"AT+PWD=KILL,00000000,1234ABCD,{EPC}", {"+PWD: {EPC},OK", "OK"}},
        {"AT+PWD=LCK,00000000,CAFEBABE,{EPC}", {"+PWD: {EPC},OK", "OK"}},
        // The old access password no longer opens the tag.
        {"AT+LCK=USR,00000000,{EPC}", {"+LCK: {EPC},ACCESS_ERROR", "OK"}},
        {"AT+PWD=KILL,00000000,00000001,{EPC}", {"+PWD: {EPC},ACCESS_ERROR", "OK"}},
        {"AT+PLCK=KILL,CAFEBABE,{EPC}", {"+PLCK: {EPC},OK", "OK"}},
        {"AT+PWD=KILL,CAFEBABE,00000001,{EPC}", {"+PWD: {EPC},MEM_LOCKED", "OK"}},
        {"AT+PWD=USR,CAFEBABE,00000001,{EPC}", {"+PWD: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+KILL=1234ABCE,{EPC}", {"+KILL: {EPC},ACCESS_ERROR", "OK"}},
        {"AT+KILL=1234abcd,{EPC}", {"+KILL: {EPC},OK", "OK"}},
        {"AT+KILL=1234ABCD,{EPC}", {"+KILL: <NO TAGS FOUND>", "OK"}},
        {"AT+READ=EPC,0,0,{EPC}", {"+READ: <NO TAGS FOUND>", "OK"}},
    });
    const QList<QByteArray> seen = inventory();
    EXPECT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen.contains(m_epc));
}

TEST_F(TagMemory, MaskAddressesEveryTagItPrefixes) {
    // All simulated EPCs share their first two bytes, so a short mask reaches all three.
    const QList<QByteArray> answer =
        m_session.client.command("AT+LCK=EPC,00000000," + m_epc.left(4).toLower());
    // One line for each tag, in inventory order, and the "OK". The mask was sent in lower case, so
    // the match must ignore case.
    ASSERT_EQ(answer.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answer[i], "+LCK: " + m_epcs[i] + ",OK");
    }
}

}  // namespace
