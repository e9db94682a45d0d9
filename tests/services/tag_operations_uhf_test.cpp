// The UHF tag operations against a scripted UHF AT reader: what each sends for the selected tag,
// which notice follows every outcome, what a read returns, and how an EPC write renames the row.

#include <gtest/gtest.h>
#include <ostream>

#include "reader/hf/hf_reader_at.h"
#include "reader/uhf/uhf_reader_ascii.h"
#include "reader/uhf_reader_fixture.h"
#include "rfid/hf_inventory_result.h"
#include "services/tag_operations/uhf_tag_operations.h"
#include "services/tag_operations_fixture.h"
#include "support/log_capture.h"

namespace tagbench {
namespace {

using test::lines;
using test::Operation;
using test::operation;

// Six bytes, written as 12 hex characters. The tables below spell the same text out inside their
// commands and notices, so a change here has to be made there too, or the scripted commands no
// longer match the ones sent.
const QString kEpc = QStringLiteral("3000AAAABBBB");

// Wraps a call on the operations into one common type, so that a table can hold reads and writes
// side by side. Whatever the call returns, run() gives a string: a read yields a bracketed list
// such as "[0A1B2C3D,0A1B]", a call without a result yields "done".
template <typename Call>
Operation<services::UhfTagOperations> uhf(Call call) {
    return operation<services::UhfTagOperations>(call);
}

class UhfTagOperationsTest : public test::UhfReaderTest {
protected:
    // The members, operations included, are constructed before this runs. The reader and row set
    // here, and those that tests swap in later, therefore take effect through the harness that
    // operations got its context from, not through a new operations object.
    void SetUp() override {
        UhfReaderTest::SetUp();
        harness.reader = test::TagOperationHarness::borrowed(*reader);
        harness.selected = row;
    }

    // Blocks until the coroutine has finished, so the checks after it see the final notices, log
    // lines and row.
    QString run(const Operation<services::UhfTagOperations>& op) {
        return QCoro::waitFor(op(operations));
    }

    // Every reply ends the command with OK unless it says otherwise.
    void reply(const QString& command, std::initializer_list<const char*> answer) {
        on(command, lines(answer));
    }

    // Compares only the start of each line, because a log line goes on after the notice text with
    // details that a test need not spell out.
    bool logged(const QString& start) const {
        for (const QString& line : test::LogCapture::lines()) {
            if (line.startsWith(start)) {
                return true;
            }
        }
        return false;
    }

    test::LogCapture log;
    // Shared with harness.selected, so the tests look at the very object the operations work on; a
    // rename is visible through this pointer.
    std::shared_ptr<rfid::UhfInventoryResult> row =
        std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{kEpc, {}, 0}, 1);
    test::TagOperationHarness harness;
    // Has to stay below harness: members are initialised in the order of declaration, and this one
    // is built from harness.context().
    services::UhfTagOperations operations{harness.context()};
};

// Locks, kill and passwords: the command for the selected tag and the notice of each outcome.
// The reader's own failure text never reaches these notices.
struct SecurityCase {
    // Becomes the last part of the GoogleTest name, so it must be unique within its table and
    // consist of letters, digits or underscores.
    const char* name;
    Operation<services::UhfTagOperations> op;
    const char* command;
    // The list does not own its elements. ValuesIn copies the cases, but the copies still point at
    // arrays that belong to the table, which is why the table has static lifetime; a case taken
    // from a short-lived list would dangle.
    std::initializer_list<const char*> answer;  // empty: the command times out
    // Starts with its level, "info: " or "error: ". The test reads that prefix to decide whether a
    // log line must exist as well.
    const char* notice;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. It makes a failure show the name of the case instead of the raw bytes of the struct.
void PrintTo(const SecurityCase& c, std::ostream* os) {
    *os << c.name;
}

// These operations must be defined above the tables that copy them, since objects in one source
// file are initialised from top to bottom. kUnreachable uses them again.
const auto lockUser = uhf([](services::UhfTagOperations& o) {
    return o.lockTagMemory(rfid::Membank::user, QStringLiteral("11112222"));
});
const auto unlockEpc = uhf([](services::UhfTagOperations& o) {
    return o.unlockTagMemory(rfid::Membank::epc, QStringLiteral("11112222"));
});
const auto lockKillForever = uhf([](services::UhfTagOperations& o) {
    return o.lockTagMemoryPermanently(rfid::Membank::kill, QStringLiteral("11112222"));
});
const auto kill =
    uhf([](services::UhfTagOperations& o) { return o.killTag(QStringLiteral("87654321")); });
const auto killPassword = uhf([](services::UhfTagOperations& o) {
    return o.changeKillPassword(QStringLiteral("00000000"), QStringLiteral("12345678"));
});
const auto lockPassword = uhf([](services::UhfTagOperations& o) {
    return o.changeLockPassword(QStringLiteral("00000000"), QStringLiteral("ABCDEF01"));
});

// For locks, unlocks and kill the wording tells the outcomes apart: "Could not" when no tag
// answered, "Failed to" when the tag refused, the reader replied ERROR or the command timed out. A
// refusal arrives inside a reply that still ends with OK, so the status after the EPC decides, not
// the final line.
const SecurityCase kSecurityCases[] = {
    {"lockDone",
     lockUser,
     "AT+LCK=USR,11112222,3000AAAABBBB",
     {"+LCK: 3000AAAABBBB,OK", "OK"},
     "info: Successfully locked tag 3000AAAABBBB"},
    {"lockNoTag",
     lockUser,
     "AT+LCK=USR,11112222,3000AAAABBBB",
     {"+LCK: <NO TAGS FOUND>", "OK"},
     "error: Could not lock tag 3000AAAABBBB"},
    {"lockRefusedByTag",
     lockUser,
     "AT+LCK=USR,11112222,3000AAAABBBB",
     {"+LCK: 3000AAAABBBB,ACCESS_ERROR", "OK"},
     "error: Failed to lock tag 3000AAAABBBB"},
    {"unlockDone",
     unlockEpc,
     "AT+ULCK=EPC,11112222,3000AAAABBBB",
     {"+ULCK: 3000AAAABBBB,OK", "OK"},
     "info: Successfully unlocked tag 3000AAAABBBB"},
    {"unlockNoTag",
     unlockEpc,
     "AT+ULCK=EPC,11112222,3000AAAABBBB",
     {"+ULCK: <NO TAGS FOUND>", "OK"},
     "error: Could not unlock tag 3000AAAABBBB"},
    {"unlockError",
     unlockEpc,
     "AT+ULCK=EPC,11112222,3000AAAABBBB",
     {"ERROR"},
     "error: Failed to unlock tag 3000AAAABBBB"},
    {"permanentLockDone",
     lockKillForever,
     "AT+PLCK=KILL,11112222,3000AAAABBBB",
     {"+PLCK: 3000AAAABBBB,OK", "OK"},
     "info: Successfully locked tag 3000AAAABBBB permanently"},
    {"permanentLockNoTag",
     lockKillForever,
     "AT+PLCK=KILL,11112222,3000AAAABBBB",
     {"+PLCK: <NO TAGS FOUND>", "OK"},
     "error: Could not lock tag 3000AAAABBBB permanently"},
    {"permanentLockRefused",
     lockKillForever,
     "AT+PLCK=KILL,11112222,3000AAAABBBB",
     {"+PLCK: 3000AAAABBBB,MEM_LOCKED", "OK"},
     "error: Failed to lock tag 3000AAAABBBB permanently"},
    {"killDone",
     kill,
     "AT+KILL=87654321,3000AAAABBBB",
     {"+KILL: 3000AAAABBBB,OK", "OK"},
     "info: Successfully killed tag 3000AAAABBBB"},
    {"killNoTag",
     kill,
     "AT+KILL=87654321,3000AAAABBBB",
     {"+KILL: <NO TAGS FOUND>", "OK"},
     "error: Could not kill tag 3000AAAABBBB"},
    {"killTimedOut",
     kill,
     "AT+KILL=87654321,3000AAAABBBB",
     {},
     "error: Failed to kill tag 3000AAAABBBB"},
    {"killPasswordDone",
     killPassword,
     "AT+PWD=KILL,00000000,12345678,3000AAAABBBB",
     {"+PWD: 3000AAAABBBB,OK", "OK"},
     "info: Successfully wrote kill password on tag 3000AAAABBBB"},
    // The password operations know no separate "no tag" notice.
    {"killPasswordNoTag",
     killPassword,
     "AT+PWD=KILL,00000000,12345678,3000AAAABBBB",
     {"+PWD: <NO TAGS FOUND>", "OK"},
     "error: Failed to write kill password on tag 3000AAAABBBB"},
    {"lockPasswordDone",
     lockPassword,
     "AT+PWD=LCK,00000000,ABCDEF01,3000AAAABBBB",
     {"+PWD: 3000AAAABBBB,OK", "OK"},
     "info: Successfully wrote lock password on tag 3000AAAABBBB"},
    {"lockPasswordNoTag",
     lockPassword,
     "AT+PWD=LCK,00000000,ABCDEF01,3000AAAABBBB",
     {"+PWD: <NO TAGS FOUND>", "OK"},
     "error: Failed to write lock password on tag 3000AAAABBBB"},
    {"lockPasswordRefused",
     lockPassword,
     "AT+PWD=LCK,00000000,ABCDEF01,3000AAAABBBB",
     {"+PWD: 3000AAAABBBB,MEM_LOCKED", "OK"},
     "error: Failed to write lock password on tag 3000AAAABBBB"},
};

class UhfSecurityTest : public UhfTagOperationsTest,
                        public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(UhfSecurityTest, SendsForTheSelectedTagAndReportsTheOutcome) {
    const SecurityCase& c = GetParam();
    // An empty list is the table's mark for a time-out, so it must not be scripted as a reply.
    if (c.answer.size() == 0) {
        timeOut(c.command);
    } else {
        reply(c.command, c.answer);
    }
    EXPECT_EQ(run(c.op), "done");
    // Compares the whole list, so a repeated or additional command fails the test as well as a
    // wrong one.
    EXPECT_EQ(sent(), QStringList{c.command});
    EXPECT_EQ(harness.messages(), QStringList{c.notice});
    // mid(7) cuts off "error: ", which is seven characters long. For lockNoTag the log must then
    // hold a line starting "Could not lock tag 3000AAAABBBB: "; the colon shows that the detail
    // kept out of the notice is added in the log.
    if (QString(c.notice).startsWith(QStringLiteral("error: "))) {
        EXPECT_TRUE(logged(QString(c.notice).mid(7) + QStringLiteral(": ")));
    }
    // A killed tag, like any other, stays what it was in the table.
    EXPECT_EQ(row->tag.epc, kEpc);
}

INSTANTIATE_TEST_SUITE_P(Cases, UhfSecurityTest, ::testing::ValuesIn(kSecurityCases),
                         [](const auto& info) { return info.param.name; });

// The second tag's EPC begins with the selected one, and its data is returned too, in the order of
// the reply. The first answer is in lower case to show that the conversion takes place, and a
// successful read gives no notice.
TEST_F(UhfTagOperationsTest, ReadReturnsEachTagsDataAsUpperCaseHex) {
    reply(QStringLiteral("AT+READ=USR,0,4,3000AAAABBBB"),
          {"+READ: 3000AAAABBBB,OK,0a1b2c3d", "+READ: 3000AAAABBBB77,OK,0A1B", "OK"});
    EXPECT_EQ(run(uhf([](services::UhfTagOperations& o) {
                  return o.readUhfTag(rfid::Membank::user, 0, 4);
              })),
              "[0A1B2C3D,0A1B]");
    EXPECT_EQ(harness.messages(), QStringList());
}

// The first tag answers with good data, yet the result is empty: one failure discards the whole
// read. The user sees just the short notice, while the log keeps the result of both tags.
TEST_F(UhfTagOperationsTest, ReadWithOneFailedTagReturnsNothingAndLogsAllResults) {
    reply(QStringLiteral("AT+READ=TID,0,2,3000AAAABBBB"),
          {"+READ: 3000AAAABBBB,OK,0A1B", "+READ: 3000AAAABBBB01,MEM_OVERRUN", "OK"});
    EXPECT_EQ(run(uhf([](services::UhfTagOperations& o) {
                  return o.readUhfTag(rfid::Membank::tid, 0, 2);
              })),
              "[]");
    EXPECT_EQ(harness.messages(),
              QStringList{QStringLiteral("error: Failed to read data from tag 3000AAAABBBB")});
    // Matches the complete line. The log prints data as decimal bytes, so the answer 0A1B appears
    // as [10, 27].
    EXPECT_TRUE(test::LogCapture::lines().contains(
        QStringLiteral("Failed to read data from tag 3000AAAABBBB - Results: "
                       "[EPC=3000AAAABBBB;OK=true,DATA=[10, 27], "
                       "EPC=3000AAAABBBB01;OK=false,DATA=[]]")));
}

// Read failures: no tag, the reader's own errors with their message, and errors that are not the
// reader's, which carry no message.
struct ReadFailureCase {
    const char* name;
    rfid::Membank membank;
    std::initializer_list<const char*> answer;  // empty: the command times out
    // False when the bank is turned down before anything is written; the test then expects an
    // empty list of sent commands.
    bool sends;
    const char* notice;
};

void PrintTo(const ReadFailureCase& c, std::ostream* os) {
    *os << c.name;
}

// A missing tag has its own notice, while the other cases append the reader's message. A bare
// ERROR brings no further text, so that expected notice ends right after "Command failed with: ",
// including the space.
const ReadFailureCase kReadFailures[] = {
    {"noTag",
     rfid::Membank::epc,
     {"+READ: <NO TAGS FOUND>", "OK"},
     true,
     "error: Could not find tag 3000AAAABBBB"},
    {"error",
     rfid::Membank::epc,
     {"ERROR"},
     true,
     "error: Failed to read data from tag 3000AAAABBBB: Command failed with: "},
    {"timeout",
     rfid::Membank::epc,
     {},
     true,
     "error: Failed to read data from tag 3000AAAABBBB: Command timed out!"},
    {"bankNotReadable",
     rfid::Membank::kill,
     {},
     false,
     "error: Failed to read data from tag 3000AAAABBBB: Unsupported memory bank: KILL"},
};

class UhfReadFailureTest : public UhfTagOperationsTest,
                           public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(UhfReadFailureTest, ReturnsNothingAndNamesTheTag) {
    const ReadFailureCase& c = GetParam();
    // Built from the bank under test, for example AT+READ=EPC,0,4,3000AAAABBBB. For
    // bankNotReadable this gives a KILL command that is scripted as a time-out but must never be
    // sent; the notice about the unsupported bank proves that the time-out was not what failed.
    const QString command =
        QStringLiteral("AT+READ=%1,0,4,3000AAAABBBB").arg(rfid::protocolWord(c.membank));
    if (c.answer.size() == 0) {
        timeOut(command);
    } else {
        reply(command, c.answer);
    }
    const rfid::Membank membank = c.membank;
    EXPECT_EQ(
        run(uhf([membank](services::UhfTagOperations& o) { return o.readUhfTag(membank, 0, 4); })),
        "[]");
    EXPECT_EQ(sent(), c.sends ? QStringList{command} : QStringList());
    EXPECT_EQ(harness.messages(), QStringList{c.notice});
}

INSTANTIATE_TEST_SUITE_P(Cases, UhfReadFailureTest, ::testing::ValuesIn(kReadFailures),
                         [](const auto& info) { return info.param.name; });

// After a successful EPC write the row shows the EPC the tag now has; two characters per byte.
struct EpcWriteCase {
    const char* name;
    // Counts bytes while data and EPC are hex text, so the write begins at character startByte *
    // 2.
    int startByte;
    const char* data;
    // A value equal to kEpc means that no rename is expected.
    const char* epcAfter;
};

void PrintTo(const EpcWriteCase& c, std::ostream* os) {
    *os << c.name;
}

// For "middle", byte 2 is character 4, so 1122 replaces AAAA. For "pastTheEnd", eight characters
// written from character 8 reach 16, beyond the old 12, and the EPC grows. Byte 6 is character 12,
// exactly the end, so the data is appended; byte 7 would leave byte 6 undefined.
const EpcWriteCase kEpcWrites[] = {
    {"middle", 2, "1122", "30001122BBBB"},
    // Readers report EPCs in capitals; so does the row, or the next inventory adds a second.
    {"lowerCase", 2, "c0de", "3000C0DEBBBB"},
    {"start", 0, "1111", "1111AAAABBBB"},
    {"lastBytes", 4, "1122", "3000AAAA1122"},
    {"pastTheEnd", 4, "11223344", "3000AAAA11223344"},
    {"atTheEnd", 6, "1122", "3000AAAABBBB1122"},
    // Bytes between the old end and the data are unknown: the row keeps its EPC.
    {"beyondTheEnd", 7, "1122", "3000AAAABBBB"},
};

class UhfEpcWriteTest : public UhfTagOperationsTest,
                        public ::testing::WithParamInterface<EpcWriteCase> {};

TEST_P(UhfEpcWriteTest, RenamesTheSelectedRow) {
    // The command carries the data as given, so the lowerCase case sends c0de although the row
    // then shows C0DE.
    const EpcWriteCase& c = GetParam();
    const QString command =
        QStringLiteral("AT+WRT=EPC,%1,%2,3000AAAABBBB").arg(c.startByte).arg(c.data);
    reply(command, {"+WRT: 3000AAAABBBB,OK", "OK"});
    const int start = c.startByte;
    const QString data = QString::fromLatin1(c.data);
    EXPECT_EQ(run(uhf([=](services::UhfTagOperations& o) {
                  return o.writeUhfTagData(rfid::Membank::epc, start, data);
              })),
              "done");
    EXPECT_EQ(sent(), QStringList{command});
    // The notice names the EPC the tag was selected by, even where the row already carries the new
    // one.
    EXPECT_EQ(harness.messages(),
              QStringList{QStringLiteral("info: Successfully wrote data to tag 3000AAAABBBB")});
    EXPECT_EQ(row->tag.epc, QString::fromLatin1(c.epcAfter));
    const bool renamed = QString::fromLatin1(c.epcAfter) != kEpc;
    // An ASSERT, because the next check indexes the list and must not run when it is empty. The
    // expected count of zero also covers the write beyond the end: it succeeds, but no change is
    // announced.
    ASSERT_EQ(harness.epcChanges.size(), renamed ? 1 : 0);
    if (renamed) {
        // The change must refer to the selected row object itself, not to a copy with the same
        // EPC.
        EXPECT_EQ(harness.epcChanges[0].first, row);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UhfEpcWriteTest, ::testing::ValuesIn(kEpcWrites),
                         [](const auto& info) { return info.param.name; });

// Uses the same start and data as the "middle" case above, which would turn the row into
// 30001122BBBB if the bank were not taken into account.
TEST_F(UhfTagOperationsTest, UserMemoryWriteKeepsTheRow) {
    reply(QStringLiteral("AT+WRT=USR,2,1122,3000AAAABBBB"), {"+WRT: 3000AAAABBBB,OK", "OK"});
    run(uhf([](services::UhfTagOperations& o) {
        return o.writeUhfTagData(rfid::Membank::user, 2, QStringLiteral("1122"));
    }));
    EXPECT_EQ(harness.messages(),
              QStringList{QStringLiteral("info: Successfully wrote data to tag 3000AAAABBBB")});
    EXPECT_EQ(row->tag.epc, kEpc);
    EXPECT_TRUE(harness.epcChanges.isEmpty());
}

struct WriteFailureCase {
    const char* name;
    // Empty stands for a call without a bank, which is rejected before a command is built.
    std::optional<rfid::Membank> membank;
    // Empty here means that nothing is scripted, not a time-out as in the tables above; it goes
    // together with sends being false.
    std::initializer_list<const char*> answer;
    bool sends;
    const char* notice;
    // Kept apart from the notice because the two can differ: the log may carry detail that the
    // notice leaves out.
    const char* logStart;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Unlike a refused lock, a refused write passes the tag's status, such as MEM_LOCKED, on to the
// notice. Both the refusal and the missing tag are tried on the EPC bank, where a rename after a
// failed write would show.
const WriteFailureCase kWriteFailures[] = {
    {"tagRefused",
     rfid::Membank::epc,
     {"+WRT: 3000AAAABBBB,MEM_LOCKED", "OK"},
     true,
     "error: Failed to write data to tag 3000AAAABBBB: MEM_LOCKED",
     "Failed to write data to tag 3000AAAABBBB: MEM_LOCKED"},
    {"noTag",
     rfid::Membank::epc,
     {"+WRT: <NO TAGS FOUND>", "OK"},
     true,
     "error: Could not find tag 3000AAAABBBB",
     "Could not find tag 3000AAAABBBB: "},
    {"error",
     rfid::Membank::user,
     {"ERROR"},
     true,
     "error: Failed to write data to tag 3000AAAABBBB: Command failed with: ",
     "Failed to write data to tag 3000AAAABBBB: Command failed with: "},
    {"bankNotWritable",
     rfid::Membank::tid,
     {},
     false,
     "error: Failed to write data to tag 3000AAAABBBB: Unsupported memory bank: TID",
     "Failed to write data to tag 3000AAAABBBB: Unsupported memory bank: TID"},
    // Not a reader error, so the notice carries no message; the log line names the argument.
    {"noBank",
     std::nullopt,
     {},
     false,
     "error: Failed to write data to tag 3000AAAABBBB",
     "Failed to write data to tag 3000AAAABBBB: Invalid argument (membank): Must not be null"},
};

class UhfWriteFailureTest : public UhfTagOperationsTest,
                            public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(UhfWriteFailureTest, KeepsTheRowAndNamesTheTag) {
    const WriteFailureCase& c = GetParam();
    // Without a bank the word stays empty and the command below is malformed, which does no harm:
    // that case neither scripts it nor expects it to be sent.
    const QString word = c.membank ? rfid::protocolWord(*c.membank) : QString();
    const QString command = QStringLiteral("AT+WRT=%1,0,1122,3000AAAABBBB").arg(word);
    if (c.answer.size() > 0) {
        reply(command, c.answer);
    }
    const std::optional<rfid::Membank> membank = c.membank;
    EXPECT_EQ(run(uhf([membank](services::UhfTagOperations& o) {
                  return o.writeUhfTagData(membank, 0, QStringLiteral("1122"));
              })),
              "done");
    EXPECT_EQ(sent(), c.sends ? QStringList{command} : QStringList());
    EXPECT_EQ(harness.messages(), QStringList{c.notice});
    // Prints the captured log on failure, since a missing prefix alone would not show what was
    // logged instead.
    EXPECT_TRUE(logged(c.logStart)) << test::LogCapture::lines().join('\n').toStdString();
    EXPECT_EQ(row->tag.epc, kEpc);
    EXPECT_TRUE(harness.epcChanges.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UhfWriteFailureTest, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return info.param.name; });

// Every operation with what it shows when it cannot run, and what it then returns.
struct UnreachableCase {
    const char* name;
    Operation<services::UhfTagOperations> op;
    // What run() gives back when the operation stops early: an empty list for the read, "done" for
    // the others. A caller cannot tell from "done" that nothing happened; where there is a sign of
    // it, it is the notice.
    const char* result;
    // Applies both when there is no reader and when the reader is an HF one. The read and write
    // notices name no tag here, unlike those for a command that failed.
    const char* withoutUhfReader;  // "" when the operation stays silent
};

void PrintTo(const UnreachableCase& c, std::ostream* os) {
    *os << c.name;
}

const UnreachableCase kUnreachable[] = {
    {"read",
     uhf([](services::UhfTagOperations& o) { return o.readUhfTag(rfid::Membank::epc, 0, 4); }),
     "[]", "error: Failed to read data"},
    {"write", uhf([](services::UhfTagOperations& o) {
         return o.writeUhfTagData(rfid::Membank::user, 0, QStringLiteral("1122"));
     }),
     "done", "error: Failed to write data"},
    {"lock", lockUser, "done", ""},
    {"unlock", unlockEpc, "done", ""},
    {"permanentLock", lockKillForever, "done", ""},
    {"kill", kill, "done", ""},
    {"killPassword", killPassword, "done", ""},
    {"lockPassword", lockPassword, "done", ""},
};

class UhfUnreachableTest : public UhfTagOperationsTest,
                           public ::testing::WithParamInterface<UnreachableCase> {
protected:
    // Silence must become an empty list; a list holding one empty string would not equal it.
    QStringList expectedWithoutReader() const {
        const QString notice = QString::fromLatin1(GetParam().withoutUhfReader);
        return notice.isEmpty() ? QStringList() : QStringList{notice};
    }
};

// The UHF row from SetUp stays selected, so the missing reader is the sole reason for stopping.
TEST_P(UhfUnreachableTest, WithoutReaderSendsNothing) {
    harness.reader = nullptr;
    EXPECT_EQ(run(GetParam().op), GetParam().result);
    EXPECT_EQ(harness.messages(), expectedWithoutReader());
}

TEST_P(UhfUnreachableTest, WithHfReaderSendsNothing) {
    // Declared before the reader that points to it, so that it is destroyed after it.
    test::FakeTransport hfTransport;
    reader::HfReaderAt hfReader(&hfTransport, std::make_unique<reader::HfAtReaderSettings>());
    // Connected first, so that the outcome depends on the kind of reader and not on a missing
    // connection. The later check for no writes covers this connect as well.
    ASSERT_TRUE(QCoro::waitFor(hfReader.connect()));
    harness.reader = test::TagOperationHarness::borrowed(hfReader);
    EXPECT_EQ(run(GetParam().op), GetParam().result);
    EXPECT_TRUE(hfTransport.writes().isEmpty());
    EXPECT_EQ(harness.messages(), expectedWithoutReader());
}

// The UHF reader stays in place and the selection is what changes: first nothing, then an HF row.
// That row carries the same EPC text, so it must be turned down for its type and not for its
// content.
TEST_P(UhfUnreachableTest, WithoutSelectedUhfRowSaysSoAndSendsNothing) {
    for (const rfid::InventoryResultPtr& selected :
         {rfid::InventoryResultPtr(),
          rfid::InventoryResultPtr(std::make_shared<rfid::HfInventoryResult>(
              rfid::HfTag{kEpc, rfid::TagType::ISO15}))}) {
        harness.selected = selected;
        EXPECT_EQ(run(GetParam().op), GetParam().result);
    }
    EXPECT_TRUE(sent().isEmpty());
    // Notices pile up over both passes of the loop, hence two. Here the lock, kill and password
    // operations speak up too, although they stay silent without a UHF reader.
    EXPECT_EQ(harness.messages(), QStringList(2, QStringLiteral("error: No UHF tag selected")));
}

// This reader is a UHF reader, so the operations get past the check that stops them with an HF
// one, and fail without writing anything. The wording differs from operation to operation, so the
// test checks what the notices share: the error level and an ending at the EPC with no reader
// message after it. The permanent lock alone adds " permanently".
TEST_P(UhfUnreachableTest, AsciiReaderFailsWithTheOperationsFailureNotice) {
    test::FakeTransport asciiTransport;
    reader::UhfReaderAscii asciiReader(
        &asciiTransport,
        std::make_unique<reader::UhfAsciiReaderSettings>(QList<int>{}, QStringList{}));
    harness.reader = test::TagOperationHarness::borrowed(asciiReader);
    EXPECT_EQ(run(GetParam().op), GetParam().result);
    EXPECT_TRUE(asciiTransport.writes().isEmpty());
    // Stops the test unless there is exactly one notice, as the checks below index the first.
    ASSERT_EQ(harness.messages().size(), 1);
    EXPECT_TRUE(harness.messages()[0].startsWith(QStringLiteral("error: ")));
    EXPECT_TRUE(harness.messages()[0].endsWith(kEpc) ||
                harness.messages()[0].endsWith(kEpc + QStringLiteral(" permanently")))
        << harness.messages()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, UhfUnreachableTest, ::testing::ValuesIn(kUnreachable),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tagbench
