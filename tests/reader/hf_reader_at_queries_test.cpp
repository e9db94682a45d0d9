// How the HF AT reader reads the answers of its queries, block reads and raw requests: well-formed
// lines, lines the reader uses to explain a problem ("<...>"), malformed lines and no line at all.

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <functional>

#include "reader/hf/hf_at_commands.h"
#include "rfid/enum_table.h"
#include "support/hf_reader_fixture.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

using test::HfReaderFixture;
using test::outcomeText;

// Also passed directly as the formatter of queries whose result is a single bool.
QString word(bool flag) {
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// Writes "-" for an absent number, which keeps it apart from a real 0.
QString absentOr(const std::optional<int>& value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Each query's result as text, so that one table holds them all.
using Asked = std::function<QString(reader::HfReaderAt&)>;

// Value and address are joined with a slash, so "+RVL: -5,4" must give "-5/4". The block asked for
// is 4 throughout; the address shown is the one in the answer.
const Asked kValueBlock = [](reader::HfReaderAt& r) {
    return outcomeText(r.readMfcBlockValue(4), [](const rfid::MfcValueBlock& v) {
        return QStringLiteral("%1/%2").arg(v.value).arg(v.address);
    });
};
// The three flags come out in the order of the characters in the line: "100" gives
// true,false,false.
const Asked kAccessBits = [](reader::HfReaderAt& r) {
    return outcomeText(r.getMfcAccessBits(7), [](const rfid::MfcAccessBits& b) {
        return word(b.c1) + u',' + word(b.c2) + u',' + word(b.c3);
    });
};
// Without a formatter the reply's text is compared as it stands, so an empty reply gives an empty
// string.
const Asked kAuthNtag = [](reader::HfReaderAt& r) {
    return outcomeText(r.authNtag(QStringLiteral("FFFFFFFF")));
};
const Asked kNtagAccess = [](reader::HfReaderAt& r) {
    return outcomeText(r.getNtagAccessConfiguration(), [](const rfid::NtagAccessConfiguration& c) {
        return QString::number(c.page) + u',' + word(c.readProtection) + u',' +
               QString::number(c.authLimit);
    });
};
// The mode is shown by its enum name, so the answer word UID appears as "uid", and a word that is
// not recognised as "off".
const Asked kNtagMirror = [](reader::HfReaderAt& r) {
    return outcomeText(r.getNtagMirrorConfiguration(), [](const rfid::NtagMirrorConfiguration& c) {
        return rfid::enumName(c.mode) + u',' + QString::number(c.page) + u',' +
               QString::number(c.byte);
    });
};
const Asked kNtagCounter = [](reader::HfReaderAt& r) {
    return outcomeText(r.getNtagCounterConfiguration(),
                       [](const rfid::NtagCounterConfiguration& c) {
                           return word(c.enabled) + u',' + word(c.passwordProtected);
                       });
};
const Asked kNtagModulation = [](reader::HfReaderAt& r) {
    return outcomeText(r.getNtagModulationConfiguration(), word);
};
const Asked kNtagNfcCounter = [](reader::HfReaderAt& r) {
    return outcomeText(r.getNtagNfcCounter(), [](int n) { return QString::number(n); });
};
const Asked kNtagLock = [](reader::HfReaderAt& r) {
    return outcomeText(r.getNtagConfigurationLock(), word);
};
// The order is turned round against the answer: "DOUBLE,10" is shown as "10 DOUBLE". Either part
// can be absent by itself, as "SINGLE,x" gives "- SINGLE".
const Asked kRadio = [](reader::HfReaderAt& r) {
    return outcomeText(r.getRadioInterface(), [](const reader::HfRadioInterface& radio) {
        return absentOr(radio.modulation) + u' ' + radio.subcarrier.value_or(QStringLiteral("-"));
    });
};
// An absent AFI means that the answer held no usable number, which is not a failure of the query.
const Asked kAfi = [](reader::HfReaderAt& r) {
    return outcomeText(r.getAfi(), [](const std::optional<int>& afi) { return absentOr(afi); });
};
// Block 5 is arbitrary for these cases, because the canned reply does not depend on it. Failures
// that depend on the block asked for have a table of their own further down.
const Asked kRead = [](reader::HfReaderAt& r) { return outcomeText(r.read(5)); };
// The reply is read under "+REQ" and not under a word of its own; a line beginning with "+RRQ" is
// ignored and leaves the result empty.
const Asked kReadAlike = [](reader::HfReaderAt& r) {
    return outcomeText(r.readAlike(QStringLiteral("0220")));
};
const Asked kWriteAlike = [](reader::HfReaderAt& r) {
    return outcomeText(r.writeAlike(QStringLiteral("0221")));
};
const Asked kIso14 = [](reader::HfReaderAt& r) {
    return outcomeText(r.sendIso14Request(QStringLiteral("3004")));
};

// One query, one complete reply and the text that must come out. The query is a copy of one of the
// constants above, so tables of these cases have to stand below them: objects with dynamic
// initialisation are set up in the order of the file.
struct AnswerCase {
    const char* name;
    Asked ask;
    QByteArray reply;
    const char* expected;  // the result, or "!" + the failure's message
};

// Three kinds of failure are told apart. A wrong number of fields or characters fails with the
// line itself, as "+RVL: 5" gives "!5". A line of the right shape with an unreadable number counts
// as no line, which gives "No usable ... answer" where a value is required. ERROR gives "Command
// failed with:" plus a bracketed line if there was one; ordinary data such as ABCD is not repeated
// there. After OK a bracketed line fails most of these queries, but the AFI, block read and
// read-alike cases just return nothing.
const AnswerCase kAnswerCases[] = {
    // Mifare Classic value block: two decimal fields.
    {"valueNegative", kValueBlock, "+RVL: -5,4\rOK\r", "-5/4"},
    {"valueLastLineWins", kValueBlock, "+RVL: 100,4\r+RVL: 7,4\rOK\r", "7/4"},
    {"valueOneField", kValueBlock, "+RVL: 5\rOK\r", "!5"},
    {"valueThreeFields", kValueBlock, "+RVL: 1,2,3\rOK\r", "!1,2,3"},
    {"valueNotANumber", kValueBlock, "+RVL: x,4\rOK\r", "!No usable +RVL answer from the reader"},
    {"valueNoLine", kValueBlock, "OK\r", "!No usable +RVL answer from the reader"},
    {"valueThenProblem", kValueBlock, "+RVL: -5,4\r+RVL: <AUTH LOST>\rOK\r", "!<AUTH LOST>"},
    {"valueError", kValueBlock, "+RVL: <NO AUTH>\rERROR\r", "!Command failed with: <NO AUTH>"},
    // Access bits: exactly three characters, each compared with "1".
    {"bits011", kAccessBits, "+GAB: 011\rOK\r", "false,true,true"},
    {"bits100", kAccessBits, "+GAB: 100\rOK\r", "true,false,false"},
    {"bitsOtherCharacters", kAccessBits, "+GAB: a1 \rOK\r", "false,true,false"},
    {"bitsFourCharacters", kAccessBits, "+GAB: 0110\rOK\r", "!0110"},
    {"bitsNoLine", kAccessBits, "OK\r", "!No usable +GAB answer from the reader"},
    // NTAG password acknowledge: exactly four characters; nothing at all is the empty text.
    {"authAcknowledge", kAuthNtag, "+NPAUTH: ABCD\rOK\r", "ABCD"},
    {"authThreeCharacters", kAuthNtag, "+NPAUTH: ABC\rOK\r", "!ABC"},
    {"authNoLine", kAuthNtag, "OK\r", ""},
    {"authProblem", kAuthNtag, "+NPAUTH: <AUTH FAILED>\rOK\r", "!<AUTH FAILED>"},
    {"authAcknowledgeThenError", kAuthNtag, "+NPAUTH: ABCD\rERROR\r", "!Command failed with: "},
    // NTAG access configuration.
    {"access", kNtagAccess, "+NACFG: 4,1,3\rOK\r", "4,true,3"},
    {"accessBlankIsNotOne", kNtagAccess, "+NACFG: 4, 1,3\rOK\r", "4,false,3"},
    {"accessWordIsNotOne", kNtagAccess, "+NACFG: 4,true,3\rOK\r", "4,false,3"},
    {"accessTwoFields", kNtagAccess, "+NACFG: 4,1\rOK\r", "!4,1"},
    {"accessNotANumber", kNtagAccess, "+NACFG: a,1,3\rOK\r",
     "!No usable +NACFG answer from the reader"},
    // NTAG mirror configuration: unknown mode words read as off.
    {"mirrorOff", kNtagMirror, "+NMCFG: OFF,4,0\rOK\r", "off,4,0"},
    {"mirrorUnknownWord", kNtagMirror, "+NMCFG: XYZ,4,0\rOK\r", "off,4,0"},
    {"mirrorLowerCaseWord", kNtagMirror, "+NMCFG: uid,4,0\rOK\r", "off,4,0"},
    {"mirrorUid", kNtagMirror, "+NMCFG: UID,6,1\rOK\r", "uid,6,1"},
    {"mirrorCnt", kNtagMirror, "+NMCFG: CNT,7,2\rOK\r", "cnt,7,2"},
    {"mirrorBoth", kNtagMirror, "+NMCFG: BOTH,5,2\rOK\r", "both,5,2"},
    {"mirrorTwoFields", kNtagMirror, "+NMCFG: BOTH,5\rOK\r", "!BOTH,5"},
    {"mirrorNoLine", kNtagMirror, "OK\r", "!No usable +NMCFG answer from the reader"},
    // NTAG counter configuration.
    {"counter", kNtagCounter, "+NCCFG: 1,0\rOK\r", "true,false"},
    {"counterWord", kNtagCounter, "+NCCFG: true,1\rOK\r", "false,true"},
    {"counterThreeFields", kNtagCounter, "+NCCFG: 1,0,0\rOK\r", "!1,0,0"},
    {"counterNoLine", kNtagCounter, "OK\r", "!No usable +NCCFG answer from the reader"},
    // NTAG modulation: any line, true only for "1"; nothing at all is false.
    {"modulationOn", kNtagModulation, "+NDCFG: 1\rOK\r", "true"},
    {"modulationOff", kNtagModulation, "+NDCFG: 0\rOK\r", "false"},
    {"modulationBlank", kNtagModulation, "+NDCFG:  1\rOK\r", "false"},
    {"modulationNoLine", kNtagModulation, "OK\r", "false"},
    {"modulationProblem", kNtagModulation, "+NDCFG: <NO TAG>\rOK\r", "!<NO TAG>"},
    // NFC counter: a decimal number.
    {"nfcCounter", kNtagNfcCounter, "+NCNT: 42\rOK\r", "42"},
    {"nfcCounterNotANumber", kNtagNfcCounter, "+NCNT: abc\rOK\r",
     "!No usable +NCNT answer from the reader"},
    {"nfcCounterOverflow", kNtagNfcCounter, "+NCNT: 99999999999\rOK\r",
     "!No usable +NCNT answer from the reader"},
    {"nfcCounterNoLine", kNtagNfcCounter, "OK\r", "!No usable +NCNT answer from the reader"},
    // Configuration lock: the line as a number equals 1; nothing usable is false.
    {"lockOne", kNtagLock, "+NCLK: 1\rOK\r", "true"},
    {"lockZero", kNtagLock, "+NCLK: 0\rOK\r", "false"},
    {"lockTwo", kNtagLock, "+NCLK: 2\rOK\r", "false"},
    {"lockNotANumber", kNtagLock, "+NCLK: yes\rOK\r", "false"},
    {"lockNoLine", kNtagLock, "OK\r", "false"},
    {"lockProblem", kNtagLock, "+NCLK: <NO TAG>\rOK\r", "!<NO TAG>"},
    // Radio interface: "SUBCARRIER,MODULATION"; anything else fails even after "OK".
    {"radio", kRadio, "+CRI: DOUBLE,10\rOK\r", "10 DOUBLE"},
    {"radioModulationNotANumber", kRadio, "+CRI: SINGLE,x\rOK\r", "- SINGLE"},
    {"radioOneField", kRadio, "+CRI: SINGLE\rOK\r", "!SINGLE"},
    {"radioProblem", kRadio, "+CRI: <NOT ISO15>\rOK\r", "!<NOT ISO15>"},
    {"radioNoLine", kRadio, "OK\r", "- -"},
    // AFI: read as decimal although it is written as hexadecimal.
    {"afiDecimal", kAfi, "+AFI: 16\rOK\r", "16"},
    {"afiHexIsAbsent", kAfi, "+AFI: 0A\rOK\r", "-"},
    // A number beyond a byte is skipped: the AFI stays as it was.
    {"afiBeyondAByte", kAfi, "+AFI: 300\rOK\r", "-"},
    {"afiBelowZeroAfterAGoodLine", kAfi, "+AFI: 16\r+AFI: -1\rOK\r", "16"},
    {"afiProblemAfterOk", kAfi, "+AFI: <NOT ISO15>\rOK\r", "-"},
    {"afiError", kAfi, "+AFI: <NOT ISO15>\rERROR\r", "!Command failed with: <NOT ISO15>"},
    // Block read: the data line, the last one winning.
    {"readData", kRead, "+READ: 0102ABCD\rOK\r", "0102ABCD"},
    {"readLastDataWins", kRead, "+READ: 00000000\r+READ: 0102ABCD\rOK\r", "0102ABCD"},
    {"readNoLine", kRead, "OK\r", ""},
    {"readProblemAfterOk", kRead, "+READ: <NO TAG>\rOK\r", ""},
    {"readProblemAfterError", kRead, "+READ: <NO TAG>\rERROR\r", "!Command failed with: <NO TAG>"},
    {"readIllegalBlockNotANumber", kRead, "+READ: <Illegal block for ISO15: 80 [a-27]>\rOK\r", ""},
    // Raw requests: returned exactly as sent; read-alike and write-alike answer under "+REQ".
    {"readAlike", kReadAlike, "+REQ: 00AABB\rOK\r", "00AABB"},
    {"readAlikeKeepsBlanks", kReadAlike, "+REQ: 00 AA bb\rOK\r", "00 AA bb"},
    {"readAlikeOwnWordIsNotAnswer", kReadAlike, "+RRQ: 00AABB\rOK\r", ""},
    {"readAlikeProblemAfterOk", kReadAlike, "+REQ: <NO TAG>\rOK\r", ""},
    {"readAlikeProblemAfterError", kReadAlike, "+REQ: <NO TAG>\rERROR\r",
     "!Command failed with: <NO TAG>"},
    {"writeAlike", kWriteAlike, "+REQ: 00\rOK\r", "00"},
    {"iso14", kIso14, "+REQ14: 0400\rOK\r", "0400"},
};

class HfAnswerTest : public HfReaderFixture, public ::testing::WithParamInterface<AnswerCase> {};

// The reply is queued before the query starts, because the command takes it when it is written.
// Each case has a fresh fixture, so the count of writes also shows that the query sent a single
// command and did not try again after a bad answer.
TEST_P(HfAnswerTest, ReadsTheAnswer) {
    const AnswerCase& c = GetParam();
    answer(c.reply);
    // The raw reply is added to the failure output, since the case name alone does not show which
    // bytes were read.
    EXPECT_EQ(c.ask(reader), QString::fromLatin1(c.expected)) << c.reply.toStdString();
    EXPECT_EQ(transport.writes().size(), 1);
}

// The names become part of the test names, so they must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Queries, HfAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Queries store what they learn as soon as the line arrives, even when the command then fails.
TEST_F(HfReaderFixture, SettingsQueriesStoreWellFormedLinesEvenWhenTheCommandFails) {
    // The 16 is stored when its line is handled, before ERROR ends the command. The caller gets a
    // failure, yet the settings have already changed and are not rolled back. A well-formed line
    // explains nothing, so the message stays empty.
    answer("+AFI: 16\rERROR\r");
    EXPECT_EQ(kAfi(reader), "!Command failed with: ");
    EXPECT_EQ(reader.settings().afi, 16);
    // The same holds for two values from one line: modulation and subcarrier are both kept
    // although the query fails.
    answer("+CRI: DOUBLE,10\rERROR\r");
    EXPECT_EQ(kRadio(reader), "!Command failed with: ");
    EXPECT_EQ(reader.settings().radioModulation, 10);
    EXPECT_EQ(reader.settings().radioSubcarrier, QStringLiteral("DOUBLE"));
}

// The block is used twice, as the one asked for and as the invalid value expected in the error. An
// absent bound means that the line held none or one that does not fit an int.
struct IllegalBlockCase {
    const char* name;
    QByteArray reply;
    int block;
    const char* message;
    std::optional<int> start;
    std::optional<int> end;
};

// The text is searched for anywhere in the line, so the "embedded" case matches and its message
// keeps the x and y around it. A data line before or after does not cancel the failure. In
// "askedBlockWins" the line says 70 but 64 is reported. For [0-99999999999] the start is 0 and the
// end is absent, because the number is larger than an int can hold; [-] matches with both bounds
// absent. Letters do not match at all: [a-27] in the table above gives an empty read instead.
const IllegalBlockCase kIllegalBlockCases[] = {
    {"afterError", "+READ: <Illegal block for ISO15: 80 [0-27]>\rERROR\r", 80,
     "<Illegal block for ISO15: 80 [0-27]>", 0, 27},
    {"afterOk", "+READ: <Illegal block for ISO15: 80 [0-27]>\rOK\r", 80,
     "<Illegal block for ISO15: 80 [0-27]>", 0, 27},
    // The invalid value is the block asked for, not the number in the line.
    {"askedBlockWins", "+READ: <Illegal block for MFC_1k: 70 [1-63]>\rOK\r", 64,
     "<Illegal block for MFC_1k: 70 [1-63]>", 1, 63},
    {"afterData", "+READ: 00112233\r+READ: <Illegal block for ISO15: 30 [0-27]>\rOK\r", 30,
     "<Illegal block for ISO15: 30 [0-27]>", 0, 27},
    {"beforeData", "+READ: <Illegal block for ISO15: 30 [0-27]>\r+READ: 00112233\rOK\r", 30,
     "<Illegal block for ISO15: 30 [0-27]>", 0, 27},
    {"boundsMissing", "+READ: <Illegal block for ISO15: 80 [-]>\rOK\r", 80,
     "<Illegal block for ISO15: 80 [-]>", std::nullopt, std::nullopt},
    {"boundTooLarge", "+READ: <Illegal block for ISO15: 80 [0-99999999999]>\rOK\r", 80,
     "<Illegal block for ISO15: 80 [0-99999999999]>", 0, std::nullopt},
    {"embedded", "+READ: x<Illegal block for A: B: 9 [2-8]>y\rOK\r", 9,
     "x<Illegal block for A: B: 9 [2-8]>y", 2, 8},
};

class HfIllegalBlockTest : public HfReaderFixture,
                           public ::testing::WithParamInterface<IllegalBlockCase> {};

// The exit code plays no part: with OK or with ERROR, the range line must end the read with a
// ReaderRangeException.
TEST_P(HfIllegalBlockTest, FailsWithTheRangeWhateverTheExitCode) {
    const IllegalBlockCase& c = GetParam();
    answer(c.reply);
    auto task = reader.read(c.block);
    const std::exception_ptr failure = test::failureOf(task);
    // Must come before the rethrow, since rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const reader::ReaderRangeException& e) {
        // The message is the whole line after the prefix, while the range is parsed from it and
        // the invalid value comes from the call.
        EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        EXPECT_EQ(e.rangeError().invalidValue, c.block);
        EXPECT_EQ(e.rangeError().start, c.start);
        EXPECT_EQ(e.rangeError().end, c.end);
    } catch (...) {
        // Catching everything else turns a wrong exception type into an ordinary test failure with
        // a clear text.
        ADD_FAILURE() << "not a range error";
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, HfIllegalBlockTest, ::testing::ValuesIn(kIllegalBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever bytes come back, every query ends with a value or a reader error, and the reader
// takes the next command normally.
TEST_F(HfReaderFixture, GarbledAnswersNeverEscapeAsOtherErrors) {
    // Pairs a query with the prefix it listens for. Garbage under another prefix would be dropped
    // before it reached the code that reads the fields.
    struct Target {
        const char* prefix;
        Asked ask;
    };
    const Target targets[] = {
        {"+RVL", kValueBlock},
        {"+GAB", kAccessBits},
        {"+NPAUTH", kAuthNtag},
        {"+NACFG", kNtagAccess},
        {"+NMCFG", kNtagMirror},
        {"+NCCFG", kNtagCounter},
        {"+NDCFG", kNtagModulation},
        {"+NCNT", kNtagNfcCounter},
        {"+NCLK", kNtagLock},
        {"+CRI", kRadio},
        {"+AFI", kAfi},
        {"+READ", kRead},
        {"+REQ", kReadAlike},
        {"+REQ14", kIso14},
    };
    // Mixes digits, separators and brackets, which the readers of the answers look for, with
    // control and high bytes. Carriage return and line feed are left out, so a garbled text stays
    // one line, and so is "!", so no returned data can look like the outcome tested below.
    static const char kAlphabet[] =
        "0123456789,-<>[]: ABCDEFxIllegal block for\x00\x01\x7f\x80\xff";
    // The length is given explicitly because the literal contains a zero byte, where a plain
    // conversion would stop. The 1 taken off is the terminating zero.
    const QByteArray alphabet(kAlphabet, sizeof kAlphabet - 1);
    // A fixed seed gives the same replies on every run, so a failure can be repeated.
    QRandomGenerator random(20261214);
    for (const Target& target : targets) {
        // Fourteen queries with 40 rounds each make 560 commands on one reader, so state left
        // behind by one answer can disturb a later one and be noticed.
        for (int round = 0; round < 40; ++round) {
            QByteArray reply;
            // Gives 0 to 3 lines, so answers without any line are covered too.
            const int lines = random.bounded(4);
            for (int i = 0; i < lines; ++i) {
                reply += target.prefix;
                // About one line in four lacks the ": " after the prefix, so the text follows it
                // directly.
                if (random.bounded(4) != 0) {
                    reply += ": ";
                }
                // From 0 to 23 characters; with 0 the line is just its prefix, with or without the
                // ": ".
                const int length = random.bounded(24);
                for (int k = 0; k < length; ++k) {
                    reply += alphabet.at(random.bounded(alphabet.size()));
                }
                reply += '\r';
            }
            // There is always a final word, so no round has to wait for a time-out.
            reply += random.bounded(2) ? "OK\r" : "ERROR\r";
            answer(reply);
            const QString outcome = target.ask(reader);
            // A bare "!" is a failure without a message. A value, an empty text or a failure with
            // a message are all accepted, since the garbage may happen to be well formed.
            EXPECT_FALSE(outcome == QStringLiteral("!")) << target.prefix << reply.toStdString();
        }
    }
    // After all the garbage a normal query has to work, which shows that no command is still
    // pending and no half line is left over.
    answer("+NCNT: 7\rOK\r");
    EXPECT_EQ(kNtagNfcCounter(reader), "7");
}

}  // namespace
}  // namespace tagbench
