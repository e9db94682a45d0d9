/*
 * Drives the screen that reads a sector's access bits and writes its keys, with a fake sector in
 * place of a reader. The fake records each call as a line of text and answers reads from values
 * the tests set. A test opens a screen, authenticates to load the bits, edits checkboxes and key
 * fields, then presses write and compares the recorded lines. The bits read from the sector
 * trailer decide which controls are enabled and which key a write uses; the edited bits decide
 * whether a question comes first. The fake never applies a write, so later reads return whatever
 * the test sets next.
 */
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <optional>

#include "ui/config/validated_text_field.h"
#include "ui/tag_operations/mfc_key_operations.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using test::Answer;
using test::click;
using test::field;
using test::type;

// Twelve hexadecimal digits each, the length the screen demands. All three differ, so a key passed
// in the wrong place shows up in the recorded call.
const QString kAuthKey = QStringLiteral("FFFFFFFFFFFF");
const QString kKeyA = QStringLiteral("A0A1A2A3A4A5");
const QString kKeyB = QStringLiteral("B0B1B2B3B4B5");

// Reads the three characters in the order C1, C2, C3, so "011" gives false, true, true. The string
// must have at least three characters; anything other than '1' counts as 0.
rfid::MfcAccessBits bits(const char* c1c2c3) {
    return {c1c2c3[0] == '1', c1c2c3[1] == '1', c1c2c3[2] == '1'};
}

// The inverse of bits(), with "none" for absent bits. In a recorded write "none" means that the
// access bits were left out and just the keys were sent.
QString text(const std::optional<rfid::MfcAccessBits>& accessBits) {
    if (!accessBits) {
        return QStringLiteral("none");
    }
    return QStringLiteral("%1%2%3")
        .arg(int(accessBits->c1))
        .arg(int(accessBits->c2))
        .arg(int(accessBits->c3));
}

// The operations it hands out capture this object, so it has to outlive the screen that holds them
// and must not be moved meanwhile.
struct FakeSector {
    QStringList calls;
    std::optional<rfid::MfcAccessBits> accessBits;
    // Blocks whose bits differ from accessBits, e.g. the trailer of a data block read.
    QHash<int, std::optional<rfid::MfcAccessBits>> blockBits;

    ui::MfcKeyOperations::Operations operations() {
        ui::MfcKeyOperations::Operations ops;
        ops.getMfcAccessBits = [this](int block, QString authKey, rfid::MfcKeyType keyType) {
            calls
                << QStringLiteral("get %1 %2 %3").arg(block).arg(authKey, rfid::enumName(keyType));
            // An entry in blockBits wins even when it is empty. With {7, nullopt} the read of
            // block 7 fails while other blocks still answer with accessBits.
            return test::ready(blockBits.value(block, accessBits));
        };
        ops.setMfcKeysAndAccessBits = [this](int block, QString authKey, rfid::MfcKeyType keyType,
                                             QString keyA, QString keyB,
                                             std::optional<rfid::MfcAccessBits> newBits) {
            // The line reads: block, auth key, type of the auth key, new key A, new key B, new
            // bits.
            calls << QStringLiteral("set %1 %2 %3 %4 %5 %6")
                         .arg(block)
                         .arg(authKey, rfid::enumName(keyType), keyA, keyB, text(newBits));
            return test::ready();
        };
        return ops;
    }
};

// The ticks and enabled states of the three checkboxes, e.g. "011 on".
QString checkboxes(const QWidget& screen) {
    QString ticks;
    int enabled = 0;
    for (const char* name : {"C1", "C2", "C3"}) {
        auto* box = test::control<QCheckBox>(screen, name);
        ticks += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        enabled += box->isEnabled() ? 1 : 0;
    }
    // The checkboxes are meant to be enabled or disabled together. One or two enabled give
    // "mixed", which no test expects, so a partial state fails the comparison.
    return ticks + (enabled == 3 ? " on" : enabled == 0 ? " off" : " mixed");
}

// m_sector is declared before m_screen and so destroyed after it, which keeps the captured pointer
// in the operations valid.
class MfcKeyOperationsTest : public ::testing::Test {
protected:
    // Replaces any earlier screen with a fresh one, so cases in a loop do not inherit typed text
    // or edits. The fake keeps its recorded calls and bits; tests clear those themselves.
    void open() {
        m_screen = std::make_unique<ui::MfcKeyOperations>(m_sector.operations());
        m_screen->show();
    }

    // An empty answer plays a failed read. Block 7 is the default because it is the trailer of the
    // sector with blocks 4 to 7, so one read is enough. The key type is left as the screen has it.
    void authenticate(std::optional<rfid::MfcAccessBits> answer, const char* block = "7") {
        m_sector.accessBits = answer;
        type(field(*m_screen, "blockField"), block);
        type(field(*m_screen, "authKeyField"), kAuthKey);
        click(test::control(*m_screen, "authenticateButton"));
    }

    void enterSectorKeys() {
        type(field(*m_screen, "sectorKeyAField"), kKeyA);
        type(field(*m_screen, "repeatSectorKeyAField"), kKeyA);
        type(field(*m_screen, "sectorKeyBField"), kKeyB);
        type(field(*m_screen, "repeatSectorKeyBField"), kKeyB);
    }

    QString note() const { return test::control<QLabel>(*m_screen, "accessRightsNote")->text(); }

    void tick(const char* name) { click(test::control<QCheckBox>(*m_screen, name)); }

    // All four key fields alike, "on" or "off".
    QString keyFields() const {
        // Any count between none and all four yields "mixed", so that fields which fall out of
        // step are noticed.
        int enabled = 0;
        for (const char* name : {"sectorKeyAField", "repeatSectorKeyAField", "sectorKeyBField",
                                 "repeatSectorKeyBField"}) {
            enabled += field(*m_screen, name)->isEnabled() ? 1 : 0;
        }
        return enabled == 4 ? "on" : enabled == 0 ? "off" : "mixed";
    }
    bool keyFieldsEnabled() const { return keyFields() == "on"; }

    bool writeEnabled() const { return test::control(*m_screen, "writeKeysButton")->isEnabled(); }

    FakeSector m_sector;
    std::unique_ptr<ui::MfcKeyOperations> m_screen;
};

// Runs through all eight combinations of a trailer's bits. The right to write the keys and the
// right to change the bits are separate: 000 allows the first only, 101 the second only, 001 and
// 011 both.
TEST_F(MfcKeyOperationsTest, TheAccessBitsReadDecideWhatMayBeEditedAndTheNoteSaysWhy) {
    const QString frozen =
        QStringLiteral("No key may change these access bits: the sector keeps them for good.");
    const QString noKeys = QStringLiteral("No key may write the sector keys.");
    struct Case {
        const char* read;
        QString keys;
        QString boxes;
        QString note;
    };
    const QList<Case> cases{
        {"000", "on", "000 off", "Key A may write the sector keys. " + frozen},
        {"001", "on", "001 on",
         "Key A may write the sector keys. Key A may change the access bits."},
        {"010", "off", "010 off", noKeys + " " + frozen},
        {"011", "on", "011 on",
         "Key B may write the sector keys. Key B may change the access bits."},
        {"100", "on", "100 off", "Key B may write the sector keys. " + frozen},
        {"101", "off", "101 on", noKeys + " Key B may change the access bits."},
        {"110", "off", "110 off", noKeys + " " + frozen},
        {"111", "off", "111 off", noKeys + " " + frozen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        m_sector.calls.clear();
        open();
        // Index 1 selects key B, as the recorded read confirms. The note for 001 still names key
        // A, so it must come from the bits and not from the key used to authenticate.
        test::control<QComboBox>(*m_screen, "keyTypeBox")->setCurrentIndex(1);
        authenticate(bits(c.read));
        // Block 7 is itself a trailer, so no second read follows.
        EXPECT_EQ(m_sector.calls, QStringList{"get 7 FFFFFFFFFFFF B"});
        EXPECT_EQ(keyFields(), c.keys);
        EXPECT_EQ(checkboxes(*m_screen), c.boxes);
        EXPECT_EQ(note(), c.note);
        // Without a key that may write the keys there is nothing to authenticate the write with.
        EXPECT_EQ(writeEnabled(), c.keys == "on");
    }
}

// A data block's own bits are shown and edited, but what may be changed is the trailer's to say,
// whatever the data block's bits are.
TEST_F(MfcKeyOperationsTest, ForADataBlockTheTrailersConditionsDecideAndTheNoteFollowsThem) {
    const QString frozen =
        QStringLiteral("No key may change these access bits: the sector keeps them for good.");
    const QString noKeys = QStringLiteral("No key may write the sector keys.");
    struct Trailer {
        const char* bits;
        QString keys;
        QString boxes;  // "on" or "off"
        QString note;
    };
    const QList<Trailer> trailers{
        {"000", "on", "off", "Key A may write the sector keys. " + frozen},
        {"001", "on", "on", "Key A may write the sector keys. Key A may change the access bits."},
        {"010", "off", "off", noKeys + " " + frozen},
        {"011", "on", "on", "Key B may write the sector keys. Key B may change the access bits."},
        {"100", "on", "off", "Key B may write the sector keys. " + frozen},
        {"101", "off", "on", noKeys + " Key B may change the access bits."},
        {"110", "off", "off", noKeys + " " + frozen},
        {"111", "off", "off", noKeys + " " + frozen},
    };
    for (const Trailer& trailer : trailers) {
        // All 64 pairs are tried, so a data block's bits that leak into the decision would show in
        // at least one of them.
        for (const char* data : {"000", "001", "010", "011", "100", "101", "110", "111"}) {
            SCOPED_TRACE(
                QStringLiteral("trailer %1 data %2").arg(trailer.bits, data).toStdString());
            m_sector.calls.clear();
            // Block 7 answers with the trailer's bits, while block 4 has no entry and answers with
            // the bits given to authenticate.
            m_sector.blockBits = {{7, bits(trailer.bits)}};
            open();
            authenticate(bits(data), "4");
            // The block asked for is read first and its trailer second, both with the same auth
            // key and key type.
            EXPECT_EQ(m_sector.calls,
                      (QStringList{"get 4 FFFFFFFFFFFF A", "get 7 FFFFFFFFFFFF A"}));
            // The ticks come from the data block and the enabled state from the trailer: data 010
            // under trailer 001 gives "010 on".
            EXPECT_EQ(checkboxes(*m_screen), QString::fromLatin1(data) + " " + trailer.boxes);
            EXPECT_EQ(keyFields(), trailer.keys);
            EXPECT_EQ(note(), trailer.note);
            EXPECT_EQ(writeEnabled(), trailer.keys == "on");
        }
    }
}

// On a 4K card the sectors below block 128 have four blocks and those from 128 on have sixteen,
// with the trailer last. So 126 leads to 127, but 128 and 142 both lead to 143. Blocks 3 and 255
// are trailers already and are read just once.
TEST_F(MfcKeyOperationsTest, EachBlockIsJudgedByTheTrailerOfItsOwnSector) {
    struct Case {
        const char* block;
        QStringList reads;
    };
    const QList<Case> cases{
        {"0", {"get 0 FFFFFFFFFFFF A", "get 3 FFFFFFFFFFFF A"}},
        {"3", {"get 3 FFFFFFFFFFFF A"}},
        {"126", {"get 126 FFFFFFFFFFFF A", "get 127 FFFFFFFFFFFF A"}},
        {"128", {"get 128 FFFFFFFFFFFF A", "get 143 FFFFFFFFFFFF A"}},
        {"142", {"get 142 FFFFFFFFFFFF A", "get 143 FFFFFFFFFFFF A"}},
        {"255", {"get 255 FFFFFFFFFFFF A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        m_sector.calls.clear();
        open();
        authenticate(bits("001"), c.block);
        EXPECT_EQ(m_sector.calls, c.reads);
    }
}

// The first half edits a data block to 111. On a trailer those bits would lock the access bits and
// raise the question; on block 5 they must go out without one.
TEST_F(MfcKeyOperationsTest, ADataBlocksBitsNeverLockTheSectorAndAFailedTrailerReadChangesNothing) {
    m_sector.blockBits = {{7, bits("001")}};
    open();
    authenticate(bits("000"), "5");
    for (const char* name : {"C1", "C2", "C3"}) {
        tick(name);
    }
    enterSectorKeys();
    m_sector.calls.clear();
    click(test::control(*m_screen, "writeKeysButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_sector.calls.isEmpty(); }, 500));
    EXPECT_EQ(test::openQuestion(*m_screen), nullptr);
    // The write names block 5, not the trailer, but authenticates with key A because the trailer's
    // 001 gives key A the right.
    EXPECT_EQ(m_sector.calls, QStringList{"set 5 FFFFFFFFFFFF A A0A1A2A3A4A5 B0B1B2B3B4B5 111"});

    open();
    // Block 5 itself still answers with 001, yet without its trailer nothing is known about what
    // may be changed, so the new screen stays as it was before any read.
    m_sector.blockBits = {{7, std::nullopt}};
    authenticate(bits("001"), "5");
    EXPECT_EQ(checkboxes(*m_screen), "000 off");
    EXPECT_FALSE(writeEnabled());
}

TEST_F(MfcKeyOperationsTest, BeforeAnyReadNothingButAuthenticateWorks) {
    open();
    EXPECT_EQ(keyFields(), "off");
    EXPECT_EQ(note(),
              "Authenticate first: the access bits read from the sector decide what may "
              "be changed.");
    EXPECT_EQ(checkboxes(*m_screen), "000 off");
    EXPECT_FALSE(writeEnabled());
    // A failed first read leaves the screen as locked as no read at all.
    authenticate(std::nullopt);
    EXPECT_FALSE(keyFieldsEnabled());
    EXPECT_FALSE(writeEnabled());
}

TEST_F(MfcKeyOperationsTest, AFailedReadKeepsTheBitsReadBefore) {
    open();
    authenticate(bits("001"));
    authenticate(std::nullopt);
    // Shows that the second read was really made and failed, rather than being skipped.
    EXPECT_EQ(m_sector.calls.size(), 2);
    EXPECT_TRUE(keyFieldsEnabled());
    EXPECT_EQ(checkboxes(*m_screen), "001 on");
}

// The checks run before both the question and the write, so a wrong field must leave no call and
// no open dialog.
TEST_F(MfcKeyOperationsTest, AuthenticateAndWriteCheckTheirFieldsFirst) {
    struct Case {
        QString keyA;
        QString repeatA;
        QString keyB;
        QString repeatB;
        QStringList errors;  // of key A, its repeat, key B, its repeat
    };
    const QString empty = QStringLiteral("Please enter a sector key");
    const QString shortKey = QStringLiteral("The sector key must be 12 characters long");
    const QString repeat = QStringLiteral("Please repeat the sector key");
    const QString mismatch = QStringLiteral("The sector keys do not match");
    // A repeat is compared with what was typed, not checked for length: "A0A1A2A3A4A" entered
    // twice is reported once, as too short. An empty repeat asks for the repetition instead of
    // reporting a mismatch.
    const QList<Case> cases{
        {"", "", "", "", {empty, repeat, empty, repeat}},
        {"A0A1A2A3A4A", "A0A1A2A3A4A", kKeyB, kKeyB, {shortKey, "", "", ""}},
        // Only hexadecimal digits are taken, so the key ends up one digit short.
        {kKeyA, kKeyA, "B0B1B2B3B4Bx", "B0B1B2B3B4B", {"", "", shortKey, ""}},
        // A slip in either second typing writes nothing.
        {kKeyA, "A0A1A2A3A4A6", kKeyB, kKeyB, {"", mismatch, "", ""}},
        {kKeyA, kKeyA, kKeyB, "", {"", "", "", repeat}},
    };
    open();
    authenticate(bits("001"));
    tick("C3");  // edited bits 000 would ask first; a wrong field must stop before that
    const char* names[] = {"sectorKeyAField", "repeatSectorKeyAField", "sectorKeyBField",
                           "repeatSectorKeyBField"};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ("A '" + c.keyA + "' '" + c.repeatA + "' B '" + c.keyB + "' '" + c.repeatB + "'")
                .toStdString());
        // The screen stays open across the cases, so each one also shows that errors of the case
        // before are gone once the fields are right.
        m_sector.calls.clear();
        const QString typed[] = {c.keyA, c.repeatA, c.keyB, c.repeatB};
        for (int i = 0; i < 4; ++i) {
            type(field(*m_screen, names[i]), typed[i]);
        }
        click(test::control(*m_screen, "writeKeysButton"));
        QStringList errors;
        for (const char* name : names) {
            errors << field(*m_screen, name)->errorText();
        }
        EXPECT_EQ(errors, c.errors);
        EXPECT_TRUE(m_sector.calls.isEmpty());
        EXPECT_EQ(test::openQuestion(*m_screen), nullptr);
    }

    // The auth key and block are checked by the write as well.
    enterSectorKeys();
    // The sector keys are valid now, so the auth key is the one thing left to stop the write.
    type(field(*m_screen, "authKeyField"), "FFFF");
    click(test::control(*m_screen, "writeKeysButton"));
    EXPECT_EQ(field(*m_screen, "authKeyField")->errorText(),
              "The auth key must be 12 characters long");
    EXPECT_TRUE(m_sector.calls.isEmpty());
    type(field(*m_screen, "authKeyField"), "");
    type(field(*m_screen, "blockField"), "");
    // Both fields are empty, and both errors must appear after one click instead of one at a time.
    click(test::control(*m_screen, "authenticateButton"));
    EXPECT_EQ(field(*m_screen, "authKeyField")->errorText(), "Please enter an auth key");
    EXPECT_EQ(field(*m_screen, "blockField")->errorText(), "Please enter a block");
    EXPECT_TRUE(m_sector.calls.isEmpty());
}

// From 011, ticking C1 gives 111 and clearing C3 gives 110. Reading 001 afterwards does not
// replace the edit, but it does decide that the boxes stay enabled; 110 as the bits read would
// have disabled them.
TEST_F(MfcKeyOperationsTest, TickingACheckboxStartsFromTheBitsReadAndTheEditSurvivesAnotherRead) {
    open();
    authenticate(bits("011"));
    tick("C1");
    EXPECT_EQ(checkboxes(*m_screen), "111 on");
    tick("C3");
    EXPECT_EQ(checkboxes(*m_screen), "110 on");
    authenticate(bits("001"));
    EXPECT_EQ(checkboxes(*m_screen), "110 on");
}

// The key for the write follows from the bits read, not from the edited ones: 011 edited to 001 is
// still sent with key B, since the sector is under 011 until the write is done.
TEST_F(MfcKeyOperationsTest, WritingUsesTheKeyThatMayWriteTheKeysAndSendsTheEditedBits) {
    struct Case {
        const char* read;
        QList<const char*> ticks;
        QString sent;
    };
    // Ticks are clicks, so a name given twice toggles back: from 011, C2 gives 001, C3 gives 000
    // and C3 again gives 001.
    const QList<Case> cases{
        // Untouched checkboxes: only the keys are written.
        {"001", {}, "set 7 FFFFFFFFFFFF A A0A1A2A3A4A5 B0B1B2B3B4B5 none"},
        {"000", {}, "set 7 FFFFFFFFFFFF A A0A1A2A3A4A5 B0B1B2B3B4B5 none"},
        {"100", {}, "set 7 FFFFFFFFFFFF B A0A1A2A3A4A5 B0B1B2B3B4B5 none"},
        // Settings that keep the access bits writable go out without a question.
        {"001", {"C2"}, "set 7 FFFFFFFFFFFF A A0A1A2A3A4A5 B0B1B2B3B4B5 011"},
        {"011", {"C1", "C2"}, "set 7 FFFFFFFFFFFF B A0A1A2A3A4A5 B0B1B2B3B4B5 101"},
        {"011", {"C2", "C3", "C3"}, "set 7 FFFFFFFFFFFF B A0A1A2A3A4A5 B0B1B2B3B4B5 001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        open();
        authenticate(bits(c.read));
        // Drops the recorded read, so that the write is the only call left to compare.
        m_sector.calls.clear();
        for (const char* name : c.ticks) {
            tick(name);
        }
        enterSectorKeys();
        click(test::control(*m_screen, "writeKeysButton"));
        EXPECT_EQ(test::openQuestion(*m_screen), nullptr);
        EXPECT_EQ(m_sector.calls, QStringList{c.sent});
    }
}

TEST_F(MfcKeyOperationsTest, BitsThatLockTheAccessBitsAreWrittenOnlyAfterLockIsConfirmed) {
    struct Case {
        QList<const char*> ticks;  // from 001
        Answer answer;
        QStringList sent;
    };
    const QString set = QStringLiteral("set 7 FFFFFFFFFFFF A A0A1A2A3A4A5 B0B1B2B3B4B5 ");
    // From 001, clearing C3 gives 000, C2 and C3 give 010, and C1 and C2 give 111. Under each of
    // these no key may change the access bits any more, which is why the question is asked.
    const QList<Case> cases{
        {{"C3"}, Answer::confirm, {set + "000"}},
        {{"C3"}, Answer::cancel, {}},
        {{"C3"}, Answer::escape, {}},
        {{"C2", "C3"}, Answer::confirm, {set + "010"}},
        {{"C1", "C2"}, Answer::confirm, {set + "111"}},
    };
    for (const Case& c : cases) {
        open();
        authenticate(bits("001"));
        m_sector.calls.clear();
        for (const char* name : c.ticks) {
            tick(name);
        }
        SCOPED_TRACE(checkboxes(*m_screen).toStdString());
        enterSectorKeys();
        click(test::control(*m_screen, "writeKeysButton"));
        QDialog* question = test::awaitQuestion(*m_screen);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(test::questionMessage(*question),
                  "You are about to lock the access bits.\nThis action is irreversible!");
        EXPECT_EQ(test::buttonTooltip(*question, "confirmButton"), "Lock");
        EXPECT_EQ(test::buttonTooltip(*question, "cancelButton"), "Cancel");
        // The question must hold the write back, not merely accompany it.
        EXPECT_TRUE(m_sector.calls.isEmpty()) << "written before the answer";
        test::answer(*question, c.answer);
        ASSERT_TRUE(test::awaitQuestionClosed(*m_screen));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_sector.calls == c.sent; }, 500))
            << m_sector.calls.join(", ").toStdString();
        // An abandoned write leaves everything as it was.
        EXPECT_EQ(writeEnabled(), c.sent.isEmpty());
    }
}

TEST_F(MfcKeyOperationsTest, AfterAWriteTheBitsMustBeReadAgainButTheEditedBitsStay) {
    open();
    authenticate(bits("011"));
    tick("C1");
    tick("C2");  // 101: the access bits stay writable, so no question
    enterSectorKeys();
    click(test::control(*m_screen, "writeKeysButton"));
    // One read and one write.
    ASSERT_EQ(m_sector.calls.size(), 2);

    // The sector may now follow other bits than those read, so everything is disabled until the
    // next read, although the ticks stay.
    EXPECT_FALSE(keyFieldsEnabled());
    EXPECT_FALSE(writeEnabled());
    EXPECT_EQ(checkboxes(*m_screen), "101 off");

    authenticate(bits("101"));
    EXPECT_EQ(checkboxes(*m_screen), "101 on");
    // Under 101 no key may write the keys.
    EXPECT_FALSE(writeEnabled());
    // Reading 011 again brings back the right to write the keys. The key fields still hold their
    // text, so the write below needs no retyping and sends the kept edit 101 with key B.
    authenticate(bits("011"));
    EXPECT_TRUE(keyFieldsEnabled());
    EXPECT_TRUE(writeEnabled());
    EXPECT_EQ(checkboxes(*m_screen), "101 on");
    click(test::control(*m_screen, "writeKeysButton"));
    EXPECT_EQ(m_sector.calls.last(), "set 7 FFFFFFFFFFFF B A0A1A2A3A4A5 B0B1B2B3B4B5 101");
}

// An operation left null marks an action as not available, and the screen has to disable its
// button rather than call it.
TEST_F(MfcKeyOperationsTest, WithoutTheOperationsTheButtonsStayDisabled) {
    ui::MfcKeyOperations::Operations ops = m_sector.operations();
    ops.setMfcKeysAndAccessBits = nullptr;
    ui::MfcKeyOperations screen(ops);
    m_sector.accessBits = bits("001");
    type(field(screen, "blockField"), "7");
    type(field(screen, "authKeyField"), kAuthKey);
    click(test::control(screen, "authenticateButton"));
    // The read worked and 001 would let key A write the keys, so only the absent operation can be
    // what keeps the write button off.
    EXPECT_EQ(m_sector.calls.size(), 1);
    EXPECT_FALSE(test::control(screen, "writeKeysButton")->isEnabled());

    ui::MfcKeyOperations empty(ui::MfcKeyOperations::Operations{});
    EXPECT_FALSE(test::control(empty, "authenticateButton")->isEnabled());
}

}  // namespace
}  // namespace tagbench
