// What the HF AT reader sends for each operation, which arguments it refuses before sending, and
// how a command's failure reaches the caller.

#include <gtest/gtest.h>
#include <functional>

#include "support/hf_reader_fixture.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

using test::HfReaderFixture;
using test::outcomeText;

using Operation = std::function<QCoro::Task<void>(reader::HfReaderAt&)>;

// Wraps an operation of any result type into one that only completes or fails.
template <typename Call>
Operation op(Call call) {
    // The result of the awaited call is dropped, so an operation returning an int and one
    // returning nothing fit the same table. A coroutine lambda reaches its captures through the
    // closure and does not copy them into its frame, so the Operation must outlive the task it
    // returns. The tests keep to this by calling it through a case that lives for the whole test
    // body.
    return [call](reader::HfReaderAt& reader) -> QCoro::Task<void> { co_await call(reader); };
}

// One row ties an operation to the exact line it must write and to the prefix its answer lines
// carry. The command text leaves out the closing carriage return, which the test adds, and the
// prefix leaves out the colon.
struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    Operation run;
    const char* command;
    // Not always the command's own name: AT+RRQ and AT+WRQ are both answered under +REQ.
    const char* prefix;  // "" for commands without response lines
};

// The rows pin down the argument formats. AFI and DSFID go out as two lower-case hex digits (10
// becomes 0a, 7 becomes 07, 171 = 10 * 16 + 11 becomes ab), while block and page numbers stay
// decimal (12 stays 12) and flags become 1 or 0. Hex data keeps the case the caller used, but the
// subcarrier is turned to upper case and placed before the modulation. An absent write flag drops
// its comma too.
const CommandCase kCommandCases[] = {
    // Inventory, modes and radio
    {"startContinuous", op([](reader::HfReaderAt& r) { return r.startContinuousInventory(); }),
     "AT+CINV", ""},
    {"stopContinuous", op([](reader::HfReaderAt& r) { return r.stopContinuousInventory(); }),
     "AT+BINV", ""},
    {"setModeIso14a", op([](reader::HfReaderAt& r) { return r.setMode(QStringLiteral("ISO14A")); }),
     "AT+MOD=ISO14A", "+MOD"},
    {"setModeAuto", op([](reader::HfReaderAt& r) { return r.setMode(QStringLiteral("AUTO")); }),
     "AT+MOD=AUTO", "+MOD"},
    {"setAfiZero", op([](reader::HfReaderAt& r) { return r.setAfi(0); }), "AT+AFI=00", "+AFI"},
    {"setAfiTen", op([](reader::HfReaderAt& r) { return r.setAfi(10); }), "AT+AFI=0a", "+AFI"},
    {"setAfiMax", op([](reader::HfReaderAt& r) { return r.setAfi(255); }), "AT+AFI=ff", "+AFI"},
    {"setRadioInterface",
     op([](reader::HfReaderAt& r) { return r.setRadioInterface(10, QStringLiteral("double")); }),
     "AT+CRI=DOUBLE,10", "+CRI"},
    {"selectTag", op([](reader::HfReaderAt& r) {
         // Only the UID reaches the command line; the tag type leaves no trace in it.
         return r.selectTag(rfid::HfTag{QStringLiteral("E0040150A1B2C3D4"), rfid::TagType::ISO15});
     }),
     "AT+SEL=E0040150A1B2C3D4", "+SEL"},
    {"deselectTag", op([](reader::HfReaderAt& r) { return r.deselectTag(); }), "AT+DEL", "+DEL"},
    // ISO 15693 and ISO 14443
    {"writeWithoutFlag",
     op([](reader::HfReaderAt& r) { return r.write(4, QStringLiteral("0A0B0C0D"), std::nullopt); }),
     "AT+WRT=4,0A0B0C0D", "+WRT"},
    {"writeFlagSet",
     op([](reader::HfReaderAt& r) { return r.write(4, QStringLiteral("0A0B0C0D"), true); }),
     "AT+WRT=4,0A0B0C0D,1", "+WRT"},
    {"writeFlagClear",
     op([](reader::HfReaderAt& r) { return r.write(4, QStringLiteral("0a0b0c0d"), false); }),
     "AT+WRT=4,0a0b0c0d,0", "+WRT"},
    {"writeAfi", op([](reader::HfReaderAt& r) { return r.writeAfi(7, true); }), "AT+WAFI=07,1",
     "+WAFI"},
    {"lockAfi", op([](reader::HfReaderAt& r) { return r.lockAfi(false); }), "AT+LAFI=0", "+LAFI"},
    {"writeDsfid", op([](reader::HfReaderAt& r) { return r.writeDsfid(171, false); }),
     "AT+WDSFID=ab,0", "+WDSFID"},
    {"lockDsfid", op([](reader::HfReaderAt& r) { return r.lockDsfid(true); }), "AT+LDSFID=1",
     "+LDSFID"},
    {"iso14Request",
     op([](reader::HfReaderAt& r) { return r.sendIso14Request(QStringLiteral("3004")); }),
     "AT+REQ14=3004", "+REQ14"},
    {"readAlike", op([](reader::HfReaderAt& r) { return r.readAlike(QStringLiteral("0220")); }),
     "AT+RRQ=0220", "+REQ"},
    {"writeAlikeLowerCase",
     op([](reader::HfReaderAt& r) { return r.writeAlike(QStringLiteral("02a1")); }), "AT+WRQ=02a1",
     "+REQ"},
    {"readBlock", op([](reader::HfReaderAt& r) { return r.read(12); }), "AT+READ=12", "+READ"},
    // Mifare Classic
    {"authMfcKeyA", op([](reader::HfReaderAt& r) {
         // Twelve hex digits is the accepted key length; the refusal table tries eleven and
         // thirteen.
         return r.authMfc(4, QStringLiteral("FFFFFFFFFFFF"), rfid::MfcKeyType::A);
     }),
     "AT+AUT=4,FFFFFFFFFFFF,A", "+AUT"},
    {"authMfcKeyB", op([](reader::HfReaderAt& r) {
         return r.authMfc(9, QStringLiteral("A0A1A2A3A4A5"), rfid::MfcKeyType::B);
     }),
     "AT+AUT=9,A0A1A2A3A4A5,B", "+AUT"},
    {"readMfcValue", op([](reader::HfReaderAt& r) { return r.readMfcBlockValue(5); }), "AT+RVL=5",
     "+RVL"},
    {"writeMfcValue", op([](reader::HfReaderAt& r) { return r.writeMfcValueBlock(5, -20, 5); }),
     "AT+WVL=5,-20,5", "+WVL"},
    {"incrementMfcValue", op([](reader::HfReaderAt& r) { return r.incrementMfcBlockValue(5, 3); }),
     "AT+IVL=5,3", "+IVL"},
    {"restoreMfcValue", op([](reader::HfReaderAt& r) { return r.restoreMfcBlockValue(5); }),
     "AT+RSVL=5", "+RSVL"},
    {"transferMfcValue", op([](reader::HfReaderAt& r) { return r.transferMfcBlockValue(6); }),
     "AT+TXF=6", "+TXF"},
    {"setMfcKeys", op([](reader::HfReaderAt& r) {
         // The two keys differ, so swapping them on the way to the command line would fail this
         // case.
         return r.setMfcKeys(7, QStringLiteral("A0A1A2A3A4A5"), QStringLiteral("B0B1B2B3B4B5"));
     }),
     "AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5", "+SKO"},
    {"setMfcKeysAndAccessBits001", op([](reader::HfReaderAt& r) {
         // The bits are written as digits in the order given, without separators: false, false,
         // true gives 001. The pattern is not symmetrical, so a reversed order would show up as
         // 100.
         return r.setMfcKeysAndAccessBits(7, QStringLiteral("A0A1A2A3A4A5"),
                                          QStringLiteral("B0B1B2B3B4B5"), {false, false, true});
     }),
     "AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5,001", "+SKO"},
    {"setMfcKeysAndAccessBits110", op([](reader::HfReaderAt& r) {
         // The complement of the previous pattern, so that between the two cases each of the three
         // positions is seen both set and clear.
         return r.setMfcKeysAndAccessBits(3, QStringLiteral("FFFFFFFFFFFF"),
                                          QStringLiteral("000000000000"), {true, true, false});
     }),
     "AT+SKO=3,FFFFFFFFFFFF,000000000000,110", "+SKO"},
    {"getMfcAccessBits", op([](reader::HfReaderAt& r) { return r.getMfcAccessBits(2); }),
     "AT+GAB=2", "+GAB"},
    // NTAG
    {"setNtagAuth", op([](reader::HfReaderAt& r) {
         return r.setNtagAuth(QStringLiteral("1234ABCD"), QStringLiteral("5678"));
     }),
     "AT+NPWD=1234ABCD,5678", "+NPWD"},
    {"authNtag", op([](reader::HfReaderAt& r) { return r.authNtag(QStringLiteral("FFFFFFFF")); }),
     "AT+NPAUTH=FFFFFFFF", "+NPAUTH"},
    {"getNtagAccess", op([](reader::HfReaderAt& r) { return r.getNtagAccessConfiguration(); }),
     "AT+NACFG?", "+NACFG"},
    {"setNtagAccess",
     op([](reader::HfReaderAt& r) { return r.setNtagAccessConfiguration(4, true, 7); }),
     "AT+NACFG=4,1,7", "+NACFG"},
    {"getNtagMirror", op([](reader::HfReaderAt& r) { return r.getNtagMirrorConfiguration(); }),
     "AT+NMCFG?", "+NMCFG"},
    {"setNtagMirrorBoth", op([](reader::HfReaderAt& r) {
         return r.setNtagMirrorConfiguration(rfid::NtagMirrorMode::both, 5, 2);
     }),
     "AT+NMCFG=BOTH,5,2", "+NMCFG"},
    {"setNtagMirrorOff", op([](reader::HfReaderAt& r) {
         // Switching the mirror off still sends both numbers; the command keeps its three
         // arguments.
         return r.setNtagMirrorConfiguration(rfid::NtagMirrorMode::off, 0, 0);
     }),
     "AT+NMCFG=OFF,0,0", "+NMCFG"},
    {"getNtagCounter", op([](reader::HfReaderAt& r) { return r.getNtagCounterConfiguration(); }),
     "AT+NCCFG?", "+NCCFG"},
    {"setNtagCounter",
     op([](reader::HfReaderAt& r) { return r.setNtagCounterConfiguration(true, false); }),
     "AT+NCCFG=1,0", "+NCCFG"},
    {"getNtagModulation",
     op([](reader::HfReaderAt& r) { return r.getNtagModulationConfiguration(); }), "AT+NDCFG?",
     "+NDCFG"},
    {"setNtagModulation",
     op([](reader::HfReaderAt& r) { return r.setNtagModulationConfiguration(false); }),
     "AT+NDCFG=0", "+NDCFG"},
    {"getNtagNfcCounter", op([](reader::HfReaderAt& r) { return r.getNtagNfcCounter(); }),
     "AT+NCNT", "+NCNT"},
    {"getNtagConfigLock", op([](reader::HfReaderAt& r) { return r.getNtagConfigurationLock(); }),
     "AT+NCLK?", "+NCLK"},
    {"lockNtagConfig",
     op([](reader::HfReaderAt& r) { return r.lockNtagConfigurationPermanently(); }), "AT+NCLK",
     "+NCLK"},
    {"setNtagBlockLock", op([](reader::HfReaderAt& r) { return r.setNtagBlockLock(3); }),
     "AT+NBLK=3", "+NBLK"},
    {"lockNtagPage", op([](reader::HfReaderAt& r) { return r.lockNtagPagePermanently(16); }),
     "AT+NLK=16", "+NLK"},
};

class HfCommandTest : public HfReaderFixture, public ::testing::WithParamInterface<CommandCase> {};

// Every operation writes its one command line, answered under its own prefix: "ERROR" fails with
// the last line the reader sent under that prefix.
TEST_P(HfCommandTest, SendsItsCommandAndReportsTheReadersLineOnError) {
    const CommandCase& c = GetParam();
    const QString prefix = QString::fromLatin1(c.prefix);
    // The answer is prepared before the operation runs. Two lines share the prefix so that the
    // test can tell the last from the first: for setAfi the reader says "+AFI: <NOT FIRST>", then
    // "+AFI: <TAG LOST>", then "ERROR", and only <TAG LOST> may appear in the failure. A command
    // without a prefix gets the bare "ERROR".
    answer(prefix.isEmpty() ? QByteArray("ERROR\r")
                            : (prefix + QStringLiteral(": <NOT FIRST>\r") + prefix +
                               QStringLiteral(": <TAG LOST>\rERROR\r"))
                                  .toLatin1());
    // The leading "!" is how outcomeText marks a failure; success of an operation without a result
    // reads "done". With no prefix there is no line to quote, so the message ends right after the
    // colon and blank.
    const QString expected = prefix.isEmpty() ? QStringLiteral("!Command failed with: ")
                                              : QStringLiteral("!Command failed with: <TAG LOST>");
    EXPECT_EQ(outcomeText(c.run(reader)), expected);
    // Must be an ASSERT, because first() below may not be called on an empty list. A count of one
    // also means that the command and its terminator go out in a single write.
    ASSERT_EQ(transport.writes().size(), 1);
    // The terminator is a lone carriage return, with no line feed.
    EXPECT_EQ(transport.writes().first(), QByteArray(c.command) + '\r');
}

INSTANTIATE_TEST_SUITE_P(Operations, HfCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Commands that return nothing succeed on "OK" whatever line the reader sent before it.
TEST_F(HfReaderFixture, PlainCommandsIgnoreAReaderLineAfterOk) {
    answer("+WRT: <SOMETHING ODD>\rOK\r");
    EXPECT_EQ(outcomeText(reader.write(4, QStringLiteral("00112233"), std::nullopt)), "done");
    // The query AT+NCLK? is answered under this same prefix, but for the locking command the 0 is
    // not read as a result and does not turn "OK" into a failure.
    answer("+NCLK: 0\rOK\r");
    EXPECT_EQ(outcomeText(reader.lockNtagConfigurationPermanently()), "done");
}

// The message is the bare text of the failure; the test puts the "!" in front.
struct RefusalCase {
    const char* name;
    Operation run;
    QString message;
};

// These strings must stay above the table that copies them: objects at namespace scope in one
// source file are initialised in the order of their definitions.
const QString kNotHexData = QStringLiteral("Unsupported data! Must be a hex string");
const QString kNotHexRequest = QStringLiteral("Unsupported command! Must be a hex string");
const QString kUnsafe = QStringLiteral("Unsupported characters in command arguments");

// The range cases sit right beside the accepted limits: AFI 0 and 255 are sent, -1 and 256 are
// refused, and the message quotes the value in decimal. Mode names are matched with their case, so
// iso15 is refused although ISO15 is accepted. Empty data counts as not being hex, and so does a
// blank between digits.
const RefusalCase kRefusalCases[] = {
    {"modeLowerCase", op([](reader::HfReaderAt& r) { return r.setMode(QStringLiteral("iso15")); }),
     QStringLiteral("Unsupported mode: iso15")},
    {"modeEmpty", op([](reader::HfReaderAt& r) { return r.setMode(QString()); }),
     QStringLiteral("Unsupported mode: ")},
    {"modeUnknown", op([](reader::HfReaderAt& r) { return r.setMode(QStringLiteral("ISO14B")); }),
     QStringLiteral("Unsupported mode: ISO14B")},
    {"afiAbove", op([](reader::HfReaderAt& r) { return r.setAfi(256); }),
     QStringLiteral("Unsupported afi value: 256")},
    {"afiBelow", op([](reader::HfReaderAt& r) { return r.setAfi(-1); }),
     QStringLiteral("Unsupported afi value: -1")},
    {"writeAfiAbove", op([](reader::HfReaderAt& r) { return r.writeAfi(300, true); }),
     QStringLiteral("Unsupported afi value: 300")},
    {"dsfidAbove", op([](reader::HfReaderAt& r) { return r.writeDsfid(300, false); }),
     QStringLiteral("Unsupported DSFID value: 300")},
    {"dsfidBelow", op([](reader::HfReaderAt& r) { return r.writeDsfid(-5, false); }),
     QStringLiteral("Unsupported DSFID value: -5")},
    {"writeEmptyData",
     op([](reader::HfReaderAt& r) { return r.write(4, QString(), std::nullopt); }), kNotHexData},
    {"writeNonHexData",
     op([](reader::HfReaderAt& r) { return r.write(4, QStringLiteral("0A0G"), true); }),
     kNotHexData},
    {"writeDataWithBlank",
     op([](reader::HfReaderAt& r) { return r.write(4, QStringLiteral("0A 0B"), std::nullopt); }),
     kNotHexData},
    {"iso14Empty", op([](reader::HfReaderAt& r) { return r.sendIso14Request(QString()); }),
     kNotHexRequest},
    {"readAlikeBlank",
     op([](reader::HfReaderAt& r) { return r.readAlike(QStringLiteral("02 20")); }),
     kNotHexRequest},
    {"writeAlikeNonHex",
     op([](reader::HfReaderAt& r) { return r.writeAlike(QStringLiteral("xyz")); }), kNotHexRequest},
    {"mfcKeyShort", op([](reader::HfReaderAt& r) {
         // Eleven digits, one too few.
         return r.authMfc(4, QStringLiteral("FFFFFFFFFFF"), rfid::MfcKeyType::A);
     }),
     QStringLiteral("Wrong key size for MFC")},
    {"mfcKeyLong", op([](reader::HfReaderAt& r) {
         // Thirteen digits, one too many.
         return r.authMfc(4, QStringLiteral("FFFFFFFFFFFFF"), rfid::MfcKeyType::B);
     }),
     QStringLiteral("Wrong key size for MFC")},
    // Arguments that would end the command line early and smuggle in a second command.
    {"mfcKeyWithCarriageReturn", op([](reader::HfReaderAt& r) {
         // Exactly twelve characters: five F, the carriage return and the six of AT+NLK. The key
         // therefore has the right length, and only the check on characters can refuse it. Keep
         // the length at twelve when changing this text, or the case may end in the key size
         // message.
         return r.authMfc(4, QStringLiteral("FFFFF\rAT+NLK"), rfid::MfcKeyType::A);
     }),
     kUnsafe},
    {"ntagPasswordWithLineFeed", op([](reader::HfReaderAt& r) {
         // A line feed is refused just like a carriage return. The text after it is the very
         // command that lockNtagConfigurationPermanently sends.
         return r.setNtagAuth(QStringLiteral("1234\nAT+NCLK"), QStringLiteral("5678"));
     }),
     kUnsafe},
    {"uidWithCarriageReturn", op([](reader::HfReaderAt& r) {
         // The check covers the UID of a tag object as well as plain string arguments.
         return r.selectTag(rfid::HfTag{QStringLiteral("E004\rAT+NCLK"), rfid::TagType::unknown});
     }),
     kUnsafe},
    // The transport sends the low byte of each character; U+010D would go out as a carriage
    // return.
    {"keyWithWideCharacter", op([](reader::HfReaderAt& r) {
         // 0x010D cut down to its low byte is 0x0D. The check must therefore look at the whole
         // character before the conversion to bytes and cannot just search for '\r'.
         return r.setMfcKeys(1, QStringLiteral("A0A1A2A3A4") + QChar(0x010D),
                             QStringLiteral("B0B1B2B3B4B5"));
     }),
     kUnsafe},
    {"subcarrierWithControl", op([](reader::HfReaderAt& r) {
         // 0x01 does not end a line, so this case shows that the rule is wider than the two line
         // terminators.
         return r.setRadioInterface(10, QStringLiteral("SINGLE\x01"));
     }),
     kUnsafe},
};

class HfRefusalTest : public HfReaderFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HfRefusalTest, RefusesBeforeSendingAnything) {
    const RefusalCase& c = GetParam();
    // With an "OK" at hand, a command that slipped through would end as "done" and fail the
    // comparison below at once, without waiting for a time-out.
    answer("OK\r");
    EXPECT_EQ(outcomeText(c.run(reader)), QLatin1Char('!') + c.message);
    EXPECT_TRUE(transport.writes().isEmpty()) << transport.allWritten().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Arguments, HfRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refusal must not leave the reader marked as busy; otherwise the second call would fail with
// "Another command is already running!".
TEST_F(HfReaderFixture, RefusedCommandLeavesTheReaderUsable) {
    EXPECT_EQ(outcomeText(reader.authMfc(4, QStringLiteral("FFFFF\rAT+NLK"), rfid::MfcKeyType::A)),
              "!" + kUnsafe);
    answer("OK\r");
    EXPECT_EQ(outcomeText(reader.authMfc(4, QStringLiteral("FFFFFFFFFFFF"), rfid::MfcKeyType::A)),
              "done");
    // Unlike writes(), sent() gives the command lines without their carriage return.
    EXPECT_EQ(sent(), QStringList{QStringLiteral("AT+AUT=4,FFFFFFFFFFFF,A")});
}

// Settings change only once the reader accepted the change.
TEST_F(HfReaderFixture, SettersStoreTheirValuesOnlyAfterSuccess) {
    // Each setting is tried with the failure first, while it is still unset. After a success,
    // has_value() would be true whether or not the failed call had stored anything.
    answer("+MOD: <BUSY>\rERROR\r");
    EXPECT_EQ(outcomeText(reader.setMode(QStringLiteral("ISO15"))), "!Command failed with: <BUSY>");
    EXPECT_FALSE(reader.settings().mode.has_value());
    answer("OK\r");
    EXPECT_EQ(outcomeText(reader.setMode(QStringLiteral("ISO15"))), "done");
    EXPECT_EQ(reader.settings().mode, QStringLiteral("ISO15"));

    // A bare "ERROR" yields an empty reason, so the <BUSY> from the earlier mode command is not
    // carried over into this failure.
    answer("ERROR\r");
    EXPECT_EQ(outcomeText(reader.setAfi(10)), "!Command failed with: ");
    EXPECT_FALSE(reader.settings().afi.has_value());
    answer("OK\r");
    EXPECT_EQ(outcomeText(reader.setAfi(10)), "done");
    // The setting holds the number itself, not the 0a that went out in the command.
    EXPECT_EQ(reader.settings().afi, 10);

    // Modulation and subcarrier travel in one command, so they are accepted together or not at
    // all.
    answer("ERROR\r");
    EXPECT_EQ(outcomeText(reader.setRadioInterface(10, QStringLiteral("double"))),
              "!Command failed with: ");
    EXPECT_FALSE(reader.settings().radioModulation.has_value());
    answer("OK\r");
    EXPECT_EQ(outcomeText(reader.setRadioInterface(10, QStringLiteral("double"))), "done");
    EXPECT_EQ(reader.settings().radioModulation, 10);
    // Stored as given; only the command carries it in upper case.
    EXPECT_EQ(reader.settings().radioSubcarrier, QStringLiteral("double"));
}

// No answer is prepared here: the call has to complete without waiting for the reader.
TEST_F(HfReaderFixture, FeedbackWithoutBeeperSendsNothing) {
    EXPECT_EQ(outcomeText(reader.playFeedback(1)), "done");
    EXPECT_TRUE(transport.writes().isEmpty());
}

class HfBeeperTest : public HfReaderFixture {
protected:
    // The settings object handed to the fixture is the only difference from the test above, so it
    // alone decides whether feedback is sent.
    HfBeeperTest() : HfReaderFixture(std::make_unique<test::BeeperHfSettings>()) {}
};

TEST_F(HfBeeperTest, FeedbackSendsTheNumberAndChecksTheExitCode) {
    answer("OK\r");
    EXPECT_EQ(outcomeText(reader.playFeedback(1)), "done");
    answer("ERROR\r");
    EXPECT_EQ(outcomeText(reader.playFeedback(2)), "!Command failed with: ");
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("AT+FDB=1"), QStringLiteral("AT+FDB=2")}));
}

TEST_F(HfReaderFixture, SecondCommandWhileOneIsPendingFailsAsReaderError) {
    // A QCoro task starts running when it is called, not when it is awaited, so AT+DEL is already
    // pending when the next line asks for a selection.
    auto first = reader.deselectTag();
    auto second = reader.selectTag(rfid::HfTag{QStringLiteral("E004"), rfid::TagType::ISO15});
    EXPECT_EQ(outcomeText(std::move(second)), "!Exception: Another command is already running!");
    // The first command was written long before this point, so its answer is fed straight into the
    // transport. That it still ends as "done" shows that the rejected call left the pending one
    // undisturbed.
    transport.inject("OK\r");
    EXPECT_EQ(outcomeText(std::move(first)), "done");
    EXPECT_EQ(sent(), QStringList{QStringLiteral("AT+DEL")});
}

TEST_F(HfReaderFixture, FailedWriteBecomesReaderError) {
    transport.setWriteResult(false);
    // The second argument turns an int result into text. It is needed because this task is passed
    // directly, not through op, which would have dropped the result.
    EXPECT_EQ(outcomeText(reader.getNtagNfcCounter(), [](int n) { return QString::number(n); }),
              "!Exception: Sending command failed!");
}

TEST_F(HfReaderFixture, SilentReaderTimesOut) {
    auto task = reader.deselectTag();
    const std::exception_ptr failure = test::failureOf(task);
    // Rethrowing an empty exception_ptr is undefined, so the test has to stop here if the task did
    // not fail.
    ASSERT_TRUE(failure);
    // The other tests compare only the text of a failure. Here the type matters as well: a caller
    // can catch a time-out apart from other failures.
    try {
        std::rethrow_exception(failure);
    } catch (const reader::ReaderTimeoutException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Command timed out!"));
    } catch (...) {
        // Turns an exception of another type into a plain test failure with a reason.
        ADD_FAILURE() << "not a time-out";
    }
}

}  // namespace
}  // namespace tagbench
