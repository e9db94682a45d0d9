/*
 * Exercises the Mifare Classic value block screen by typing, clicking and comparing the logged
 * calls, the value label and the list of enabled controls with expected texts. The fake tag does
 * no arithmetic: reads come from a queue and changes succeed or fail by a flag, so a displayed
 * number can be traced to a read. A read ends in one of three ways, as failed, as not a value
 * block or as a value block, and that decides which controls work. A successful change is followed
 * by a transfer and a new read, while a failed one ends there. One test holds a write back to
 * close the screen in the meantime.
 */
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <deque>
#include <memory>
#include <optional>

#include "ui/config/validated_text_field.h"
#include "ui/tag_operations/mfc_value_operations.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using test::click;
using test::field;
using test::type;

const QString kKey = QStringLiteral("A0A1A2A3A4A5");
// A block that was read but holds no value has -1 in both places. The value alone does not decide
// it: {-1, 4} still counts as a value block.
constexpr rfid::MfcValueBlock kNotAValueBlock{-1, -1};

// Records every call as text and answers with the results the test queued.
struct FakeValueTag {
    QStringList calls;
    // One answer per read; the last one repeats.
    std::deque<std::optional<rfid::MfcValueBlock>> reads{std::nullopt};
    // Shared by restore, increment and decrement, and looked up when they run. Write and transfer
    // report no result, so they have no such switch.
    bool changeSucceeds = true;

    static QString key(rfid::MfcKeyType type) { return rfid::enumName(type); }

    ui::MfcValueOperations::Operations operations() {
        ui::MfcValueOperations::Operations ops;
        ops.readMfcBlockValue = [this](int block, QString authKey, rfid::MfcKeyType keyType) {
            calls << QStringLiteral("read %1 %2 %3").arg(block).arg(authKey, key(keyType));
            // Copied before the pop, which destroys the front element.
            const std::optional<rfid::MfcValueBlock> answer = reads.front();
            // The last answer is never removed, so front() stays valid for any number of reads: a
            // queue of a and b answers a, b, b. A test must not assign an empty queue.
            if (reads.size() > 1) {
                reads.pop_front();
            }
            return test::ready(answer);
        };
        // The amount is logged as 64 bits, so 4294967296 appears in full; cut to 32 bits it would
        // read 0.
        ops.writeMfcBlockValue = [this](int block, QString authKey, rfid::MfcKeyType keyType,
                                        qint64 initialValue, int address) {
            calls << QStringLiteral("write %1 %2 %3 %4 %5")
                         .arg(block)
                         .arg(authKey, key(keyType))
                         .arg(initialValue)
                         .arg(address);
            return test::ready();
        };
        // Takes no amount, which is why the reset button works with an empty change field.
        ops.restoreMfcBlockValue = [this](int block, QString authKey, rfid::MfcKeyType keyType) {
            calls << QStringLiteral("restore %1 %2 %3").arg(block).arg(authKey, key(keyType));
            return test::ready(changeSucceeds);
        };
        ops.incrementMfcBlockValue = [this](int block, QString authKey, rfid::MfcKeyType keyType,
                                            qint64 value) {
            calls << QStringLiteral("increment %1 %2 %3 %4")
                         .arg(block)
                         .arg(authKey, key(keyType))
                         .arg(value);
            return test::ready(changeSucceeds);
        };
        ops.decrementMfcBlockValue = [this](int block, QString authKey, rfid::MfcKeyType keyType,
                                            qint64 value) {
            calls << QStringLiteral("decrement %1 %2 %3 %4")
                         .arg(block)
                         .arg(authKey, key(keyType))
                         .arg(value);
            return test::ready(changeSucceeds);
        };
        ops.transferMfcBlockValue = [this](int block, QString authKey, rfid::MfcKeyType keyType) {
            calls << QStringLiteral("transfer %1 %2 %3").arg(block).arg(authKey, key(keyType));
            return test::ready();
        };
        return ops;
    }
};

// What the operator can use, as a text per control, so that a failing case shows the whole
// picture at once.
QString controlStates(const ui::MfcValueOperations& screen) {
    // The names are joined in the order of this list, and the expected texts must use the same
    // order. The block, key and key type inputs are left out, so their state is not covered by
    // these comparisons.
    QStringList enabled;
    for (const char* name :
         {"authenticateButton", "initialValueField", "addressField", "writeValueBlockButton",
          "changeByField", "resetButton", "incrementButton", "decrementButton"}) {
        if (screen.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) {
            enabled << QString::fromLatin1(name);
        }
    }
    return enabled.join(QLatin1Char(' '));
}

QString currentValueText(const ui::MfcValueOperations& screen) {
    return test::control<QLabel>(screen, "currentValueLabel")->text();
}

// This text and the next two match the three outcomes of a read: failed, not a value block, and a
// value block. Formatting controls and value controls are never expected together.
const QString kOnlyAuthenticate = QStringLiteral("authenticateButton");
const QString kFormatting =
    QStringLiteral("authenticateButton initialValueField addressField writeValueBlockButton");
const QString kValueControls =
    QStringLiteral("authenticateButton changeByField resetButton incrementButton decrementButton");

class MfcValueOperationsTest : public ::testing::Test {
protected:
    // Replaces the screen but not the tag: the log, the queued reads and the success flag carry
    // over, so loops reset what they depend on.
    void open() {
        m_screen = std::make_unique<ui::MfcValueOperations>(m_tag.operations());
        m_screen->show();
    }

    void authenticate(std::optional<rfid::MfcValueBlock> answer, const QString& block = "4") {
        // Replaces the whole queue with one answer, which then repeats. A test that needs another
        // result for a later read assigns reads again after this call.
        m_tag.reads = {answer};
        type(field(*m_screen, "blockField"), block);
        type(field(*m_screen, "authKeyField"), kKey);
        click(test::control(*m_screen, "authenticateButton"));
    }

    // Must outlive the screen, whose operations point into it; members are destroyed in reverse
    // order of declaration.
    FakeValueTag m_tag;
    std::unique_ptr<ui::MfcValueOperations> m_screen;
};

// Both fields are checked on the same click, so two empty fields give two messages and not just
// the first.
TEST_F(MfcValueOperationsTest, AuthenticateChecksBlockAndKeyBeforeReading) {
    struct Case {
        QString block;
        QString key;
        QString blockError;
        QString keyError;
    };
    const QList<Case> cases{
        {"", "", "Please enter a block", "Please enter an auth key"},
        {"4", "", "", "Please enter an auth key"},
        {"4", "A0A1A2A3A4", "", "The auth key must be 12 characters long"},
        {"", kKey, "Please enter a block", ""},
        // Only hexadecimal digits reach the key field, so this is still two characters short.
        {"4", "A0A1-A2A3A4zz", "", "The auth key must be 12 characters long"},
    };
    // The cases share a screen, so an expected empty error also proves that a message from the
    // case before was removed, as for the block in the second case.
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(("block '" + c.block + "' key '" + c.key + "'").toStdString());
        type(field(*m_screen, "blockField"), c.block);
        type(field(*m_screen, "authKeyField"), c.key);
        click(test::control(*m_screen, "authenticateButton"));
        EXPECT_EQ(field(*m_screen, "blockField")->errorText(), c.blockError);
        EXPECT_EQ(field(*m_screen, "authKeyField")->errorText(), c.keyError);
        EXPECT_TRUE(m_tag.calls.isEmpty()) << m_tag.calls.join(", ").toStdString();
        EXPECT_EQ(controlStates(*m_screen), kOnlyAuthenticate);
    }
}

// Controls and label follow separate rules. In the last case the address 4 makes it a value block
// and the value controls work, but a value of -1 is shown as an empty label.
TEST_F(MfcValueOperationsTest, TheReadDecidesWhichControlsWorkAndWhatIsShown) {
    struct Case {
        const char* what;
        std::optional<rfid::MfcValueBlock> read;
        QString controls;
        QString shown;
    };
    const QList<Case> cases{
        {"wrong key", std::nullopt, kOnlyAuthenticate, ""},
        {"not a value block", kNotAValueBlock, kFormatting, ""},
        {"value block", rfid::MfcValueBlock{1200, 4}, kValueControls, "1200"},
        {"negative value", rfid::MfcValueBlock{-25, 4}, kValueControls, "-25"},
        {"value -1 at a real address", rfid::MfcValueBlock{-1, 4}, kValueControls, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_tag.calls.clear();
        open();
        // Key type B and block 9 differ from what the other tests use, so the logged call shows
        // that both choices were passed on.
        test::control<QComboBox>(*m_screen, "keyTypeBox")->setCurrentIndex(1);
        authenticate(c.read, "9");
        EXPECT_EQ(m_tag.calls, QStringList{"read 9 A0A1A2A3A4A5 B"});
        EXPECT_EQ(controlStates(*m_screen), c.controls);
        EXPECT_EQ(currentValueText(*m_screen), c.shown);
    }
}

TEST_F(MfcValueOperationsTest, AFailedReadAfterAValueBlockTakesTheValueControlsAwayAgain) {
    open();
    authenticate(rfid::MfcValueBlock{7, 4});
    ASSERT_EQ(controlStates(*m_screen), kValueControls);
    // Same screen as before, so the controls and the old value 7 have to be taken away, not merely
    // never shown.
    authenticate(std::nullopt);
    EXPECT_EQ(controlStates(*m_screen), kOnlyAuthenticate);
    EXPECT_EQ(currentValueText(*m_screen), "");
}

TEST_F(MfcValueOperationsTest, WriteValueBlockChecksItsFieldsAndSendsNothingWhenOneIsWrong) {
    struct Case {
        QString initial;
        QString address;
        QString initialError;
        QString addressError;
    };
    // 4294967297 is one above the largest accepted amount and 256 one above the largest address.
    // The 23-digit numbers do not even fit into 64 bits and must give the same messages as numbers
    // just out of range.
    const QList<Case> cases{
        {"", "4", "Please enter an initial value", ""},
        {"100", "", "", "Please enter an address"},
        {"100", "256", "", "The address must a value between 0 and 255"},
        {"4294967297", "4", "Unsupported value", ""},
        {"99999999999999999999999", "99999999999999999999999", "Unsupported value",
         "The address must a value between 0 and 255"},
    };
    open();
    // The fields under test are enabled only after a read that found no value block. As no case
    // sends anything, they stay enabled throughout the loop.
    authenticate(kNotAValueBlock);
    for (const Case& c : cases) {
        SCOPED_TRACE(("initial '" + c.initial + "' address '" + c.address + "'").toStdString());
        m_tag.calls.clear();
        type(field(*m_screen, "initialValueField"), c.initial);
        type(field(*m_screen, "addressField"), c.address);
        click(test::control(*m_screen, "writeValueBlockButton"));
        EXPECT_EQ(field(*m_screen, "initialValueField")->errorText(), c.initialError);
        EXPECT_EQ(field(*m_screen, "addressField")->errorText(), c.addressError);
        EXPECT_TRUE(m_tag.calls.isEmpty()) << m_tag.calls.join(", ").toStdString();
    }
}

TEST_F(MfcValueOperationsTest, WriteValueBlockWritesThenShowsWhatTheTagNowHolds) {
    struct Case {
        QString initial;
        QString address;
        QString written;
    };
    // The largest accepted amount is 2 to the power 32 itself.
    const QList<Case> cases{
        {"100", "4", "write 4 A0A1A2A3A4A5 A 100 4"},
        {"4294967296", "255", "write 4 A0A1A2A3A4A5 A 4294967296 255"},
        {"0", "0", "write 4 A0A1A2A3A4A5 A 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        open();
        authenticate(kNotAValueBlock);
        m_tag.calls.clear();
        // The read after the write answers 100 whatever was written, so the label shows 100 even
        // in the case that writes 0: it follows the tag and not the typed text.
        m_tag.reads = {rfid::MfcValueBlock{100, 4}};
        type(field(*m_screen, "initialValueField"), c.initial);
        type(field(*m_screen, "addressField"), c.address);
        // Letters cannot be typed into the number fields.
        QTest::keyClicks(field(*m_screen, "addressField")->lineEdit(), "x-");
        click(test::control(*m_screen, "writeValueBlockButton"));
        // The order matters: a read logged before the write would show the block as it was.
        EXPECT_EQ(m_tag.calls, (QStringList{c.written, "read 4 A0A1A2A3A4A5 A"}));
        EXPECT_EQ(currentValueText(*m_screen), "100");
        EXPECT_EQ(controlStates(*m_screen), kValueControls);
    }
}

// The change is sent first, the transfer stores its result in the block, and the read fetches what
// the block then holds. The log must show these three in that order, for the same block and key.
TEST_F(MfcValueOperationsTest, ChangesReachTheBlockThroughTransferAndTheDisplayFollowsTheTag) {
    struct Case {
        const char* button;
        bool succeeds;
        QStringList calls;
        QString shown;
    };
    const QString read = QStringLiteral("read 5 A0A1A2A3A4A5 A");
    const QString transfer = QStringLiteral("transfer 5 A0A1A2A3A4A5 A");
    const QList<Case> cases{
        {"incrementButton", true, {"increment 5 A0A1A2A3A4A5 A 30", transfer, read}, "130"},
        {"decrementButton", true, {"decrement 5 A0A1A2A3A4A5 A 30", transfer, read}, "130"},
        {"resetButton", true, {"restore 5 A0A1A2A3A4A5 A", transfer, read}, "130"},
        // A failed change is neither transferred nor read back; the old value stays.
        {"incrementButton", false, {"increment 5 A0A1A2A3A4A5 A 30"}, "100"},
        {"decrementButton", false, {"decrement 5 A0A1A2A3A4A5 A 30"}, "100"},
        {"resetButton", false, {"restore 5 A0A1A2A3A4A5 A"}, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (QString::fromLatin1(c.button) + (c.succeeds ? " ok" : " failing")).toStdString());
        open();
        authenticate(rfid::MfcValueBlock{100, 4}, "5");
        m_tag.calls.clear();
        // Set in each case because the flag belongs to the fixture and would keep the value of the
        // case before.
        m_tag.changeSucceeds = c.succeeds;
        // All successful cases read 130, the decrement too, where 100 less 30 would be 70; a label
        // computed by the screen would fail there.
        m_tag.reads = {rfid::MfcValueBlock{130, 4}};
        type(field(*m_screen, "changeByField"), "30");
        click(test::control(*m_screen, c.button));
        EXPECT_EQ(m_tag.calls, c.calls);
        EXPECT_EQ(currentValueText(*m_screen), c.shown);
        EXPECT_EQ(controlStates(*m_screen), kValueControls);
    }
}

TEST_F(MfcValueOperationsTest, ARereadThatFindsNoValueBlockSwitchesToFormatting) {
    open();
    authenticate(rfid::MfcValueBlock{100, 4});
    // The change itself succeeds, so the screen goes on to transfer and read, and this is the
    // answer it then gets.
    m_tag.reads = {kNotAValueBlock};
    type(field(*m_screen, "changeByField"), "1");
    click(test::control(*m_screen, "incrementButton"));
    EXPECT_EQ(controlStates(*m_screen), kFormatting);
    EXPECT_EQ(currentValueText(*m_screen), "");
}

// An amount of 4294967296 is still accepted and one more is refused, the same limit as for the
// initial value.
TEST_F(MfcValueOperationsTest, ChangeAmountsAreCheckedButResetNeedsNone) {
    struct Case {
        const char* button;
        QString amount;
        QString error;
        QString sent;  // empty: nothing is sent
    };
    const QList<Case> cases{
        {"incrementButton", "", "Please enter a value", ""},
        {"decrementButton", "", "Please enter a value", ""},
        {"incrementButton", "4294967297", "Unsupported value", ""},
        {"incrementButton", "4294967296", "", "increment 4 A0A1A2A3A4A5 A 4294967296"},
        {"decrementButton", "4294967296", "", "decrement 4 A0A1A2A3A4A5 A 4294967296"},
        {"resetButton", "", "", "restore 4 A0A1A2A3A4A5 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.button) + " '" + c.amount + "'").toStdString());
        open();
        authenticate(rfid::MfcValueBlock{1, 4});
        m_tag.calls.clear();
        // A failing change ends the sequence after its first call, so the log holds that call
        // alone and needs no transfer or read in the expected text.
        m_tag.changeSucceeds = false;
        type(field(*m_screen, "changeByField"), c.amount);
        click(test::control(*m_screen, c.button));
        EXPECT_EQ(field(*m_screen, "changeByField")->errorText(), c.error);
        // An empty text means no call at all; putting it into a list would give a list with one
        // empty entry, which never equals an empty log.
        EXPECT_EQ(m_tag.calls, c.sent.isEmpty() ? QStringList{} : QStringList{c.sent});
    }
}

TEST_F(MfcValueOperationsTest, ButtonsWithoutTheirOperationsStayDisabled) {
    ui::MfcValueOperations::Operations ops = m_tag.operations();
    // Two operations are removed at once, but they show in different states: the missing write
    // after a read without a value block, the missing transfer after one with a value.
    ops.transferMfcBlockValue = nullptr;
    ops.writeMfcBlockValue = nullptr;
    ui::MfcValueOperations screen(ops);
    type(field(screen, "blockField"), "4");
    type(field(screen, "authKeyField"), kKey);
    m_tag.reads = {kNotAValueBlock};
    click(test::control(screen, "authenticateButton"));
    EXPECT_FALSE(test::control(screen, "writeValueBlockButton")->isEnabled());
    // Block and key are still in their fields, so a second click is enough to read again with the
    // new answer.
    m_tag.reads = {rfid::MfcValueBlock{3, 4}};
    click(test::control(screen, "authenticateButton"));
    // Without a transfer a change would never reach the block.
    EXPECT_EQ(controlStates(screen), "authenticateButton changeByField");

    // Without a read nothing can be learned about the block, so even the authenticate button stays
    // disabled.
    ui::MfcValueOperations withoutRead(ui::MfcValueOperations::Operations{});
    EXPECT_EQ(controlStates(withoutRead), "");
}

TEST_F(MfcValueOperationsTest, AWriteThatEndsAfterTheScreenClosedIsNotFollowedByARead) {
    // Declared before the screen and referenced by its write operation, so it is still there when
    // the pending write resumes.
    test::Gate gate;
    ui::MfcValueOperations::Operations ops = m_tag.operations();
    // The gate is closed, so the write is logged at once but does not finish until the test opens
    // it.
    ops.writeMfcBlockValue = [&](int, QString, rfid::MfcKeyType, qint64, int) {
        m_tag.calls << QStringLiteral("write");
        return gate.passage();
    };
    auto screen = std::make_unique<ui::MfcValueOperations>(ops);
    m_tag.reads = {kNotAValueBlock};
    type(field(*screen, "blockField"), "4");
    type(field(*screen, "authKeyField"), kKey);
    click(test::control(*screen, "authenticateButton"));
    type(field(*screen, "initialValueField"), "1");
    type(field(*screen, "addressField"), "1");
    // Drops the read made by authenticating, so that any read found at the end must have come
    // after the write.
    m_tag.calls.clear();
    click(test::control(*screen, "writeValueBlockButton"));

    // The screen goes while its write is still waiting. Opening the gate before this line would
    // let the write finish with the screen alive, and a read would rightly follow.
    screen.reset();
    gate.open();
    // Gives work queued by the finished write a chance to run, so that a late read would be in the
    // log before the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_tag.calls, QStringList{"write"});
}

}  // namespace
}  // namespace tagbench
