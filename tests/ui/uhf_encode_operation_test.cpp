// The Encode screen: its live preview and the refusals it names, what Write and verify hands the
// service (and the question before a password or a lock), and the write through the registry's
// services against the simulator, onto a tag with room for a longer EPC and one without.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "integration/services_sim_fixture.h"
#include "reader/uhf_reader.h"
#include "rfid/epc_encoder.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_offer.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "support/eventually.h"
#include "ui/commission/epc_preview.h"
#include "ui/controls/tab_order.h"
#include "ui/tag_operations/tag_operation_screens.h"
#include "ui/tag_operations/uhf_encode_operation.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using test::Answer;
using test::click;
using test::messageOf;
using test::type;

// Checks the screen at two depths. The first fixture gives it a fake write that records its
// arguments and answers at once, so a check can directly follow the click; the form's text goes
// through the encoder and, with the lock and a password, a question before it reaches that record.
// The second fixture takes the screen from the registry over a connected simulator, where a write
// ends later and the tests wait for a label or a message before they look at the row and the tag.
// Those tests must connect and take an inventory before they ask for a screen.
const QString kUri = QStringLiteral("urn:epc:id:sgtin:0614141.812345.6789");

// One write as the operation received it. The defaulted equality compares member by member, so a
// test can hold a whole list of calls against the expected one, an empty list included.
struct WriteCall {
    QString epc;
    QString password;
    bool lock;
    bool operator==(const WriteCall&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WriteCall. A failed comparison then prints a call as 3014257BF7194E4000001A85/0A0B0C0D/1, the
// lock as 1 or 0.
void PrintTo(const WriteCall& call, std::ostream* out) {
    *out << call.epc.toStdString() << '/' << call.password.toStdString() << '/' << call.lock;
}

class UhfEncodeOperationTest : public ::testing::Test {
protected:
    // The empty second argument stands where the selected tag's EPC would go, so the input starts
    // empty and each test types its own.
    UhfEncodeOperationTest()
        : screen({[this](QString epc, QString password, bool lock) -> QCoro::Task<bool> {
                     // The call is recorded before the answer is given, so a write that answers
                     // false is counted too.
                     calls.append({epc, password, lock});
                     co_return answer;
                 }},
                 QString()) {}

    QString hex() const { return screen.preview()->hex(); }
    QString tagUri() const { return screen.preview()->tagUriField()->text(); }
    QString problem() const { return screen.preview()->problemLabel()->text(); }
    // findText gives -1 for a text the box does not offer, and index -1 clears the selection, so a
    // misspelt choice shows up in the checks that follow and not here.
    void choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

    QList<WriteCall> calls;
    // What the fake write returns: true for written and verified, false for a failure. Inside the
    // tests this member hides the helper of the same name, which is why that one is called as
    // test::answer.
    bool answer = true;
    // Declared last, so that it is destroyed first, while the list and the answer that its
    // operation uses through the captured pointer still exist.
    ui::UhfEncodeOperation screen;
};

TEST_F(UhfEncodeOperationTest, ThePreviewFollowsInputSchemeAndFilterAsTheOperatorTypes) {
    EXPECT_EQ(screen.tab(), QStringLiteral("Encode"));
    EXPECT_TRUE(screen.writeButton()->isDefault());
    EXPECT_FALSE(screen.writeButton()->isEnabled()) << "nothing to write yet";

    type(screen.inputField(), kUri);
    EXPECT_EQ(screen.preview()->hexLabel()->text(), QStringLiteral("3014 257B F719 4E40 0000 1A85"))
        << "in words, so that a long EPC wraps";
    EXPECT_EQ(tagUri(), QStringLiteral("urn:epc:tag:sgtin-96:0.0614141.812345.6789"));
    EXPECT_EQ(screen.preview()->uriField()->text(), kUri);
    EXPECT_TRUE(screen.writeButton()->isEnabled());

    // The filter takes the three bits after the header byte 30, and the partition the next three.
    // Filter 0 with partition 5 gives 000 101 00, hex 14; filter 3 gives 011 101 00, hex 74. The
    // other digits stay the same.
    choose(screen.filterBox(), QStringLiteral("3"));
    EXPECT_EQ(hex(), QStringLiteral("3074257BF7194E4000001A85"));
    EXPECT_EQ(tagUri(), QStringLiteral("urn:epc:tag:sgtin-96:3.0614141.812345.6789"));

    choose(screen.schemeBox(), QStringLiteral("sgtin-198"));
    EXPECT_TRUE(tagUri().startsWith(QStringLiteral("urn:epc:tag:sgtin-198:3.")));
    // 198 bits round up to 13 words of 16 bits, which is 208 bits or 52 hex digits.
    EXPECT_EQ(hex().size(), 52) << "198 bits in whole words";
    EXPECT_TRUE(problem().isEmpty());

    // The same identity as an element string needs the company prefix's length.
    choose(screen.schemeBox(), QStringLiteral("Default"));
    // An element string runs prefix and item reference together. With a prefix length of 7,
    // 80614141123458 splits into indicator 8, prefix 0614141, item 12345 and check digit 8; the
    // indicator moves in front of the item to make 812345, the identity typed above. Filter 3 is
    // still chosen, so the hex is the one with 74.
    type(screen.inputField(), QStringLiteral("(01)80614141123458(21)6789"));
    EXPECT_TRUE(problem().startsWith(QStringLiteral("company prefix length: ")))
        << problem().toStdString();
    EXPECT_FALSE(screen.writeButton()->isEnabled());
    type(screen.prefixLengthField(), QStringLiteral("7"));
    EXPECT_EQ(hex(), QStringLiteral("3074257BF7194E4000001A85"));
    EXPECT_TRUE(screen.writeButton()->isEnabled());
}

TEST_F(UhfEncodeOperationTest, RefusalsNameTheFieldAndWriteNothing) {
    struct Case {
        const char* input;
        const char* scheme;
        // The start of the expected message, up to the colon; the rest of the wording is left
        // open.
        const char* field;
    };
    // Some limits behind the cases: letters do not fit the numeric serial of the 96-bit scheme,
    // whose 38 bits end at 274877906943, so fourteen nines are too many. After a 7-digit prefix
    // the item reference needs six digits, and 81234 has five. The check digit for 8061414112345
    // is 8, not 9.
    const Case cases[] = {
        {"", "Default", "input: "},
        {"urn:epc:id:sgtin:0614141.812345.ABC", "Default", "serial: "},
        {"urn:epc:id:sgtin:0614141.812345.99999999999999", "sgtin-96", "serial: "},
        {"urn:epc:id:sgtin:0614141.81234.6789", "Default", "item reference: "},
        {"urn:epc:id:sscc:0614141.1234567890", "sgtin-96", "scheme: "},
        {"urn:epc:id:gtin:0614141.812345.6789", "Default", "scheme: "},
        {"(01)80614141123459(21)6789", "Default", "check digit: "},
        {"hello", "Default", "input: "},
    };
    // Set once for the whole table, so that the element string gets past the missing prefix length
    // and is refused for its check digit.
    type(screen.prefixLengthField(), QStringLiteral("7"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The scheme is set anew for each case, or sgtin-96 from an earlier row would carry over
        // into the ones that expect Default.
        choose(screen.schemeBox(), QString::fromLatin1(c.scheme));
        type(screen.inputField(), QString::fromLatin1(c.input));
        EXPECT_TRUE(problem().startsWith(QLatin1String(c.field))) << problem().toStdString();
        // The screen is not shown in this test, so isVisible would be false whatever the label's
        // state; isVisibleTo asks whether it would appear along with the screen.
        EXPECT_TRUE(screen.preview()->problemLabel()->isVisibleTo(&screen));
        EXPECT_EQ(hex(), QString());
        EXPECT_FALSE(screen.encoded().has_value());
        click(screen.writeButton());
    }
    EXPECT_EQ(calls, QList<WriteCall>());
}

TEST_F(UhfEncodeOperationTest, WritesTheHexAtOnceWithoutAPassword) {
    type(screen.inputField(), kUri);
    click(screen.writeButton());
    EXPECT_EQ(test::openQuestion(screen), nullptr);
    EXPECT_EQ(calls, (QList<WriteCall>{{"3014257BF7194E4000001A85", "", false}}));
    EXPECT_EQ(screen.resultLabel()->text(), QStringLiteral("Written and verified: ") + kUri);

    // The second write fails, and its empty label also shows that the success text of the first
    // write was taken away.
    answer = false;
    click(screen.writeButton());
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(screen.resultLabel()->text(), QString()) << "the notice tells why";
}

TEST_F(UhfEncodeOperationTest, APasswordOrTheLockAsksFirst) {
    type(screen.inputField(), kUri);
    struct Case {
        const char* password;
        const char* repeat;
        bool lock;
        const char* passwordMessage;
        const char* repeatMessage;
    };
    // Each row fails one rule: a lock without a password, 4 characters where 8 are needed, and a
    // repeat whose last digit differs. The refusal comes before the question, so no dialog may be
    // open after the click.
    for (const Case& c : {Case{"", "", true, "Locking the EPC needs a password", ""},
                          Case{"1234", "1234", false, "The password must be 8 characters long", ""},
                          Case{"0A0B0C0D", "0A0B0C0E", true, "", "The passwords do not match"}}) {
        SCOPED_TRACE(c.password);
        type(screen.passwordField(), QString::fromLatin1(c.password));
        type(screen.repeatPasswordField(), QString::fromLatin1(c.repeat));
        static_cast<QCheckBox*>(screen.lockBox())->setChecked(c.lock);
        click(screen.writeButton());
        EXPECT_EQ(messageOf(screen.passwordField()), QString::fromLatin1(c.passwordMessage));
        EXPECT_EQ(messageOf(screen.repeatPasswordField()), QString::fromLatin1(c.repeatMessage));
        EXPECT_EQ(test::openQuestion(screen), nullptr);
    }
    EXPECT_EQ(calls, QList<WriteCall>());

    // The loop left the lock ticked and the password 0A0B0C0D in place. The lower-case repeat
    // counts as a match, and the write below carries the password as typed in the first field.
    type(screen.repeatPasswordField(), QStringLiteral("0a0b0c0d"));
    // Confirm comes last: with one recorded call after three rounds, neither cancel nor escape can
    // have written. Each round waits for its question to close, so that the next one does not pick
    // up the old dialog.
    for (const Answer how : {Answer::cancel, Answer::escape, Answer::confirm}) {
        click(screen.writeButton());
        QDialog* question = test::awaitQuestion(screen);
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(test::questionMessage(*question).contains(QStringLiteral("lock its EPC")));
        test::answer(*question, how);
        EXPECT_TRUE(test::awaitQuestionClosed(screen));
    }
    EXPECT_EQ(calls, (QList<WriteCall>{{"3014257BF7194E4000001A85", "0A0B0C0D", true}}));
}

TEST_F(UhfEncodeOperationTest, TabFollowsTheRowsOfTheForm) {
    ui::orderTabsAsLaidOut(&screen);
    // For the validated fields the list names the inner line edit, which is the widget that the
    // keyboard focus stops at.
    test::expectTabOrder({
        screen.schemeBox(),
        screen.inputField()->lineEdit(),
        screen.filterBox(),
        screen.prefixLengthField()->lineEdit(),
        screen.preview()->uriField(),
        screen.preview()->tagUriField(),
        screen.passwordField()->lineEdit(),
        screen.repeatPasswordField()->lineEdit(),
        screen.lockBox(),
        screen.writeButton(),
    });
}

TEST(UhfEncodeOperationStart, StartsFromTheSelectedTagsIdentity) {
    const rfid::EncodedEpc current =
        rfid::encodeEpcText(QStringLiteral("urn:epc:id:grai:0614141.12345.400"), {});
    // No write is pressed here, so the operations can stay empty. The hex is turned back into its
    // identity for the input, and encoding that input again has to give the same hex.
    ui::UhfEncodeOperation screen({}, current.hex);
    EXPECT_EQ(screen.inputField()->text(), QStringLiteral("urn:epc:id:grai:0614141.12345.400"));
    EXPECT_EQ(screen.preview()->hex(), current.hex);

    // An EPC that is no GS1 identity leaves the input empty.
    ui::UhfEncodeOperation other({}, QStringLiteral("E2000001"));
    EXPECT_EQ(other.inputField()->text(), QString());
}

// Through the registry's services, as the dialog shows the screen.
class UhfEncodeOperationSimTest : public test::ServicesSimTest {
protected:
    // Selects the row, then asks the registry for the screens that fit the connected reader and
    // this row, and picks out the Encode screen; nullptr when it is not among them. Needs a
    // connected reader. Call it once per test, as the list kept for deletion is replaced.
    ui::UhfEncodeOperation* encodeScreenFor(const rfid::InventoryResultPtr& row) {
        inventory().selectData(row);
        const services::ReaderOffer offer = services::offerOf(connector().reader()->settings());
        screens = ui::tagOperationScreens(registry, &offer, row.get(), activity);
        for (ui::TagOperationDisplay* screen : screens) {
            if (auto* encode = qobject_cast<ui::UhfEncodeOperation*>(screen)) {
                return encode;
            }
        }
        return nullptr;
    }

    void TearDown() override {
        // The test owns the screens, the ones it did not ask for included. They go before the base
        // fixture takes down the services they work through.
        qDeleteAll(screens);
        ServicesSimTest::TearDown();
    }

    // The EPCs a fresh inventory of the reader reports.
    QStringList epcsInTheField() {
        // Asks the reader itself and not the inventory service, so the answer tells what the tag
        // holds, independent of the row that the write renames.
        const auto reader = std::dynamic_pointer_cast<reader::UhfReader>(connector().reader());
        QStringList epcs;
        for (const auto& row : QCoro::waitFor(reader->inventory())) {
            epcs << row->tag.epc;
        }
        return epcs;
    }

    std::shared_ptr<services::TagOperationActivity> activity =
        std::make_shared<services::TagOperationActivity>();
    QList<ui::TagOperationDisplay*> screens;
};

TEST_F(UhfEncodeOperationSimTest, WritesALongerEpcReadsItBackAndRenamesTheRow) {
    // The memory size decides the outcome: the 208 bits of a sgtin-198 EPC fit into 256 bits here,
    // but not into the 96 of the next test.
    ASSERT_TRUE(connectTo({"--model", "VXG2", "--tags", "1", "--epc-memory", "256"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_EQ(inventory().results().size(), 1);
    const auto row =
        std::dynamic_pointer_cast<rfid::UhfInventoryResult>(inventory().results().first());
    ui::UhfEncodeOperation* screen = encodeScreenFor(row);
    ASSERT_NE(screen, nullptr);

    type(screen->inputField(), QStringLiteral("urn:epc:id:sgtin:0614141.812345.ABC-1"));
    screen->schemeBox()->setCurrentIndex(screen->schemeBox()->findText("sgtin-198"));
    // Taken only after the scheme is chosen: the serial ABC-1 has no 96-bit form, so before that
    // there is no encoded value to read.
    const QString written = screen->encoded()->hex;
    click(screen->writeButton());
    EXPECT_TRUE(test::becomes([&] { return screen->resultLabel()->text(); },
                              QStringLiteral("Written and verified: "
                                             "urn:epc:id:sgtin:0614141.812345.ABC-1")));
    // The row is the same object the inventory holds, so the new EPC shows that the write renamed
    // it in place.
    EXPECT_EQ(row->tag.epc, written);
    EXPECT_EQ(epcsInTheField(), QStringList{written});
    EXPECT_EQ(takeMessages(),
              QStringList{QStringLiteral("info: Wrote and verified the EPC of tag ") + written});
}

TEST_F(UhfEncodeOperationSimTest, ATagWithoutRoomKeepsItsEpcAndTheNoticeSaysWhy) {
    ASSERT_TRUE(connectTo({"--model", "VXG2", "--tags", "1", "--epc-memory", "96"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_EQ(inventory().results().size(), 1);
    const auto row =
        std::dynamic_pointer_cast<rfid::UhfInventoryResult>(inventory().results().first());
    // A copy, so that a wrong rename of the row would show in the comparison at the end.
    const QString before = row->tag.epc;
    ui::UhfEncodeOperation* screen = encodeScreenFor(row);
    ASSERT_NE(screen, nullptr);

    type(screen->inputField(), QStringLiteral("urn:epc:id:sgtin:0614141.812345.ABC-1"));
    screen->schemeBox()->setCurrentIndex(screen->schemeBox()->findText("sgtin-198"));
    click(screen->writeButton());
    // The failure leaves the result label empty, so the message is the sign that the write has
    // ended.
    ASSERT_TRUE(test::eventually([&] { return !messages.messages.isEmpty(); }));
    const QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("error: Failed to write the EPC to tag ") +
                                    before + QStringLiteral(": ")))
        << shown[0].toStdString();
    EXPECT_EQ(screen->resultLabel()->text(), QString());
    EXPECT_EQ(row->tag.epc, before);
    EXPECT_EQ(epcsInTheField(), QStringList{before});
}

}  // namespace
}  // namespace tagbench
