// The HF tag operations against a scripted HF AT reader: the commands each sends for the selected
// tag, the notice of every outcome, the values returned on success and the fallbacks on failure.

#include <gtest/gtest.h>
#include <ostream>

#include "reader/uhf/uhf_reader_at.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/tag_operations/hf_block_range_error.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations_fixture.h"
#include "support/hf_reader_fixture.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

using test::Operation;
using test::operation;

// Stands in every selected row of these tests, as the UID of the HF row and as the text of the UHF
// row, and is appended to each expected notice in the case tables. A notice that names another tag
// or none therefore fails the comparison.
const QString kUid = QStringLiteral("E004015012345678");
// Passed by the Mifare Classic cases unless a case is about the key itself. It shows up in the
// expected commands only where the operation authenticates with it, as in AT+AUT=4,FFFFFFFFFFFF,A.
const QString kKey = QStringLiteral("FFFFFFFFFFFF");

// Fixes the service type so that a plain lambda becomes an Operation that a table can store,
// whatever its own result type. The result arrives as text: "done" for an operation without a
// value, "absent" for an empty optional, and strings in quotes, so an empty string reads as two
// quote characters and cannot be mistaken for either.
template <typename Call>
Operation<services::HfTagOperations> hf(Call call) {
    return operation<services::HfTagOperations>(call);
}

class HfTagOperationsTest : public test::HfReaderFixture {
protected:
    // Replaces the harness's reader and row after operations has already been built from
    // harness.context(). That works because the context holds functions that look at the harness
    // members when called, not copies of them; the tests below rely on the same thing when they
    // swap the reader or the row.
    void SetUp() override {
        HfReaderFixture::SetUp();
        // The pointer shares no ownership, so the harness never deletes the fixture's reader. The
        // reader has to outlive each operation that is run through it.
        harness.reader = test::TagOperationHarness::borrowed(reader);
        harness.selected =
            std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{kUid, rfid::TagType::ISO15});
    }

    // Blocks in an event loop until the operation has ended, so replies must be scripted before
    // the call. The caller has to keep op alive throughout: the coroutine made by operation()
    // reads its captured call from the closure inside op, not from its own frame.
    QString run(const Operation<services::HfTagOperations>& op) {
        return QCoro::waitFor(op(operations));
    }

    // One reply per command; its lines are separated by "|".
    void answerAll(std::initializer_list<const char*> replies) {
        // Each entry becomes one complete reply with every line ended by CR LF: "+READ:
        // 0A0B0C0D|OK" turns into the line "+READ: 0A0B0C0D" followed by the line "OK". An empty
        // list scripts nothing, which suits operations that are expected to give up before they
        // send.
        for (const char* reply : replies) {
            answer(QByteArray(reply).replace('|', "\r\n") + "\r\n");
        }
    }

    test::LogCapture log;
    // Must stay declared before operations, whose initialiser calls harness.context(). The
    // functions in that context point back into this object, so it also has to be destroyed after
    // operations, which the declaration order ensures.
    test::TagOperationHarness harness;
    services::HfTagOperations operations{harness.context()};
};

// One row of the table: what the reader answers and what must follow from it. The two
// initializer_list members do not own their elements; the arrays behind them live as long as the
// object that was brace-initialised with them. Rows therefore belong in a namespace-scope array
// such as kCases, where the copies googletest makes can still refer to them. A row built in a
// function and returned from it would leave dangling lists.
struct HfCase {
    // Becomes the last part of the test's name, so it must be unique within its table and consist
    // of letters, digits and underscores only.
    const char* name;
    Operation<services::HfTagOperations> op;
    std::initializer_list<const char*> replies;
    // The full list in the order of sending, without line ends. Leaving it empty asserts that the
    // operation sent nothing at all.
    std::initializer_list<const char*> commands;
    // The text that shown() makes of the returned value, or "done". In failure cases this is the
    // fallback value that the operation returns in place of throwing.
    const char* result;
    const char* notice;  // "" for none; a notice naming the tag ends with its UID
};

// googletest finds this overload by argument-dependent lookup and prints the name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const HfCase& c, std::ostream* os) {
    *os << c.name;
}

// The operations from here on are shared by kCases and kUnreachable, so both tables exercise the
// same call. They must be defined above the tables, because variables of one source file are
// initialised from top to bottom and the tables copy them. kKey is not captured by the lambdas but
// read when an operation runs.
const auto readBlock = hf([](services::HfTagOperations& o) { return o.readHfTag(12); });
// With std::nullopt the command ends after the data, AT+WRT=4,0A0B0C0D. The case
// writeBlockWithFlag passes true instead and expects a further ",1".
const auto writeBlock = hf([](services::HfTagOperations& o) {
    return o.writeHfTagData(4, QStringLiteral("0A0B0C0D"), std::nullopt);
});
const auto iso14 =
    hf([](services::HfTagOperations& o) { return o.sendIso14Request(QStringLiteral("3004")); });
const auto readAlike =
    hf([](services::HfTagOperations& o) { return o.readAlike(QStringLiteral("0220")); });
const auto writeAlike =
    hf([](services::HfTagOperations& o) { return o.writeAlike(QStringLiteral("0221")); });
const auto authBlock4 =
    hf([](services::HfTagOperations& o) { return o.authMfcBlock(4, kKey, rfid::MfcKeyType::A); });
const auto readValue4 = hf(
    [](services::HfTagOperations& o) { return o.readMfcBlockValue(4, kKey, rfid::MfcKeyType::A); });
// No AT+AUT is expected before AT+IVL=4,25, although a key is passed. Decrement, transfer and
// restore are the same in this, while reading a value or the access bits authenticates first and
// so needs two scripted replies.
const auto increment4 = hf([](services::HfTagOperations& o) {
    return o.incrementMfcBlockValue(4, kKey, rfid::MfcKeyType::A, 25);
});
// The amount is given as a positive number and sent negated through the increment command: 25
// becomes AT+IVL=4,-25. Only the notice tells the operator that it was a decrement.
const auto decrement4 = hf([](services::HfTagOperations& o) {
    return o.decrementMfcBlockValue(4, kKey, rfid::MfcKeyType::B, 25);
});
const auto transfer4 = hf([](services::HfTagOperations& o) {
    return o.transferMfcBlockValue(4, kKey, rfid::MfcKeyType::A);
});
const auto restore4 = hf([](services::HfTagOperations& o) {
    return o.restoreMfcBlockValue(4, kKey, rfid::MfcKeyType::A);
});
// The bits c1, c2 and c3 are sent as three digits in that order, so false, false, true ends the
// AT+SKO command with ",001".
const auto setKeysAndBits = hf([](services::HfTagOperations& o) {
    return o.setMfcKeysAndAccessBits(7, kKey, rfid::MfcKeyType::B, QStringLiteral("A0A1A2A3A4A5"),
                                     QStringLiteral("B0B1B2B3B4B5"),
                                     rfid::MfcAccessBits{false, false, true});
});
const auto accessBits7 = hf(
    [](services::HfTagOperations& o) { return o.getMfcAccessBits(7, kKey, rfid::MfcKeyType::A); });
const auto ntagPassword = hf([](services::HfTagOperations& o) {
    return o.changeNtagPassword(QStringLiteral("11223344"), QStringLiteral("ABCD"));
});
// Takes two exchanges: AT+NPAUTH with the password, then AT+NCNT. The second is sent only if the
// first reply carries an acknowledge such as "+NPAUTH: ABCD"; a bare OK ends the operation with an
// empty string and no notice, whereas ERROR also raises the notice.
const auto counterWithPassword =
    hf([](services::HfTagOperations& o) { return o.readNTagCounter(QStringLiteral("11223344")); });
const auto counterConfig =
    hf([](services::HfTagOperations& o) { return o.getNTagCounterConfig(); });
const auto setCounterConfig =
    hf([](services::HfTagOperations& o) { return o.setNTagCounterConfig(true, true); });
const auto accessConfig = hf([](services::HfTagOperations& o) { return o.getNTagAccessConfig(); });
const auto setAccessConfig =
    hf([](services::HfTagOperations& o) { return o.setNTagAccessConfig(16, true, 3); });
const auto mirrorConfig = hf([](services::HfTagOperations& o) { return o.getNTagMirrorConfig(); });
// The mode is spelled BOTH in the command and in the reader's reply, but "both" in the result
// text, which comes from rfid::enumName.
const auto setMirrorConfig = hf([](services::HfTagOperations& o) {
    return o.setNTagMirrorConfig(rfid::NtagMirrorMode::both, 5, 2);
});
const auto modulation =
    hf([](services::HfTagOperations& o) { return o.getNTagModulationConfig(); });
const auto setModulation =
    hf([](services::HfTagOperations& o) { return o.setNTagModulationConfig(true); });
const auto configsLocked =
    hf([](services::HfTagOperations& o) { return o.getNTagConfigsLocked(); });
const auto lockConfigs =
    hf([](services::HfTagOperations& o) { return o.lockNTagConfigsPermanently(); });
const auto lockPage =
    hf([](services::HfTagOperations& o) { return o.lockNTagPagePermanently(12); });
const auto lockBlockLock =
    hf([](services::HfTagOperations& o) { return o.lockNTagBlockLockPermanently(12); });

// The final OK of a reply does not by itself mean success. "+RVL: <NOT A VALUE BLOCK>|OK" and
// "+GAB: <ACCESS DENIED>|OK" count as failures, and so does "+NMCFG: BOTH|OK", which lacks the
// page and the byte and yields the fallback (off,4,0). Fallbacks also depend on the step that
// failed: reading a value gives "absent" when authentication fails but (-1,-1) when the read after
// it fails, and access bits give "absent" or (false,false,true) in the same way.
const HfCase kCases[] = {
    // ISO 15693 and ISO 14443
    {"readBlock", readBlock, {"+READ: 0A0B0C0D|OK"}, {"AT+READ=12"}, "\"0A0B0C0D\"", ""},
    {"readBlockFails",
     readBlock,
     {"+READ: <NO TAG>|ERROR"},
     {"AT+READ=12"},
     "\"\"",
     "error: Failed to read data from tag "},
    {"writeBlock",
     writeBlock,
     {"OK"},
     {"AT+WRT=4,0A0B0C0D"},
     "done",
     "info: Successfully wrote data to tag "},
    {"writeBlockWithFlag",
     hf([](services::HfTagOperations& o) {
         return o.writeHfTagData(4, QStringLiteral("0A0B0C0D"), true);
     }),
     {"OK"},
     {"AT+WRT=4,0A0B0C0D,1"},
     "done",
     "info: Successfully wrote data to tag "},
    {"writeBlockRefusedData",
     hf([](services::HfTagOperations& o) { return o.writeHfTagData(4, QString(), std::nullopt); }),
     {},
     {},
     "done",
     "error: Failed to write data to tag "},
    {"writeBlockFails",
     writeBlock,
     {"+WRT: <WRITE FAILED>|ERROR"},
     {"AT+WRT=4,0A0B0C0D"},
     "done",
     "error: Failed to write data to tag "},
    {"writeAfi",
     hf([](services::HfTagOperations& o) { return o.writeAfi(7, true); }),
     {"OK"},
     {"AT+WAFI=07,1"},
     "done",
     "info: Successfully wrote AFI 7 on tag "},
    {"writeAfiOutOfRange",
     hf([](services::HfTagOperations& o) { return o.writeAfi(300, false); }),
     {},
     {},
     "done",
     "error: Failed to write AFI on tag "},
    {"lockAfi",
     hf([](services::HfTagOperations& o) { return o.lockAfi(false); }),
     {"OK"},
     {"AT+LAFI=0"},
     "done",
     "info: Successfully locked AFI on tag "},
    {"lockAfiFails",
     hf([](services::HfTagOperations& o) { return o.lockAfi(true); }),
     {"ERROR"},
     {"AT+LAFI=1"},
     "done",
     "error: Failed to lock AFI on tag "},
    {"writeDsfid",
     hf([](services::HfTagOperations& o) { return o.writeDsfid(171, false); }),
     {"OK"},
     {"AT+WDSFID=ab,0"},
     "done",
     "info: Successfully wrote DSFID 171 on tag "},
    {"writeDsfidFails",
     hf([](services::HfTagOperations& o) { return o.writeDsfid(1, false); }),
     {"ERROR"},
     {"AT+WDSFID=01,0"},
     "done",
     "error: Failed to write DSFID on tag "},
    {"lockDsfid",
     hf([](services::HfTagOperations& o) { return o.lockDsfid(true); }),
     {"OK"},
     {"AT+LDSFID=1"},
     "done",
     "info: Successfully locked DSFID on tag "},
    {"lockDsfidFails",
     hf([](services::HfTagOperations& o) { return o.lockDsfid(true); }),
     {"ERROR"},
     {"AT+LDSFID=1"},
     "done",
     "error: Failed to lock DSFID on tag "},
    {"iso14Request", iso14, {"+REQ14: 0A0B0C0D|OK"}, {"AT+REQ14=3004"}, "\"0A0B0C0D\"", ""},
    {"iso14RequestFails",
     iso14,
     {"ERROR"},
     {"AT+REQ14=3004"},
     "\"\"",
     "error: Failed to send an ISO14 request for tag "},
    {"readAlike", readAlike, {"+REQ: 00AABB|OK"}, {"AT+RRQ=0220"}, "\"00AABB\"", ""},
    {"readAlikeFails",
     readAlike,
     {"ERROR"},
     {"AT+RRQ=0220"},
     "\"\"",
     "error: Failed to make a read-alike request for tag "},
    {"writeAlike", writeAlike, {"+REQ: 00|OK"}, {"AT+WRQ=0221"}, "\"00\"", ""},
    {"writeAlikeFails",
     writeAlike,
     {"ERROR"},
     {"AT+WRQ=0221"},
     "\"\"",
     "error: Failed to make a write-alike request for tag "},
    // Mifare Classic
    {"auth", authBlock4, {"OK"}, {"AT+AUT=4,FFFFFFFFFFFF,A"}, "true", ""},
    {"authWrongKey",
     authBlock4,
     {"+AUT: <AUTHENTICATION FAILED>|ERROR"},
     {"AT+AUT=4,FFFFFFFFFFFF,A"},
     "false",
     "error: Failed to authenticate mfc block 4 for tag "},
    {"authKeyTooShort",
     hf([](services::HfTagOperations& o) {
         // Four digits where the other cases pass twelve: the key is turned down before anything
         // is sent, yet the operator sees the same notice as for a wrong key.
         return o.authMfcBlock(4, QStringLiteral("FFFF"), rfid::MfcKeyType::A);
     }),
     {},
     {},
     "false",
     "error: Failed to authenticate mfc block 4 for tag "},
    {"readValue",
     readValue4,
     {"OK", "+RVL: -5,4|OK"},
     {"AT+AUT=4,FFFFFFFFFFFF,A", "AT+RVL=4"},
     "(-5,4)",
     ""},
    {"readValueWrongKey",
     readValue4,
     {"+AUT: <AUTHENTICATION FAILED>|ERROR"},
     {"AT+AUT=4,FFFFFFFFFFFF,A"},
     "absent",
     "error: Failed to authenticate mfc block 4 for tag "},
    {"readValueNoValueBlock",
     readValue4,
     {"OK", "+RVL: <NOT A VALUE BLOCK>|OK"},
     {"AT+AUT=4,FFFFFFFFFFFF,A", "AT+RVL=4"},
     "(-1,-1)",
     "error: Failed to read mfc block value for tag "},
    {"writeValue",
     hf([](services::HfTagOperations& o) {
         // The value comes before the address, so 100 and 5 become AT+WVL=5,100,5, where the first
         // 5 is the block.
         return o.writeMfcBlockValue(5, kKey, rfid::MfcKeyType::A, 100, 5);
     }),
     {"OK"},
     {"AT+WVL=5,100,5"},
     "done",
     "info: Successfully wrote mfc block value for tag "},
    {"writeValueFails",
     hf([](services::HfTagOperations& o) {
         // Negative values are legal and sent with their sign, as in AT+WVL=5,-7,5. The failure
         // here comes from the reader's ERROR, not from the value.
         return o.writeMfcBlockValue(5, kKey, rfid::MfcKeyType::A, -7, 5);
     }),
     {"ERROR"},
     {"AT+WVL=5,-7,5"},
     "done",
     "error: Failed to set mfc block value for tag "},
    // A four-byte value cannot hold 2^32: refused rather than sent as another number.
    {"writeValueTooLarge",
     hf([](services::HfTagOperations& o) {
         return o.writeMfcBlockValue(5, kKey, rfid::MfcKeyType::A, Q_INT64_C(4294967296), 5);
     }),
     {},
     {},
     "done",
     "error: Failed to set mfc block value for tag "},
    {"increment",
     increment4,
     {"OK"},
     {"AT+IVL=4,25"},
     "true",
     "info: Successfully incremented mfc block value for tag "},
    {"incrementFails",
     increment4,
     {"+IVL: <ACCESS DENIED>|ERROR"},
     {"AT+IVL=4,25"},
     "false",
     "error: Failed to increment mfc block value for tag "},
    {"decrementIsNegativeIncrement",
     decrement4,
     {"OK"},
     {"AT+IVL=4,-25"},
     "true",
     "info: Successfully decremented mfc block value for tag "},
    {"decrementFails",
     decrement4,
     {"+IVL: <ACCESS DENIED>|ERROR"},
     {"AT+IVL=4,-25"},
     "false",
     "error: Failed to decrement mfc block value for tag "},
    {"decrementTooLarge",
     hf([](services::HfTagOperations& o) {
         // Negated, this is -4294967296, below the four-byte minimum of -2147483648. The limit has
         // to hold for the decrement as well, so no command goes out and the result is false.
         return o.decrementMfcBlockValue(4, kKey, rfid::MfcKeyType::A, Q_INT64_C(4294967296));
     }),
     {},
     {},
     "false",
     "error: Failed to decrement mfc block value for tag "},
    {"transfer",
     transfer4,
     {"OK"},
     {"AT+TXF=4"},
     "done",
     "info: Successfully transferred mfc block value for tag "},
    {"transferFails",
     transfer4,
     {"ERROR"},
     {"AT+TXF=4"},
     "done",
     "error: Failed to transfer mfc block value for tag "},
    {"restore",
     restore4,
     {"OK"},
     {"AT+RSVL=4"},
     "true",
     "info: Successfully restore mfc block value for tag "},
    {"restoreFails",
     restore4,
     {"ERROR"},
     {"AT+RSVL=4"},
     "false",
     "error: Failed to restore mfc block value for tag "},
    // The sector is opened with the entered key of the type that may write the keys.
    {"setKeysAndAccessBits",
     setKeysAndBits,
     {"OK", "OK"},
     {"AT+AUT=7,B0B1B2B3B4B5,B", "AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5,001"},
     "done",
     "info: Successfully set mfc keys for tag "},
    {"setKeysOnly",
     hf([](services::HfTagOperations& o) {
         // Without access bits the AT+SKO command stops after the two keys instead of sending
         // default bits. Key type A makes the preceding AT+AUT carry the first of the two entered
         // keys.
         return o.setMfcKeysAndAccessBits(7, kKey, rfid::MfcKeyType::A,
                                          QStringLiteral("A0A1A2A3A4A5"),
                                          QStringLiteral("B0B1B2B3B4B5"), std::nullopt);
     }),
     {"OK", "OK"},
     {"AT+AUT=7,A0A1A2A3A4A5,A", "AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5"},
     "done",
     "info: Successfully set mfc keys for tag "},
    {"setKeysAuthFails",
     setKeysAndBits,
     {"ERROR"},
     {"AT+AUT=7,B0B1B2B3B4B5,B"},
     "done",
     "error: Failed to set mfc keys for tag "},
    {"setKeysWriteFails",
     setKeysAndBits,
     {"OK", "+SKO: <ACCESS DENIED>|ERROR"},
     {"AT+AUT=7,B0B1B2B3B4B5,B", "AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5,001"},
     "done",
     "error: Failed to set mfc keys for tag "},
    {"accessBits",
     accessBits7,
     {"OK", "+GAB: 011|OK"},
     {"AT+AUT=7,FFFFFFFFFFFF,A", "AT+GAB=7"},
     "(false,true,true)",
     ""},
    {"accessBitsWrongKey",
     accessBits7,
     {"ERROR"},
     {"AT+AUT=7,FFFFFFFFFFFF,A"},
     "absent",
     "error: Failed to authenticate mfc block 7 for tag "},
    {"accessBitsUnreadable",
     accessBits7,
     {"OK", "+GAB: <ACCESS DENIED>|OK"},
     {"AT+AUT=7,FFFFFFFFFFFF,A", "AT+GAB=7"},
     "(false,false,true)",
     "error: Failed to get mfc access bits for tag "},
    // NTAG
    {"ntagPassword",
     ntagPassword,
     {"OK"},
     {"AT+NPWD=11223344,ABCD"},
     "done",
     "info: Successfully wrote auth on tag "},
    {"ntagPasswordFails",
     ntagPassword,
     {"ERROR"},
     {"AT+NPWD=11223344,ABCD"},
     "done",
     "error: Failed to write auth on tag "},
    {"counter",
     hf([](services::HfTagOperations& o) { return o.readNTagCounter(std::nullopt); }),
     {"+NCNT: 42|OK"},
     {"AT+NCNT"},
     "\"42\"",
     ""},
    {"counterWithPassword",
     counterWithPassword,
     {"+NPAUTH: ABCD|OK", "+NCNT: 7|OK"},
     {"AT+NPAUTH=11223344", "AT+NCNT"},
     "\"7\"",
     ""},
    // No acknowledge: the tag refused the password; nothing to report, no counter read.
    {"counterPasswordRefused", counterWithPassword, {"OK"}, {"AT+NPAUTH=11223344"}, "\"\"", ""},
    {"counterPasswordFails",
     counterWithPassword,
     {"ERROR"},
     {"AT+NPAUTH=11223344"},
     "\"\"",
     "error: Failed to read nfc counter from tag "},
    {"counterFails",
     counterWithPassword,
     {"+NPAUTH: ABCD|OK", "+NCNT: <NAK>|OK"},
     {"AT+NPAUTH=11223344", "AT+NCNT"},
     "\"\"",
     "error: Failed to read nfc counter from tag "},
    {"counterConfig", counterConfig, {"+NCCFG: 1,0|OK"}, {"AT+NCCFG?"}, "(true,false)", ""},
    {"counterConfigFails",
     counterConfig,
     {"ERROR"},
     {"AT+NCCFG?"},
     "(false,false)",
     "error: Failed to get counter config for tag "},
    {"setCounterConfig", setCounterConfig, {"OK"}, {"AT+NCCFG=1,1"}, "true", ""},
    {"setCounterConfigFails",
     setCounterConfig,
     {"ERROR"},
     {"AT+NCCFG=1,1"},
     "false",
     "error: Failed to write counter config on tag "},
    {"accessConfig", accessConfig, {"+NACFG: 16,1,3|OK"}, {"AT+NACFG?"}, "(16,true,3)", ""},
    {"accessConfigFails",
     accessConfig,
     {"ERROR"},
     {"AT+NACFG?"},
     "(4,false,0)",
     "error: Failed to get access config for tag "},
    {"setAccessConfig", setAccessConfig, {"OK"}, {"AT+NACFG=16,1,3"}, "true", ""},
    {"setAccessConfigFails",
     setAccessConfig,
     {"ERROR"},
     {"AT+NACFG=16,1,3"},
     "false",
     "error: Failed to write access config on tag "},
    {"mirrorConfig", mirrorConfig, {"+NMCFG: BOTH,5,2|OK"}, {"AT+NMCFG?"}, "(both,5,2)", ""},
    {"mirrorConfigFails",
     mirrorConfig,
     {"+NMCFG: BOTH|OK"},
     {"AT+NMCFG?"},
     "(off,4,0)",
     "error: Failed to get mirror config for tag "},
    {"setMirrorConfig", setMirrorConfig, {"OK"}, {"AT+NMCFG=BOTH,5,2"}, "true", ""},
    {"setMirrorConfigFails",
     setMirrorConfig,
     {"ERROR"},
     {"AT+NMCFG=BOTH,5,2"},
     "false",
     "error: Failed to write mirror config on tag "},
    {"modulation", modulation, {"+NDCFG: 1|OK"}, {"AT+NDCFG?"}, "true", ""},
    {"modulationFails",
     modulation,
     {"ERROR"},
     {"AT+NDCFG?"},
     "false",
     "error: Failed to get modulation config for tag "},
    {"setModulation", setModulation, {"OK"}, {"AT+NDCFG=1"}, "true", ""},
    {"setModulationFails",
     setModulation,
     {"ERROR"},
     {"AT+NDCFG=1"},
     "false",
     "error: Failed to write modulation config on tag "},
    {"configsLocked", configsLocked, {"+NCLK: 1|OK"}, {"AT+NCLK?"}, "true", ""},
    {"configsLockedFails",
     configsLocked,
     {"ERROR"},
     {"AT+NCLK?"},
     "false",
     "error: Failed to check if config are locked for tag "},
    {"lockConfigs",
     lockConfigs,
     {"OK"},
     {"AT+NCLK"},
     "done",
     "info: Successfully locked configs for tag "},
    {"lockConfigsFails",
     lockConfigs,
     {"ERROR"},
     {"AT+NCLK"},
     "done",
     "error: Failed to lock configs for tag "},
    {"lockPage",
     lockPage,
     {"OK"},
     {"AT+NLK=12"},
     "done",
     "info: Successfully locked configs for tag "},
    {"lockPageFails",
     lockPage,
     {"ERROR"},
     {"AT+NLK=12"},
     "done",
     "error: Failed to lock configs for tag "},
    {"lockBlockLock",
     lockBlockLock,
     {"OK"},
     {"AT+NBLK=12"},
     "done",
     "info: Successfully locked configs for tag "},
    {"lockBlockLockFails",
     lockBlockLock,
     {"ERROR"},
     {"AT+NBLK=12"},
     "done",
     "error: Failed to lock configs for tag "},
};

// googletest builds a new fixture for each row, so replies, sent commands, messages and the
// selected row do not carry over from one case to the next.
class HfOperationTest : public HfTagOperationsTest, public ::testing::WithParamInterface<HfCase> {};

TEST_P(HfOperationTest, SendsItsCommandsAndReportsTheOutcome) {
    const HfCase& c = GetParam();
    // Has to come before run(), which does not return until the operation has received its answers
    // and ended.
    answerAll(c.replies);
    EXPECT_EQ(run(c.op), QString::fromLatin1(c.result));
    QStringList commands;
    for (const char* command : c.commands) {
        commands << QString::fromLatin1(command);
    }
    // Compares the whole list, so an extra command fails as surely as a missing one. In
    // readValueWrongKey this proves that AT+RVL is not sent once AT+AUT has failed.
    EXPECT_EQ(sent(), commands);
    const QString notice = QString::fromLatin1(c.notice);
    // A notice in the table ends with a space so that the UID can be appended directly. With no
    // notice the message list must be empty; a list holding one empty string would not be equal to
    // it.
    EXPECT_EQ(harness.messages(), notice.isEmpty() ? QStringList() : QStringList{notice + kUid});
    if (notice.startsWith(QStringLiteral("error: "))) {
        // The log line carries the notice and the error that caused it.
        const QString logStart = notice.mid(7) + kUid + QStringLiteral(": ");
        // The 7 characters of "error: " are cut off first, so lockAfiFails looks for a line that
        // starts with "Failed to lock AFI on tag E004015012345678: ". Whatever follows the colon
        // is not compared.
        EXPECT_TRUE(std::any_of(test::LogCapture::lines().cbegin(),
                                test::LogCapture::lines().cend(),
                                [&](const QString& line) { return line.startsWith(logStart); }))
            << test::LogCapture::lines().join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HfOperationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The one failure here that reaches the caller as an exception; other read failures, as in
// readBlockFails, end in a notice and an empty string. A maintainer who adds a catch-all to the
// read must let this type through.
TEST_F(HfTagOperationsTest, ReadOfABlockOutsideTheTagRaisesItsRangeWithoutNotice) {
    // The range text has to be recognised whether the reply closes with ERROR or with OK.
    for (const char* end : {"ERROR", "OK"}) {
        // The numbers are taken from this text: 80 is the refused block, and 0 and 27 are the two
        // ends of the range in brackets.
        answer(QByteArray("+READ: <Illegal block for ISO15: 80 [0-27]>\r\n") + end + "\r\n");
        QCoro::Task<QString> read = operations.readHfTag(80);
        const std::exception_ptr failure = test::failureOf(read);
        // An assertion that stops the test, because rethrowing a null exception_ptr below would be
        // undefined behaviour.
        ASSERT_TRUE(failure) << end;
        try {
            std::rethrow_exception(failure);
        } catch (const services::HfBlockRangeError& e) {
            EXPECT_EQ(e.rangeError().invalidValue, 80);
            EXPECT_EQ(e.rangeError().start, 0);
            EXPECT_EQ(e.rangeError().end, 27);
        } catch (...) {
            ADD_FAILURE() << "not a range error after " << end;
        }
    }
    // Messages pile up over both passes of the loop, so this one check covers both endings.
    EXPECT_EQ(harness.messages(), QStringList());
}

// What each operation shows and returns when it cannot run at all.
struct UnreachableCase {
    const char* name;
    Operation<services::HfTagOperations> op;
    // The same value is expected for all three causes: no reader, a UHF reader and no selected HF
    // row.
    const char* fallback;
    // Applies when the reader is absent or is a UHF one, and is compared as it stands, without a
    // UID. A missing HF row has its own fixed message, which silent operations show too.
    const char* withoutHfReader;  // "" when the operation stays silent
};

void PrintTo(const UnreachableCase& c, std::ostream* os) {
    *os << c.name;
}

// Fallbacks may differ from those in kCases, where the reader did answer: reading a value gives
// "absent" here, not (-1,-1), and access bits give "absent", not (false,false,true). The
// configuration reads return the same defaults in both tables, for example (4,false,0) for the
// access configuration.
const UnreachableCase kUnreachable[] = {
    {"readBlock", readBlock, "\"\"", "error: Failed to read data"},
    {"writeBlock", writeBlock, "done", "error: Failed to write data"},
    {"writeAfi", hf([](services::HfTagOperations& o) { return o.writeAfi(7, true); }), "done", ""},
    {"lockAfi", hf([](services::HfTagOperations& o) { return o.lockAfi(true); }), "done", ""},
    {"writeDsfid", hf([](services::HfTagOperations& o) { return o.writeDsfid(7, true); }), "done",
     ""},
    {"lockDsfid", hf([](services::HfTagOperations& o) { return o.lockDsfid(true); }), "done", ""},
    {"iso14Request", iso14, "\"\"", "error: Failed to send an ISO14 request"},
    {"readAlike", readAlike, "\"\"", "error: Failed to make a read-alike request"},
    {"writeAlike", writeAlike, "\"\"", "error: Failed to make a write-alike request"},
    {"auth", authBlock4, "false", "error: Failed to read mfc block value"},
    {"readValue", readValue4, "absent", "error: Failed to read mfc block value"},
    {"writeValue", hf([](services::HfTagOperations& o) {
         return o.writeMfcBlockValue(5, kKey, rfid::MfcKeyType::A, 1, 5);
     }),
     "done", "error: Failed to write mfc block value"},
    {"increment", increment4, "false", "error: Failed to increment mfc block value"},
    {"decrement", decrement4, "false", "error: Failed to decrement mfc block value"},
    {"transfer", transfer4, "done", "error: Failed to transfer mfc block value"},
    {"restore", restore4, "false", "error: Failed to restore mfc block value"},
    {"setKeys", setKeysAndBits, "done", "error: Failed to set mfc keys"},
    {"accessBits", accessBits7, "absent", "error: Failed to get mfc access bits"},
    {"ntagPassword", ntagPassword, "done", ""},
    {"counter", counterWithPassword, "\"\"", "error: Failed to read nfc counter"},
    {"counterConfig", counterConfig, "(false,false)", ""},
    {"setCounterConfig", setCounterConfig, "false", ""},
    {"accessConfig", accessConfig, "(4,false,0)", ""},
    {"setAccessConfig", setAccessConfig, "false", ""},
    {"mirrorConfig", mirrorConfig, "(off,4,0)", ""},
    {"setMirrorConfig", setMirrorConfig, "false", ""},
    {"modulation", modulation, "false", ""},
    {"setModulation", setModulation, "false", ""},
    {"configsLocked", configsLocked, "false", ""},
    {"lockConfigs", lockConfigs, "done", ""},
    {"lockPage", lockPage, "done", ""},
    {"lockBlockLock", lockBlockLock, "done", ""},
};

class HfUnreachableTest : public HfTagOperationsTest,
                          public ::testing::WithParamInterface<UnreachableCase> {
protected:
    // Turns the empty text into an empty list, since a silent operation must show no message
    // rather than a blank one.
    QStringList expectedWithoutReader() const {
        const QString notice = QString::fromLatin1(GetParam().withoutHfReader);
        return notice.isEmpty() ? QStringList() : QStringList{notice};
    }
};

TEST_P(HfUnreachableTest, WithoutReaderFallsBack) {
    // Takes effect although operations already exists, because the context asks the harness for
    // its reader on each call. The HF row stays selected, so the missing reader is the only cause.
    harness.reader = nullptr;
    EXPECT_EQ(run(GetParam().op), GetParam().fallback);
    EXPECT_EQ(harness.messages(), expectedWithoutReader());
}

TEST_P(HfUnreachableTest, WithUhfReaderFallsBackAndSendsNothing) {
    // Declared before the reader that keeps a pointer to it, so that it is destroyed after that
    // reader.
    test::FakeTransport uhfTransport;
    reader::UhfReaderAt uhfReader(&uhfTransport, std::make_unique<reader::UhfAtReaderSettings>());
    // The reader is connected first, so the fallback must come from its being a UHF reader and not
    // from a closed connection.
    ASSERT_TRUE(QCoro::waitFor(uhfReader.connect()));
    harness.reader = test::TagOperationHarness::borrowed(uhfReader);
    EXPECT_EQ(run(GetParam().op), GetParam().fallback);
    // The list goes back to the creation of the transport, so it also holds connect() to writing
    // nothing.
    EXPECT_TRUE(uhfTransport.writes().isEmpty());
    EXPECT_EQ(harness.messages(), expectedWithoutReader());
}

TEST_P(HfUnreachableTest, WithoutSelectedHfRowSaysSoAndSendsNothing) {
    // Tries no row at all and then a UHF row carrying the same text as the HF row, so in the
    // second pass only the type of the row can be what rules it out.
    for (const rfid::InventoryResultPtr& selected :
         {rfid::InventoryResultPtr(),
          rfid::InventoryResultPtr(
              std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{kUid, {}, 0}, 1))}) {
        harness.selected = selected;
        EXPECT_EQ(run(GetParam().op), GetParam().fallback);
    }
    EXPECT_TRUE(sent().isEmpty());
    // One message for each of the two passes. Operations that stay silent without a reader, such
    // as writeAfi, are expected to speak up here as well.
    EXPECT_EQ(harness.messages(), QStringList(2, QStringLiteral("error: No HF tag selected")));
}

// The prefix Cases can be used again because the full test name also contains the fixture's name.
INSTANTIATE_TEST_SUITE_P(Cases, HfUnreachableTest, ::testing::ValuesIn(kUnreachable),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tagbench
