// The HF read and write screens with recording operations: block and key validation, Mifare
// Classic authentication before the block, the NTAG counter, a block outside the tag, and the
// options flag of ISO 15693 tags.

#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "services/tag_operations/hf_block_range_error.h"
#include "ui/controls/labeled_switch.h"
#include "ui/tag_operations/hf_read_operation.h"
#include "ui/tag_operations/hf_write_operation.h"
#include "ui/tag_operations/mfc_auth_fields.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations_test_support.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench {
namespace {

using test::click;
using test::messageOf;
using test::type;

// Twelve characters, exactly the length the auth key field accepts.
const QString kKey = QStringLiteral("FFFFFFFFFFFF");

// The HF operations the screens may be given, recording every call as "name(arguments)".
class FakeHfOperations {
public:
    // The returned function points back to the fake, so the fake must outlive the screen. The call
    // is recorded before anything can hold or fail, so attempts that fail are listed too.
    std::function<QCoro::Task<QString>(int)> readHfTag() {
        return [this](int block) -> QCoro::Task<QString> {
            calls << QStringLiteral("readHfTag(%1)").arg(block);
            // Holds the read until the test opens the gate, which keeps the screen in its reading
            // state for as long as the test needs.
            if (holdRead) {
                auto held = gate.passage();
                co_await held;
            }
            if (outsideTag) {
                // Thrown inside the coroutine, so the error reaches the screen where it awaits the
                // task and not at the call itself.
                throw services::HfBlockRangeError(*outsideTag);
            }
            if (blockData) {
                co_return *blockData;
            }
            // The block number in the text shows which block was read. The text is not valid hex,
            // unlike the data the grid test sets.
            co_return QStringLiteral("DATA%1").arg(block);
        };
    }
    std::function<QCoro::Task<bool>(int, QString, rfid::MfcKeyType)> authMfcBlock() {
        return [this](int block, QString key, rfid::MfcKeyType keyType) -> QCoro::Task<bool> {
            // Records the key type as well, which lets a test see the choice in the box reach the
            // operation.
            calls << QStringLiteral("authMfcBlock(%1,%2,%3)")
                         .arg(block)
                         .arg(key, rfid::enumName(keyType));
            // A refused key is reported as false and not as an exception, so the screen has to
            // look at the result before it goes on.
            co_return authenticates;
        };
    }
    std::function<QCoro::Task<QString>(std::optional<QString>)> readNTagCounter() {
        return [this](std::optional<QString> password) -> QCoro::Task<QString> {
            // A missing password is recorded as none, which keeps it apart from an empty one.
            calls << QStringLiteral("readNTagCounter(%1)")
                         .arg(password.value_or(QStringLiteral("none")));
            co_return QStringLiteral("42");
        };
    }
    std::function<QCoro::Task<rfid::NtagCounterConfiguration>()> getNTagCounterConfig() {
        return [this]() -> QCoro::Task<rfid::NtagCounterConfiguration> {
            calls << QStringLiteral("getNTagCounterConfig()");
            co_return counterConfiguration;
        };
    }
    std::function<QCoro::Task<void>(int, QString, std::optional<bool>)> writeHfTagData() {
        return [this](int block, QString data, std::optional<bool> flag) -> QCoro::Task<void> {
            // The flag has three states in the record: true, false, and none when the screen
            // passes no flag at all.
            calls << QStringLiteral("writeHfTagData(%1,%2,%3)")
                         .arg(block)
                         .arg(data, flag
                                        ? (*flag ? QStringLiteral("true") : QStringLiteral("false"))
                                        : QStringLiteral("none"));
            co_return;
        };
    }

    QStringList calls;
    bool authenticates = true;
    bool holdRead = false;
    std::optional<reader::RangeError> outsideTag;
    // What every block holds instead of "DATA" and its number.
    std::optional<QString> blockData;
    // Has to be set before the screen is built, because the screen asks for it during
    // construction.
    rfid::NtagCounterConfiguration counterConfiguration;
    test::Gate gate;
};

TEST(HfReadOperation, ReadsTheBlockAndShowsReadingMeanwhile) {
    FakeHfOperations fake;
    fake.holdRead = true;
    // The operations come in the order read, counter, counter configuration, authentication. An
    // empty function leaves out the controls that belong to it, so this screen has neither auth
    // fields nor a counter button.
    ui::HfReadOperation screen({fake.readHfTag(), {}, {}, {}});
    EXPECT_EQ(screen.tab(), QStringLiteral("Read"));
    EXPECT_EQ(screen.authFields(), nullptr);
    EXPECT_EQ(screen.readCounterButton(), nullptr);
    EXPECT_EQ(screen.blockField()->text(), QStringLiteral("0"));
    EXPECT_EQ(screen.blockField()->lineEdit()->placeholderText(), QStringLiteral("Enter block"));

    // The field drops the letter and keeps 12, which is the block the recorded call names.
    type(screen.blockField(), QStringLiteral("1x2"));
    click(screen.readButton());
    // Without the held read the data could replace this text before the check.
    EXPECT_EQ(screen.result()->text(), QStringLiteral("Reading..."));
    fake.gate.open();
    EXPECT_TRUE(test::becomes([&] { return screen.result()->text(); }, QStringLiteral("DATA12")));
    EXPECT_EQ(fake.calls, QStringList{QStringLiteral("readHfTag(12)")});
}

TEST(HfReadOperation, ABlocksDataIsShownInTheGridAtTheBlocksByteAddress) {
    FakeHfOperations fake;
    fake.blockData = QStringLiteral("DEADBEEF");
    ui::HfReadOperation screen({fake.readHfTag(), fake.readNTagCounter(), {}, {}});
    // The screen is never shown, so isVisible would be false throughout. isVisibleTo asks instead
    // whether the widget would show if this area did.
    QWidget* area = screen.result()->parentWidget();
    EXPECT_FALSE(screen.memoryGrid()->isVisibleTo(area));

    type(screen.blockField(), QStringLiteral("5"));
    click(screen.readButton());
    ASSERT_TRUE(test::eventually([&] { return screen.memoryGrid()->isVisibleTo(area); }));
    // The text stays for whoever reads it; the grid takes its place on the screen.
    EXPECT_EQ(screen.result()->text(), QStringLiteral("DEADBEEF"));
    EXPECT_FALSE(screen.result()->isVisibleTo(area));
    const rfid::MemoryGrid& grid = screen.memoryGrid()->grid();
    // The four bytes read make a block four bytes long, so block 5 starts at byte 5 x 4 = 20, or
    // 14 in hex. The grid row begins at 0010, which puts DE in column 4 and EF in column 7.
    EXPECT_EQ(grid.startAddress(), 20);
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.addressText(0), QStringLiteral("0010"));
    EXPECT_EQ(grid.hexText(0, 4), QStringLiteral("DE"));
    EXPECT_EQ(grid.hexText(0, 7), QStringLiteral("EF"));

    // The counter is a number: it is shown as text, and the grid goes.
    click(screen.readCounterButton());
    ASSERT_TRUE(test::becomes([&] { return screen.result()->text(); }, QStringLiteral("42")));
    EXPECT_TRUE(screen.result()->isVisibleTo(area));
    EXPECT_FALSE(screen.memoryGrid()->isVisibleTo(area));
}

TEST(HfReadOperation, InvalidBlockReadsNothing) {
    FakeHfOperations fake;
    ui::HfReadOperation screen({fake.readHfTag(), {}, {}, {}});
    // The second text is all digits but exceeds the largest 32-bit int, 2147483647, so it gets the
    // number message and not the one for an empty field.
    for (const auto& [typed, message] : {std::pair{"", "Please enter a block"},
                                         std::pair{"99999999999", "Block must be a number"}}) {
        SCOPED_TRACE(typed);
        type(screen.blockField(), QString::fromLatin1(typed));
        click(screen.readButton());
        EXPECT_EQ(messageOf(screen.blockField()), QString::fromLatin1(message));
    }
    EXPECT_EQ(fake.calls, QStringList());
}

TEST(HfReadOperation, BlockOutsideTheTagMarksTheBlockFieldAndShowsError) {
    FakeHfOperations fake;
    // The block asked for, then the lowest and the highest block of the tag. The last two appear
    // in the message under the field.
    fake.outsideTag = reader::RangeError{80, 0, 27};
    ui::HfReadOperation screen({fake.readHfTag(), {}, {}, {}});
    type(screen.blockField(), QStringLiteral("80"));
    click(screen.readButton());
    EXPECT_TRUE(test::becomes([&] { return screen.result()->text(); }, QStringLiteral("Error")));
    EXPECT_EQ(messageOf(screen.blockField()), QStringLiteral("Block must be between 0 and 27"));

    // The mark belongs to that read only.
    fake.outsideTag.reset();
    type(screen.blockField(), QStringLiteral("5"));
    click(screen.readButton());
    EXPECT_TRUE(test::becomes([&] { return screen.result()->text(); }, QStringLiteral("DATA5")));
    EXPECT_EQ(messageOf(screen.blockField()), QString());
}

TEST(HfReadOperation, MifareClassicAuthenticatesTheBlockBeforeReadingIt) {
    FakeHfOperations fake;
    ui::HfReadOperation screen({fake.readHfTag(), {}, {}, fake.authMfcBlock()});
    ASSERT_NE(screen.authFields(), nullptr);
    ui::MfcAuthFields& auth = *screen.authFields();
    EXPECT_EQ(auth.keyTypeBox()->currentText(), QStringLiteral("A"));
    EXPECT_EQ(auth.keyField()->lineEdit()->placeholderText(), QStringLiteral("Enter auth key"));

    type(screen.blockField(), QStringLiteral("5"));
    // An empty key and one of ten characters get different messages, and neither attempt gets as
    // far as authentication.
    for (const auto& [typed, message] :
         {std::pair{"", "Please enter an auth key"},
          std::pair{"FFFFFFFFFF", "The auth key must be 12 characters long"}}) {
        type(auth.keyField(), QString::fromLatin1(typed));
        click(screen.readButton());
        EXPECT_EQ(messageOf(auth.keyField()), QString::fromLatin1(message));
    }
    EXPECT_EQ(fake.calls, QStringList());
    // Twelve is the limit: a longer key is cut.
    type(auth.keyField(), kKey + QStringLiteral("AB"));
    EXPECT_EQ(auth.keyField()->text(), kKey);

    // The fake answers without suspending, so the first click is over before the value changes
    // back. That attempt ends at the authentication.
    fake.authenticates = false;
    click(screen.readButton());
    fake.authenticates = true;
    auth.keyTypeBox()->setCurrentIndex(1);
    click(screen.readButton());
    EXPECT_TRUE(test::becomes([&] { return screen.result()->text(); }, QStringLiteral("DATA5")));
    // One read for two attempts: the refused key A led to none, and the read for key B comes after
    // its authentication.
    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("authMfcBlock(5,FFFFFFFFFFFF,A)"),
                                       QStringLiteral("authMfcBlock(5,FFFFFFFFFFFF,B)"),
                                       QStringLiteral("readHfTag(5)")}));
}

TEST(HfReadOperation, UnprotectedNtagCounterIsReadWithoutPassword) {
    FakeHfOperations fake;
    // The second value is the one that differs from the protected case below and decides whether a
    // password is asked for.
    fake.counterConfiguration = {true, false};
    ui::HfReadOperation screen(
        {fake.readHfTag(), fake.readNTagCounter(), fake.getNTagCounterConfig(), {}});
    ASSERT_NE(screen.readCounterButton(), nullptr);
    // Recorded before any click, so the configuration is fetched while the screen is being built.
    EXPECT_EQ(fake.calls, QStringList{QStringLiteral("getNTagCounterConfig()")});
    EXPECT_FALSE(screen.counterPasswordField()->isVisibleTo(&screen));
    click(screen.readCounterButton());
    EXPECT_TRUE(test::becomes([&] { return screen.result()->text(); }, QStringLiteral("42")));
    // Without protection the operation gets no password at all, not an empty text.
    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("getNTagCounterConfig()"),
                                       QStringLiteral("readNTagCounter(none)")}));
}

TEST(HfReadOperation, ProtectedNtagCounterNeedsItsPassword) {
    FakeHfOperations fake;
    fake.counterConfiguration = {true, true};
    ui::HfReadOperation screen(
        {fake.readHfTag(), fake.readNTagCounter(), fake.getNTagCounterConfig(), {}});
    ASSERT_TRUE(screen.counterPasswordField()->isVisibleTo(&screen));
    EXPECT_EQ(screen.counterPasswordField()->lineEdit()->placeholderText(),
              QStringLiteral("Enter password"));
    // Five characters instead of eight: the field is marked, and the call list at the end shows
    // that this click read nothing.
    type(screen.counterPasswordField(), QStringLiteral("12345"));
    click(screen.readCounterButton());
    EXPECT_EQ(messageOf(screen.counterPasswordField()),
              QStringLiteral("Password must be exactly 8 characters long"));
    type(screen.counterPasswordField(), QStringLiteral("1234abcd"));
    click(screen.readCounterButton());
    EXPECT_TRUE(test::becomes([&] { return screen.result()->text(); }, QStringLiteral("42")));
    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("getNTagCounterConfig()"),
                                       QStringLiteral("readNTagCounter(1234abcd)")}));
}

TEST(HfWriteOperation, ValidatesBlockAndDataBeforeWriting) {
    FakeHfOperations fake;
    // The 8 is the number of data characters to enter, and false stands for a tag that is not ISO
    // 15693, so there is no options flag switch.
    ui::HfWriteOperation screen({fake.writeHfTagData(), {}}, 8, false);
    EXPECT_EQ(screen.tab(), QStringLiteral("Write"));
    EXPECT_EQ(screen.optionsFlagSwitch(), nullptr);
    EXPECT_EQ(screen.authFields(), nullptr);
    struct Case {
        const char* block;
        const char* data;
        const char* blockMessage;
        const char* dataMessage;
    };
    // Both fields are checked on every click, so the last case marks both at once. An empty block
    // gets the number message here, whereas the read screen asks for a block.
    const Case cases[] = {
        {"3", "ABCDEF", "", "Data must be exactly 8 characters long"},
        {"3", "", "", "Please enter data"},
        {"", "ABCDEF01", "Block must be a number", ""},
        {"", "", "Block must be a number", "Please enter data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " / " + c.data);
        type(screen.blockField(), QString::fromLatin1(c.block));
        type(screen.dataField(), QString::fromLatin1(c.data));
        click(screen.writeButton());
        EXPECT_EQ(messageOf(screen.blockField()), QString::fromLatin1(c.blockMessage));
        EXPECT_EQ(messageOf(screen.dataField()), QString::fromLatin1(c.dataMessage));
    }
    EXPECT_EQ(fake.calls, QStringList());

    type(screen.blockField(), QStringLiteral("3"));
    // Ten characters are typed and the last two are cut, so the data has a valid length when the
    // button is clicked.
    type(screen.dataField(), QStringLiteral("0a0b0c0d0e"));
    EXPECT_EQ(screen.dataField()->text(), QStringLiteral("0a0b0c0d"));
    click(screen.writeButton());
    // The flag is none because this screen has no switch to take it from.
    EXPECT_EQ(fake.calls, QStringList{QStringLiteral("writeHfTagData(3,0a0b0c0d,none)")});
}

TEST(HfWriteOperation, DataLengthComesFromTheDialog) {
    FakeHfOperations fake;
    ui::HfWriteOperation screen({fake.writeHfTagData(), {}}, 4, false);
    // Two characters would be too short for the other screens as well. The 4 in the message proves
    // that the length passed in is used and not a fixed 8.
    type(screen.dataField(), QStringLiteral("AB"));
    click(screen.writeButton());
    EXPECT_EQ(messageOf(screen.dataField()),
              QStringLiteral("Data must be exactly 4 characters long"));
}

TEST(HfWriteOperation, Iso15693TagSendsTheOptionsFlag) {
    FakeHfOperations fake;
    ui::HfWriteOperation screen({fake.writeHfTagData(), {}}, 8, true);
    ASSERT_NE(screen.optionsFlagSwitch(), nullptr);
    // The block field is left alone, so both writes go to its initial block 0.
    type(screen.dataField(), QStringLiteral("11223344"));
    // The first write is made with the switch still off. Such a tag then gets an explicit false,
    // where other tags get none.
    click(screen.writeButton());
    QTest::mouseClick(screen.optionsFlagSwitch()->switchButton(), Qt::LeftButton);
    click(screen.writeButton());
    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("writeHfTagData(0,11223344,false)"),
                                       QStringLiteral("writeHfTagData(0,11223344,true)")}));
}

TEST(HfWriteOperation, MifareClassicWritesOnlyAfterTheBlockIsAuthenticated) {
    FakeHfOperations fake;
    ui::HfWriteOperation screen({fake.writeHfTagData(), fake.authMfcBlock()}, 8, false);
    ASSERT_NE(screen.authFields(), nullptr);
    type(screen.blockField(), QStringLiteral("6"));
    type(screen.dataField(), QStringLiteral("11223344"));
    click(screen.writeButton());
    // A missing key stops the write before authentication, so this click leaves no entry in the
    // list below.
    EXPECT_EQ(messageOf(screen.authFields()->keyField()),
              QStringLiteral("Please enter an auth key"));
    type(screen.authFields()->keyField(), kKey);
    // Lets the next click fail at the authentication. The value is set back only after the click,
    // which has finished by then because the fake does not suspend.
    fake.authenticates = false;
    click(screen.writeButton());
    fake.authenticates = true;
    click(screen.writeButton());
    // Two authentications but one write: the refused attempt wrote nothing, and the later one
    // authenticated again instead of relying on an earlier result.
    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("authMfcBlock(6,FFFFFFFFFFFF,A)"),
                                       QStringLiteral("authMfcBlock(6,FFFFFFFFFFFF,A)"),
                                       QStringLiteral("writeHfTagData(6,11223344,none)")}));
}

}  // namespace
}  // namespace tagbench
