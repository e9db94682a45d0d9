/*
 * Runs tables of scripted exchanges to pin how tag memory operations turn into AT command lines
 * and how reply lines turn into results or exceptions. A case stores its reply under the exact
 * command text, or marks that command as silent, then runs the task and compares the outcome as
 * plain values. A command spelled differently finds no script entry and stays unanswered. The
 * cases of one table share the reader, the script and the write log that SetUp created, so a loop
 * has to reset whatever would leak into its next case.
 */
#include <gtest/gtest.h>

#include <functional>

#include "reader/uhf_reader_fixture.h"

namespace tagbench::test {
namespace {

// "EPC:ok:data" per result, data as decimal byte values separated by blanks.
QStringList describe(const QList<rfid::UhfRwResult>& results) {
    QStringList texts;
    for (const rfid::UhfRwResult& result : results) {
        QStringList bytes;
        for (const char byte : result.data) {
            // The cast keeps bytes above 0x7F positive where char is signed: 0xFF must read "255",
            // not "-1".
            bytes.append(QString::number(static_cast<unsigned char>(byte)));
        }
        // Without data the text still ends in a colon, so "E2003413:failed:" also proves that a
        // refused tag carries no bytes.
        texts.append(result.epc + ':' + (result.ok ? "ok" : "failed") + ':' + bytes.join(' '));
    }
    return texts;
}

using Operation = std::function<QCoro::Task<void>(reader::UhfReaderAt&)>;
using UhfTagMemoryTest = UhfReaderTest;

// The expected command repeats the arguments exactly as passed, so the lower-case mask "e200" must
// not be upper-cased on its way out. Replies of a bare "OK" show that a lock or password change
// succeeds without a tag line.
TEST_F(UhfTagMemoryTest, OperationsSendTheirArgumentsInOrder) {
    const struct {
        // Reads and writes yield result lists, so their lambdas await the task and drop the value
        // to fit Task<void>; the others can hand their task on directly.
        Operation run;
        QString command;
        QByteArray reply;
    } cases[] = {
        {[](auto& r) -> QCoro::Task<void> { co_await r.read("USR", 0, 4, "E2003412"); },
         "AT+READ=USR,0,4,E2003412", lines({"+READ: E2003412,OK,0A1B", "OK"})},
        {[](auto& r) -> QCoro::Task<void> { co_await r.write("EPC", 2, "1122", "e200"); },
         "AT+WRT=EPC,2,1122,e200", lines({"+WRT: e200,OK", "OK"})},
        {[](auto& r) { return r.lockMembank("EPC", "00000000", "E200"); },
         "AT+LCK=EPC,00000000,E200", lines({"+LCK: E200,OK", "OK"})},
        // Locks are not checked against the offered banks.
        {[](auto& r) { return r.lockMembank("TID", "00000000", "E200"); },
         "AT+LCK=TID,00000000,E200", lines({"OK"})},
        {[](auto& r) { return r.unlockMembank("USR", "11111111", "E200"); },
         "AT+ULCK=USR,11111111,E200", lines({"+ULCK: E200,OK", "OK"})},
        {[](auto& r) { return r.lockMembankPermanently("LCK", "22222222", "E200"); },
         "AT+PLCK=LCK,22222222,E200", lines({"+PLCK: E200,OK", "OK"})},
        {[](auto& r) { return r.killTag("12345678", "E200"); }, "AT+KILL=12345678,E200",
         lines({"+KILL: E200,OK", "OK"})},
        {[](auto& r) { return r.setPassword("KILL", "00000000", "87654321", "E200"); },
         "AT+PWD=KILL,00000000,87654321,E200", lines({"+PWD: E200,OK", "OK"})},
        {[](auto& r) { return r.setPassword("LCK", "00000000", "87654321", "E200"); },
         "AT+PWD=LCK,00000000,87654321,E200", lines({"OK"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        // Without this, sent() would still hold the commands of earlier cases and the one-element
        // comparison below would fail from the second case on.
        transport->clearWrites();
        on(c.command, c.reply);
        EXPECT_EQ(failureFrom(c.run(*reader)), none());
        // Comparing the whole list also catches an extra command sent before or after the expected
        // one.
        EXPECT_EQ(sent(), QStringList{c.command});
    }
}

// Cases with two wrong arguments fix the check order. Bank "usr" with mask "zz" reports the bank,
// and data "12G4" with mask "not hex" reports the data, so the order is bank, data, mask. The
// banks also depend on the operation: TID passes the bank check for a read but is refused for a
// write.
TEST_F(UhfTagMemoryTest, WrongArgumentsFailInCheckOrderBeforeAnythingIsSent) {
    const QString mask = "Unsupported mask! Must be a hex string";
    const QString data = "Unsupported data! Must be a hex string";
    const struct {
        Operation run;
        QString message;
    } cases[] = {
        // The display text of a bank is not its protocol word.
        {[](auto& r) -> QCoro::Task<void> { co_await r.read("User", 0, 4, "E2"); },
         "Unsupported memory bank: User"},
        {[](auto& r) -> QCoro::Task<void> { co_await r.read("LCK", 0, 4, "E2"); },
         "Unsupported memory bank: LCK"},
        {[](auto& r) -> QCoro::Task<void> { co_await r.read("usr", 0, 4, "zz"); },
         "Unsupported memory bank: usr"},
        {[](auto& r) -> QCoro::Task<void> { co_await r.read("TID", 0, 4, std::nullopt); }, mask},
        {[](auto& r) -> QCoro::Task<void> { co_await r.read("TID", 0, 4, ""); }, mask},
        {[](auto& r) -> QCoro::Task<void> { co_await r.read("EPC", 0, 4, "E2 00"); }, mask},
        {[](auto& r) -> QCoro::Task<void> { co_await r.write("TID", 0, "00", "E2"); },
         "Unsupported memory bank: TID"},
        {[](auto& r) -> QCoro::Task<void> { co_await r.write("USR", 0, "12G4", "not hex"); }, data},
        {[](auto& r) -> QCoro::Task<void> { co_await r.write("USR", 0, "", "E2"); }, data},
        {[](auto& r) -> QCoro::Task<void> { co_await r.write("USR", 0, "1234", std::nullopt); },
         mask},
        // Text that would end the command line early and smuggle in a second command; the
        // message does not repeat it (it may hold a password).
        {[](auto& r) -> QCoro::Task<void> { co_await r.killTag("1234\rAT+KILL=0", "E2"); },
         "Unsupported characters in command arguments"},
        {[](auto& r) -> QCoro::Task<void> { co_await r.lockMembank("USR", "00\nAT+PLOCK", "E2"); },
         "Unsupported characters in command arguments"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureFrom(c.run(*reader)), readerError(c.message));
    }
    // Nothing clears the log in this test, so one check after the loop covers every case. It also
    // relies on connect() in the fixture leaving no writes behind.
    EXPECT_TRUE(transport->writes().isEmpty());
}

// A refused tag does not fail a read: it becomes a failed result beside the good ones, where a
// write would raise. The comma after OK decides between empty and missing data: "E2,OK," is a
// success with no bytes, "E2,OK" is a failed result.
TEST_F(UhfTagMemoryTest, ReadLinesBecomeOneResultPerTag) {
    const struct {
        const char* name;
        QByteArray reply;
        QStringList results;
        Failure failure;
    } cases[] = {
        {"two tags, one refused",
         lines({"+READ: E2003412,OK,0A1B", "+READ: E2003413,ACCESS_ERROR", "OK"}),
         {"E2003412:ok:10 27", "E2003413:failed:"},
         none()},
        {"lower-case data", lines({"+READ: E2,OK,ff00", "OK"}), {"E2:ok:255 0"}, none()},
        {"no data words", lines({"+READ: E2,OK,", "OK"}), {"E2:ok:"}, none()},
        // Lines that cannot carry the tag's memory become failed results, never guessed data.
        {"status missing", lines({"+READ: E2", "OK"}), {"E2:failed:"}, none()},
        {"data missing", lines({"+READ: E2,OK", "OK"}), {"E2:failed:"}, none()},
        {"odd data length", lines({"+READ: E2,OK,0A1", "OK"}), {"E2:failed:"}, none()},
        {"non-hex pair", lines({"+READ: E2,OK,0G1B", "OK"}), {"E2:failed:"}, none()},
        {"bytes above 0x7F", lines({"+READ: E2,OK,0\xb0", "OK"}), {"E2:failed:"}, none()},
        {"empty line", lines({"+READ: ", "OK"}), {":failed:"}, none()},
        {"no tags", lines({"+READ: <NO TAGS FOUND>", "OK"}), {}, noTags()},
        {"refused", lines({"ERROR"}), {}, readerError("Command failed with: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The command is the same in each case; inserting it again replaces the previous reply in
        // the script.
        on("AT+READ=USR,0,2,E2", c.reply);
        const Outcome<QList<rfid::UhfRwResult>> outcome =
            outcomeOf(reader->read("USR", 0, 2, "E2"));
        EXPECT_EQ(describeFailure(outcome.error), c.failure);
        // A read that raised has no value and is compared as an empty list. The failure check
        // above is what tells it from a read that succeeded with no results.
        EXPECT_EQ(describe(outcome.value.value_or(QList<rfid::UhfRwResult>{})), c.results);
    }
}

// One refusal fails the whole write, and the results of tags that did confirm are not returned.
// With several refusals the last reason wins: 0B followed by 0C raises "0C". A closing ERROR puts
// "Command failed with: " in front of the reason.
TEST_F(UhfTagMemoryTest, WriteFailsWithTheLastRefusingTagsReason) {
    const struct {
        const char* name;
        // No value means that the command times out instead of being answered.
        std::optional<QByteArray> reply;
        QStringList results;
        Failure failure;
    } cases[] = {
        {"written", lines({"+WRT: E2003412,OK", "OK"}), {"E2003412:ok:"}, none()},
        {"refused by a tag",
         lines({"+WRT: E2003412,OK", "+WRT: E2003413,0B", "OK"}),
         {},
         readerError("0B")},
        {"refused by two tags", lines({"+WRT: E1,0B", "+WRT: E2,0C", "OK"}), {}, readerError("0C")},
        {"refused with ERROR",
         lines({"+WRT: E2003412,0B", "ERROR"}),
         {},
         readerError("Command failed with: 0B")},
        {"no tags", lines({"+WRT: <NO TAGS FOUND>", "OK"}), {}, noTags()},
        {"silent", std::nullopt, {}, timedOut()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture looks at the silent set before the script, so a command left in it would
        // time out even with a reply scripted. Clearing it here lets the silent case stand
        // anywhere in the table.
        silent.clear();
        if (c.reply) {
            on("AT+WRT=EPC,0,1234,E2", *c.reply);
        } else {
            timeOut("AT+WRT=EPC,0,1234,E2");
        }
        const auto outcome = outcomeOf(reader->write("EPC", 0, "1234", "E2"));
        EXPECT_EQ(describeFailure(outcome.error), c.failure);
        EXPECT_EQ(describe(outcome.value.value_or(QList<rfid::UhfRwResult>{})), c.results);
    }
}

// A kill succeeds when no tag line reports a problem, even if no tag is listed at all. A later OK
// does not cancel an earlier refusal: E200 with NO_REPLY followed by E201 with OK still raises
// "NO_REPLY". When the status is empty, the message is the tag line's own text, "E200,".
TEST_F(UhfTagMemoryTest, LockKillAndPasswordFailWhenATagDoesNotConfirm) {
    const struct {
        const char* name;
        std::optional<QByteArray> reply;
        Failure failure;
    } cases[] = {
        {"confirmed", lines({"+KILL: E200,OK", "OK"}), none()},
        {"nothing reported", lines({"OK"}), none()},
        {"no tags", lines({"+KILL: <NO TAGS FOUND>", "OK"}), noTags()},
        {"refused by the tag", lines({"+KILL: E200,ACCESS_DENIED", "OK"}),
         readerError("ACCESS_DENIED")},
        {"one of two refused", lines({"+KILL: E200,NO_REPLY", "+KILL: E201,OK", "OK"}),
         readerError("NO_REPLY")},
        // A tag line without a status is no confirmation either.
        {"status empty", lines({"+KILL: E200,", "OK"}), readerError("E200,")},
        {"refused with ERROR", lines({"+KILL: E200,ACCESS_DENIED", "ERROR"}),
         readerError("Command failed with: ACCESS_DENIED")},
        {"ERROR alone", lines({"ERROR"}), readerError("Command failed with: ")},
        {"silent", std::nullopt, timedOut()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        silent.clear();
        if (c.reply) {
            on("AT+KILL=00000000,E200", *c.reply);
        } else {
            timeOut("AT+KILL=00000000,E200");
        }
        EXPECT_EQ(failureFrom(reader->killTag("00000000", "E200")), c.failure);
    }
}

}  // namespace
}  // namespace tagbench::test
