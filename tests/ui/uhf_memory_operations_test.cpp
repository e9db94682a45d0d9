// The UHF read and write screens with recording operations: what they validate, what they call
// with which arguments, and what the read screen shows.

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <tuple>

#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/uhf_read_operation.h"
#include "ui/tag_operations/uhf_write_operation.h"
#include "ui/tag_operations_test_support.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench {
namespace {

using test::messageOf;
using test::type;

// Drives both screens through real clicks and typed keys, with operations that only record their
// arguments and return what the test prepared. A click validates the form; if it passes, the
// screen calls the operation, and for a read it turns the returned strings into text, a grid or a
// chip description. The read operation can be held at a gate to look at the screen in between. Two
// tests give the screens no banks, where reading and writing behave differently, and one deletes
// the screen while its read is waiting.
const QList<rfid::Membank> kReadBanks{rfid::Membank::epc, rfid::Membank::tid, rfid::Membank::user};
// The tests choose banks by their index in these lists, so the order matters: User is index 2 for
// reading but index 1 for writing.
const QList<rfid::Membank> kWriteBanks{rfid::Membank::epc, rfid::Membank::user};

// The arguments of one read, after the screen has turned the typed text into numbers.
struct ReadCall {
    rfid::Membank membank;
    int startByte;
    int length;
    bool operator==(const ReadCall&) const = default;
};

class UhfReadOperationTest : public ::testing::Test {
protected:
    UhfReadOperationTest() : screen(fakeOperations(), kReadBanks) {}

    // The call is recorded before the first wait, so a test can check it right after the click
    // even when the read is held. The answer is read only after the gate, so it is the one set at
    // that moment.
    ui::UhfReadOperation::Operations fakeOperations() {
        return {
            [this](rfid::Membank membank, int startByte, int length) -> QCoro::Task<QStringList> {
                calls.append({membank, startByte, length});
                if (hold) {
                    // The task is kept in a local variable, so it lives in this coroutine's frame
                    // until the wait is over.
                    auto held = gate.passage();
                    co_await held;
                }
                co_return answer;
            }};
    }

    void read() { QTest::mouseClick(screen.readButton(), Qt::LeftButton); }

    QList<ReadCall> calls;
    QStringList answer{QStringLiteral("0A1B")};
    bool hold = false;
    test::Gate gate;
    // Built last, after the members that its operation uses, and destroyed first.
    ui::UhfReadOperation screen;
};

TEST_F(UhfReadOperationTest, StartsWithTheFirstBankFromByteZeroForTwelveBytes) {
    EXPECT_EQ(screen.tab(), QStringLiteral("Read"));
    ASSERT_NE(screen.membankBox(), nullptr);
    EXPECT_EQ(screen.membankBox()->count(), 3);
    EXPECT_EQ(screen.membankBox()->itemText(2), QStringLiteral("User"));
    EXPECT_EQ(screen.startByteField()->text(), QStringLiteral("0"));
    EXPECT_EQ(screen.lengthField()->text(), QStringLiteral("12"));
    EXPECT_EQ(screen.startByteField()->lineEdit()->placeholderText(),
              QStringLiteral("Enter start byte"));
    EXPECT_EQ(screen.lengthField()->lineEdit()->placeholderText(), QStringLiteral("Enter length"));

    // Pressing the button on the untouched form shows that the starting values are themselves
    // valid.
    read();
    EXPECT_EQ(calls, (QList<ReadCall>{{rfid::Membank::epc, 0, 12}}));
    EXPECT_EQ(screen.result()->text(), QStringLiteral("0A1B"));
}

TEST_F(UhfReadOperationTest, ValidatesTheFormOnlyWhenReading) {
    struct Case {
        const char* startByte;
        const char* length;
        const char* startMessage;
        const char* lengthMessage;
        // The call that a valid form leads to; without a value the press must be refused and
        // nothing read.
        std::optional<ReadCall> call;
    };
    // Length may be 0 to 16, both ends included, and is checked by itself: start 6 with length 16
    // passes. An empty length is refused while an empty start byte counts as 0. The eleven nines
    // exceed 2147483647, the largest 32-bit int.
    const Case cases[] = {
        {"0", "17", "", "Length must be between 0 and 16", std::nullopt},
        {"0", "", "", "Length must be a number", std::nullopt},
        {"0", "0", "", "", ReadCall{rfid::Membank::epc, 0, 0}},
        {"6", "16", "", "", ReadCall{rfid::Membank::epc, 6, 16}},
        // An empty start byte reads from the start of the bank.
        {"", "4", "", "", ReadCall{rfid::Membank::epc, 0, 4}},
        // More digits than a number holds must not quietly read from byte 0.
        {"99999999999", "4", "Start byte must be a number", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startByte) + " / " + c.length);
        // Calls from an earlier row would otherwise count against this one, as the list is
        // compared whole.
        calls.clear();
        type(screen.startByteField(), QString::fromLatin1(c.startByte));
        type(screen.lengthField(), QString::fromLatin1(c.length));
        read();
        EXPECT_EQ(messageOf(screen.startByteField()), QString::fromLatin1(c.startMessage));
        EXPECT_EQ(messageOf(screen.lengthField()), QString::fromLatin1(c.lengthMessage));
        // Also catches a press that reads twice, not only one that reads wrongly.
        EXPECT_EQ(calls, c.call ? QList<ReadCall>{*c.call} : QList<ReadCall>{});
    }
}

TEST_F(UhfReadOperationTest, NumberFieldsTakeDigitsOnlyAndAreCheckedOnlyByTheButton) {
    // The filter drops single characters and keeps the rest, so 1a-2 with a trailing space becomes
    // 12.
    type(screen.startByteField(), QStringLiteral("1a-2 "));
    type(screen.lengthField(), QStringLiteral("x8"));
    EXPECT_EQ(screen.startByteField()->text(), QStringLiteral("12"));
    EXPECT_EQ(screen.lengthField()->text(), QStringLiteral("8"));

    // 17 is made of digits and so gets past the filter; the range is checked on the press, and
    // until then no message appears.
    type(screen.lengthField(), QStringLiteral("17"));
    EXPECT_EQ(messageOf(screen.lengthField()), QString());
    read();
    EXPECT_EQ(messageOf(screen.lengthField()), QStringLiteral("Length must be between 0 and 16"));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(UhfReadOperationTest, ShowsReadingUntilTheDataOfEveryTagArrivesOnItsOwnLine) {
    hold = true;
    answer = {QStringLiteral("0A1B"), QStringLiteral("3C4D")};
    screen.membankBox()->setCurrentIndex(2);
    type(screen.startByteField(), QStringLiteral("4"));
    type(screen.lengthField(), QStringLiteral("8"));
    read();
    EXPECT_EQ(calls, (QList<ReadCall>{{rfid::Membank::user, 4, 8}}));
    // The read is waiting at the gate here, so this is the state the operator sees between the
    // press and the data.
    EXPECT_EQ(screen.result()->text(), QStringLiteral("Reading..."));
    gate.open();
    EXPECT_TRUE(
        test::becomes([&] { return screen.result()->text(); }, QStringLiteral("0A1B\n3C4D")));
}

TEST_F(UhfReadOperationTest, AReadFromTheStartOfTheTidNamesTheChipBelowTheResult) {
    struct Case {
        int bank;  // index in kReadBanks
        const char* start;
        QStringList answer;
        QString shown;  // empty: hidden
    };
    // How the first answer gives this text: after E2 come the digits 801160. The top bit of 8
    // marks the extended TID, the low nine bits of 801 are the designer 001h, and 160 is the
    // model.
    const QString r6 = QString::fromUtf8(
        "Class GS1 EPCglobal (E2h) \u00b7 Mask designer Impinj (001h) \u00b7 Model Monza R6 "
        "(160h) \u00b7 Extended TID");
    // Only the first case meets all the conditions: the TID bank, start byte 0, one answer, and
    // data that begins like a TID. Each later case breaks one of them, and the line must then be
    // hidden again after having been shown.
    const QList<Case> cases{
        {1, "0", {"E2801160200074CF"}, r6},
        {1, "2", {"E2801160200074CF"}, ""},      // not the start of the memory
        {0, "0", {"E2801160200074CF"}, ""},      // the EPC bank
        {1, "0", {"E2801160", "E2003412"}, ""},  // two tags answered: whose chip?
        {1, "0", {"3000"}, ""},
        {1, "0", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.join(',').toStdString());
        answer = c.answer;
        screen.membankBox()->setCurrentIndex(c.bank);
        type(screen.startByteField(), QString::fromLatin1(c.start));
        read();
        ASSERT_TRUE(test::becomes([&] { return screen.result()->text(); }, c.answer.join('\n')));
        // The screen is not shown, so isVisible would be false in every case; isHidden reports the
        // label's own state.
        EXPECT_EQ(screen.tidInfo()->isHidden(), c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(screen.tidInfo()->text(), c.shown);
        }
    }
}

TEST_F(UhfReadOperationTest, OneTagsDataIsShownInTheGridFromTheStartByte) {
    // The text and the grid take turns in this parent. Visibility is asked relative to it, because
    // the window itself is not shown.
    QWidget* area = screen.result()->parentWidget();
    // 18 bytes. From address 3 they reach address 20, so with 16 bytes to a row the first row
    // holds 13 of them, from column 3 on, and the second the last 5, which puts 0F at row 1,
    // column 4.
    const QString data = QStringLiteral("3034000102030405060708090A0B0C0D0E0F");
    answer = {data};
    type(screen.startByteField(), QStringLiteral("3"));
    // The fake operation returns its 18 bytes whatever length is asked for; the grid is laid out
    // from the data that arrives.
    type(screen.lengthField(), QStringLiteral("0"));
    read();
    ASSERT_TRUE(test::eventually([&] { return screen.memoryGrid()->isVisibleTo(area); }));
    // The text is filled in even while the grid covers for it.
    EXPECT_EQ(screen.result()->text(), data);
    EXPECT_FALSE(screen.result()->isVisibleTo(area));
    const rfid::MemoryGrid& grid = screen.memoryGrid()->grid();
    EXPECT_EQ(grid.startAddress(), 3);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.hexText(0, 2), QString());
    EXPECT_EQ(grid.hexText(0, 3), QStringLiteral("30"));
    EXPECT_EQ(grid.addressText(1), QStringLiteral("0010"));
    EXPECT_EQ(grid.hexText(1, 4), QStringLiteral("0F"));

    // Several tags' data stays one line each, as text.
    answer = {QStringLiteral("0A1B"), QStringLiteral("3C4D")};
    read();
    ASSERT_TRUE(test::eventually([&] { return screen.result()->isVisibleTo(area); }));
    EXPECT_EQ(screen.result()->text(), QStringLiteral("0A1B\n3C4D"));
    EXPECT_FALSE(screen.memoryGrid()->isVisibleTo(area));
}

TEST_F(UhfReadOperationTest, FailedReadLeavesAnEmptyResult) {
    // An empty list is all that the screen learns of a failed read.
    answer = {};
    read();
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(screen.result()->text(), QString());
}

TEST(UhfReadOperationWithoutBanks, HasNoBankRowAndReadsNothing) {
    int calls = 0;
    ui::UhfReadOperation screen({[&](rfid::Membank, int, int) -> QCoro::Task<QStringList> {
                                    ++calls;
                                    co_return QStringList{};
                                }},
                                {});
    // Without banks there is no box at all, so code that uses membankBox has to expect nullptr.
    // The press then ends before the operation is called.
    EXPECT_EQ(screen.membankBox(), nullptr);
    QTest::mouseClick(screen.readButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(screen.result()->text(), QString());
}

TEST(UhfReadOperationLifetime, ScreenClosedDuringTheReadIsLeftAlone) {
    test::Gate gate;
    // Shared between the test and the operation, so that the flag outlives the closure that is
    // destroyed with the screen.
    const auto finished = std::make_shared<bool>(false);
    auto* screen = new ui::UhfReadOperation(
        {[&gate, finished](rfid::Membank, int, int) -> QCoro::Task<QStringList> {
            // The closure goes with the screen; keep what is needed after the
            // wait in the frame.
            const std::shared_ptr<bool> done = finished;
            auto held = gate.passage();
            co_await held;
            *done = true;
            co_return QStringList{QStringLiteral("00")};
        }},
        kReadBanks);
    QTest::mouseClick(screen->readButton(), Qt::LeftButton);
    // The read is waiting at the gate at this point. Opening the gate afterwards lets it run to
    // its end with the screen gone, and whatever continues after it must not touch the deleted
    // widgets.
    delete screen;
    gate.open();
    // Waits for the operation to get past the gate, so the test does not end before the part it is
    // about has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return *finished; }));
}

// One write as the service would get it. The bank has no value when the screen was given no banks,
// and the data is the hex text as typed, not converted to bytes.
struct WriteCall {
    std::optional<rfid::Membank> membank;
    int startByte;
    QString data;
    bool operator==(const WriteCall&) const = default;
};

class UhfWriteOperationTest : public ::testing::Test {
protected:
    UhfWriteOperationTest()
        : screen({[this](std::optional<rfid::Membank> membank, int startByte,
                         QString data) -> QCoro::Task<void> {
                     calls.append({membank, startByte, data});
                     co_return;
                 }},
                 kWriteBanks) {}

    void write() { QTest::mouseClick(screen.writeButton(), Qt::LeftButton); }

    QList<WriteCall> calls;
    ui::UhfWriteOperation screen;
};

// Both fields are checked on the same press, so the last case shows two messages at once. Unlike
// the read screen, this one refuses an empty start byte.
TEST_F(UhfWriteOperationTest, ValidatesStartByteAndDataTogether) {
    struct Case {
        const char* startByte;
        const char* data;
        const char* startMessage;
        const char* dataMessage;
    };
    // Writes go in whole 16-bit words: the start byte must be even, and the data a multiple of 4
    // hex digits. ABCDEF has 6 digits, one word and a half.
    const Case cases[] = {
        {"3", "1122", "Start byte must be even", ""},
        {"", "1122", "Start byte must be a number", ""},
        {"99999999999", "1122", "Start byte must be a number", ""},
        {"2", "", "", "Please enter data"},
        {"2", "ABCDEF", "", "Data length must be a multiple of 4"},
        {"1", "ABC", "Start byte must be even", "Data length must be a multiple of 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startByte) + " / " + c.data);
        type(screen.startByteField(), QString::fromLatin1(c.startByte));
        type(screen.dataField(), QString::fromLatin1(c.data));
        write();
        EXPECT_EQ(messageOf(screen.startByteField()), QString::fromLatin1(c.startMessage));
        EXPECT_EQ(messageOf(screen.dataField()), QString::fromLatin1(c.dataMessage));
    }
    EXPECT_EQ(calls, QList<WriteCall>{});
}

TEST_F(UhfWriteOperationTest, WritesTheTypedHexIntoTheChosenBank) {
    EXPECT_EQ(screen.tab(), QStringLiteral("Write"));
    EXPECT_EQ(screen.dataField()->lineEdit()->placeholderText(), QStringLiteral("Enter data"));
    type(screen.startByteField(), QStringLiteral("2"));
    // g and z are no hex digits and are dropped, and the lower case is kept. The remaining 6
    // digits would not pass as whole words, so the field is typed again with 8 before the write.
    type(screen.dataField(), QStringLiteral("11g2z2ab"));
    EXPECT_EQ(screen.dataField()->text(), QStringLiteral("1122ab"));
    type(screen.dataField(), QStringLiteral("1122aabb"));
    write();
    screen.membankBox()->setCurrentIndex(1);
    // The data is not typed again: the second call shows that the field keeps its text after a
    // write.
    type(screen.startByteField(), QStringLiteral("0"));
    write();
    EXPECT_EQ(calls, (QList<WriteCall>{{rfid::Membank::epc, 2, QStringLiteral("1122aabb")},
                                       {rfid::Membank::user, 0, QStringLiteral("1122aabb")}}));
    // A message from an earlier press goes with the next valid press.
    EXPECT_EQ(messageOf(screen.dataField()), QString());
}

TEST(UhfWriteOperationWithoutBanks, HandsTheServiceNoBank) {
    QList<std::optional<rfid::Membank>> banks;
    ui::UhfWriteOperation screen(
        {[&](std::optional<rfid::Membank> membank, int, QString) -> QCoro::Task<void> {
            banks.append(membank);
            co_return;
        }},
        {});
    EXPECT_EQ(screen.membankBox(), nullptr);
    // The start byte is left as the screen sets it, which has to be a valid value for this write
    // to go out.
    type(screen.dataField(), QStringLiteral("1122"));
    QTest::mouseClick(screen.writeButton(), Qt::LeftButton);
    // Where the read screen does nothing without a bank, this one still calls the service, once,
    // and leaves the bank without a value.
    EXPECT_EQ(banks, QList<std::optional<rfid::Membank>>{std::nullopt});
}

}  // namespace
}  // namespace tagbench
