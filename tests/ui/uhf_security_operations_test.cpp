// The UHF lock, kill and password screens with recording operations: validation, the question
// dialog in front of irreversible actions, and the calls with their arguments.

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>

#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/uhf_kill_operation.h"
#include "ui/tag_operations/uhf_lock_operation.h"
#include "ui/tag_operations/uhf_password_operations.h"
#include "ui/tag_operations/warning_button.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using test::Answer;
using test::click;
using test::messageOf;
using test::type;

// Order matters here: the tests choose banks by combo box index, so 0 is EPC, 1 is User, 2 is Lock
// Pwd and 3 is Kill Pwd. Moving an entry changes what setCurrentIndex selects.
const QList<rfid::Membank> kLockBanks{rfid::Membank::epc, rfid::Membank::user, rfid::Membank::lock,
                                      rfid::Membank::kill};
// Exactly eight hex digits, so it passes validation. The leading zero would be lost from the
// recorded calls if the text were turned into a number on the way.
const QString kPassword = QStringLiteral("0A0B0C0D");

// Calls as "name(arguments)", in order.
class Recorder {
public:
    // The returned function keeps this and the bare name pointer, so the recorder must outlive the
    // screen and the name must be a string literal or live as long. A QCoro task starts running
    // when called and nothing is awaited first, so the entry exists as soon as the call returns.
    std::function<QCoro::Task<void>(rfid::Membank, QString)> bankCall(const char* name) {
        return [this, name](rfid::Membank membank, QString password) -> QCoro::Task<void> {
            // The bank goes in as its display text, so locking EPC gives "lock(EPC,0A0B0C0D)".
            // Passing the values to a single arg() call keeps a percent sign in one of them from
            // being taken as a placeholder.
            calls << QStringLiteral("%1(%2,%3)")
                         .arg(QLatin1String(name), rfid::displayText(membank), password);
            co_return;
        };
    }
    // For a call without a bank; the entry holds just the password, as in "kill(0A0B0C0D)".
    std::function<QCoro::Task<void>(QString)> passwordCall(const char* name) {
        return [this, name](QString password) -> QCoro::Task<void> {
            calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), password);
            co_return;
        };
    }
    // The current password comes first and the new one second, so a screen that swaps them
    // produces a different entry and fails the comparison.
    std::function<QCoro::Task<void>(QString, QString)> changeCall(const char* name) {
        return [this, name](QString password, QString newPassword) -> QCoro::Task<void> {
            calls << QStringLiteral("%1(%2,%3)").arg(QLatin1String(name), password, newPassword);
            co_return;
        };
    }

    // Tests compare the whole list, so an extra, missing or reordered call fails as well as a
    // wrong argument.
    QStringList calls;
};

// GoogleTest builds a fresh fixture for each test, so no typed password, chosen bank or recorded
// call carries over.
class UhfLockOperationTest : public ::testing::Test {
protected:
    // The functions are matched to the buttons by position: lock, unlock, permanent lock. Distinct
    // names let the recorded text tell which one a button is wired to.
    UhfLockOperationTest()
        : screen({recorder.bankCall("lock"), recorder.bankCall("unlock"),
                  recorder.bankCall("lockPermanently")},
                 kLockBanks) {}

    // Reads the button texts in a fixed order, so one comparison shows whether they changed
    // together when the bank did.
    QStringList labels() const {
        return {screen.lockButton()->text(), screen.unlockButton()->text(),
                screen.permanentLockButton()->text()};
    }

    // Must be declared before the screen: members are built in this order and destroyed in
    // reverse, and the screen holds functions that point to the recorder.
    Recorder recorder;
    ui::UhfLockOperation screen;
};

TEST_F(UhfLockOperationTest, ButtonsNameTheChosenBank) {
    EXPECT_EQ(screen.tab(), QStringLiteral("Lock"));
    // Nothing has been selected yet, so this also pins the first bank of the list as the initial
    // choice.
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Lock EPC"), QStringLiteral("Unlock EPC"),
                                     QStringLiteral("Permanently lock EPC")}));
    screen.membankBox()->setCurrentIndex(3);
    EXPECT_EQ(labels(),
              (QStringList{QStringLiteral("Lock Kill Pwd"), QStringLiteral("Unlock Kill Pwd"),
                           QStringLiteral("Permanently lock Kill Pwd")}));
    // The password field is still empty, which shows that the buttons do not wait for a valid
    // password; the check happens on the click.
    EXPECT_TRUE(screen.lockButton()->isEnabled());
    EXPECT_TRUE(screen.unlockButton()->isEnabled());
    EXPECT_TRUE(screen.permanentLockButton()->isEnabled());
    // The cast gives null for another button class, so the irreversible action has to keep its
    // warning button.
    EXPECT_NE(qobject_cast<ui::WarningButton*>(screen.permanentLockButton()), nullptr);
}

TEST_F(UhfLockOperationTest, PasswordMustBeEightHexDigits) {
    // Typed and kept differ where the field drops characters, which separates filtering while
    // typing from the check made on a click.
    struct Case {
        const char* typed;
        const char* kept;
        const char* message;
    };
    // In the last row x, y and z are not hex digits and are dropped, leaving "123", which then
    // fails on its length. In the middle row all four characters stay, but four is still too
    // short.
    const Case cases[] = {
        {"", "", "Please enter the access password"},
        {"12ab", "12ab", "The password must be 8 characters long"},
        {"1x2y3z", "123", "The password must be 8 characters long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The expected texts hold only if typing replaces what the previous case left in the
        // field.
        type(screen.passwordField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(screen.passwordField()->text(), QString::fromLatin1(c.kept));
        // The casts give the braced list a single element type, so the three buttons can share one
        // loop.
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(screen.lockButton()),
              static_cast<QAbstractButton*>(screen.unlockButton()),
              static_cast<QAbstractButton*>(screen.permanentLockButton())}) {
            click(button);
            EXPECT_EQ(messageOf(screen.passwordField()), QString::fromLatin1(c.message));
        }
        // Checked after the permanent lock button was clicked too: a bad password has to be
        // reported before any question is asked.
        EXPECT_EQ(test::openQuestion(screen), nullptr);
    }
    EXPECT_EQ(recorder.calls, QStringList());
    // The length limit stops at eight characters.
    type(screen.passwordField(), QStringLiteral("0123456789"));
    // The ninth and tenth characters, 8 and 9, are dropped and the first eight stay unchanged.
    EXPECT_EQ(screen.passwordField()->text(), QStringLiteral("01234567"));
}

TEST_F(UhfLockOperationTest, LocksAndUnlocksTheChosenBankWithThePassword) {
    type(screen.passwordField(), kPassword);
    click(screen.lockButton());
    // The bank changes between the clicks while the password stays, so the second call must use
    // the selection at the time of its click. Neither click is followed by an answer, as these two
    // actions ask no question.
    screen.membankBox()->setCurrentIndex(1);
    click(screen.unlockButton());
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("lock(EPC,0A0B0C0D)"),
                                           QStringLiteral("unlock(User,0A0B0C0D)")}));
}

TEST_F(UhfLockOperationTest, PermanentLockAsksFirstAndOnlyLockProceeds) {
    screen.membankBox()->setCurrentIndex(2);
    type(screen.passwordField(), kPassword);
    click(screen.permanentLockButton());
    QDialog* dialog = test::openQuestion(screen);
    // An assertion that ends the test, because the pointer is dereferenced right below.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(test::questionMessage(*dialog),
              QStringLiteral(
                  "You are about to lock the tag  permanently.\nThis action is irreversible!"));
    EXPECT_EQ(test::buttonTooltip(*dialog, "confirmButton"), QStringLiteral("Lock"));
    EXPECT_EQ(test::buttonTooltip(*dialog, "cancelButton"), QStringLiteral("Cancel"));
    test::answer(*dialog, Answer::cancel);
    // Waiting comes before the look at the calls; otherwise an empty list could merely mean that
    // the answer had not been handled yet.
    EXPECT_TRUE(test::awaitQuestionClosed(screen));
    EXPECT_EQ(recorder.calls, QStringList());

    // Clicks again without retyping, so cancelling must leave the bank and password in place and
    // allow a new question.
    click(screen.permanentLockButton());
    dialog = test::openQuestion(screen);
    ASSERT_NE(dialog, nullptr);
    test::answer(*dialog, Answer::confirm);
    EXPECT_TRUE(test::awaitQuestionClosed(screen));
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("lockPermanently(Lock Pwd,0A0B0C0D)")});
}

TEST(UhfLockOperationWithout, BanksHasNoBankRowAndNoWorkingButton) {
    Recorder recorder;
    ui::UhfLockOperation screen(
        {recorder.bankCall("lock"), recorder.bankCall("unlock"), recorder.bankCall("perm")}, {});
    // With an empty bank list the accessor returns null, so code that uses the box must allow for
    // that.
    EXPECT_EQ(screen.membankBox(), nullptr);
    // All three functions are supplied, so the missing banks alone are what disables the buttons.
    EXPECT_FALSE(screen.lockButton()->isEnabled());
    EXPECT_FALSE(screen.unlockButton()->isEnabled());
    EXPECT_FALSE(screen.permanentLockButton()->isEnabled());
    // The label keeps its trailing space because the bank name after it is empty.
    EXPECT_EQ(screen.lockButton()->text(), QStringLiteral("Lock "));
}

TEST(UhfLockOperationWithout, AFunctionDisablesOnlyItsButton) {
    Recorder recorder;
    // The empty braces are empty functions. Banks are present, so the disabled buttons can be
    // explained only by their missing functions.
    ui::UhfLockOperation screen({recorder.bankCall("lock"), {}, {}}, kLockBanks);
    EXPECT_TRUE(screen.lockButton()->isEnabled());
    EXPECT_FALSE(screen.unlockButton()->isEnabled());
    EXPECT_FALSE(screen.permanentLockButton()->isEnabled());
}

class UhfKillOperationTest : public ::testing::Test {
protected:
    UhfKillOperationTest() : screen({recorder.passwordCall("kill")}) {}

    Recorder recorder;
    ui::UhfKillOperation screen;
};

TEST_F(UhfKillOperationTest, InvalidPasswordOpensNoDialog) {
    EXPECT_EQ(screen.tab(), QStringLiteral("Kill"));
    EXPECT_EQ(screen.passwordField()->lineEdit()->placeholderText(),
              QStringLiteral("Enter Kill Password"));
    EXPECT_EQ(screen.passwordField()->lineEdit()->alignment(), Qt::AlignCenter);
    struct Case {
        const char* typed;
        const char* message;
    };
    // The rows cover the two failures apart: nothing typed, and six digits where eight are needed.
    for (const Case& c : {Case{"", "Please enter Kill Password"},
                          Case{"123456", "The password must be 8 characters long"}}) {
        SCOPED_TRACE(c.typed);
        type(screen.passwordField(), QString::fromLatin1(c.typed));
        click(screen.killButton());
        EXPECT_EQ(messageOf(screen.passwordField()), QString::fromLatin1(c.message));
        // The question must not open over an invalid password, or the user would confirm a kill
        // that cannot be sent.
        EXPECT_EQ(test::openQuestion(screen), nullptr);
    }
    EXPECT_EQ(recorder.calls, QStringList());
}

TEST_F(UhfKillOperationTest, CancelSendsNothingAndKillSendsThePassword) {
    type(screen.passwordField(), kPassword);
    click(screen.killButton());
    QDialog* dialog = test::openQuestion(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(test::questionMessage(*dialog),
              QStringLiteral("You are about to kill the tag .\nThis action is irreversible!"));
    EXPECT_EQ(test::buttonTooltip(*dialog, "confirmButton"), QStringLiteral("Kill"));
    test::answer(*dialog, Answer::cancel);
    EXPECT_TRUE(test::awaitQuestionClosed(screen));
    // The password was valid, so only the cancelled question can have held the call back.
    EXPECT_EQ(recorder.calls, QStringList());

    click(screen.killButton());
    dialog = test::openQuestion(screen);
    ASSERT_NE(dialog, nullptr);
    test::answer(*dialog, Answer::confirm);
    EXPECT_TRUE(test::awaitQuestionClosed(screen));
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("kill(0A0B0C0D)")});
}

class UhfPasswordOperationsTest : public ::testing::Test {
protected:
    // The first function belongs to the access password button although it is recorded as
    // changeLockPassword; the second belongs to the kill password button.
    UhfPasswordOperationsTest()
        : screen({recorder.changeCall("changeLockPassword"),
                  recorder.changeCall("changeKillPassword")}) {}

    Recorder recorder;
    ui::UhfPasswordOperations screen;
};

TEST_F(UhfPasswordOperationsTest, EachButtonValidatesTheCurrentAndItsOwnNewPasswordTypedTwice) {
    EXPECT_EQ(screen.tab(), QStringLiteral("PWD"));
    // An empty message column means that the field must show no error, so each row also checks
    // that the other fields stay quiet.
    struct Case {
        const char* current;
        const char* newPassword;
        const char* repeat;
        const char* currentMessage;
        const char* newMessage;
        const char* repeatMessage;
    };
    // The fields are judged separately. With "111" typed twice only the new password is reported,
    // since the repeat matches; with 11112222 and 11112223 only the repeat is. The last row shows
    // that one click reports three errors at once.
    const Case cases[] = {
        {"", "11112222", "11112222", "The current password is required", "", ""},
        {"0000", "11112222", "11112222", "The password must be 8 characters long", "", ""},
        {"00000000", "", "", "", "Please enter new password", "Please repeat the new password"},
        {"00000000", "111", "111", "", "The password must be 8 characters long", ""},
        {"00000000", "11112222", "", "", "", "Please repeat the new password"},
        {"00000000", "11112222", "11112223", "", "", "The passwords do not match"},
        {"", "", "", "The current password is required", "Please enter new password",
         "Please repeat the new password"},
    };
    // Both sides share the current password field but have their own new and repeat fields and
    // their own button.
    struct Side {
        const char* name;
        ui::ValidatedTextField* newField;
        ui::ValidatedTextField* repeatField;
        QPushButton* button;
    };
    const Side sides[] = {
        {"access", screen.newAccessPasswordField(), screen.repeatAccessPasswordField(),
         screen.changeAccessButton()},
        {"kill", screen.newKillPasswordField(), screen.repeatKillPasswordField(),
         screen.changeKillButton()},
    };
    // The screen is reused for every row, so an error from one row has to disappear when a later
    // row expects none.
    for (const Side& side : sides) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(side.name) + " " + c.current + "/" + c.newPassword + "/" +
                         c.repeat);
            type(screen.currentPasswordField(), QString::fromLatin1(c.current));
            type(side.newField, QString::fromLatin1(c.newPassword));
            type(side.repeatField, QString::fromLatin1(c.repeat));
            click(side.button);
            EXPECT_EQ(messageOf(screen.currentPasswordField()),
                      QString::fromLatin1(c.currentMessage));
            EXPECT_EQ(messageOf(side.newField), QString::fromLatin1(c.newMessage));
            EXPECT_EQ(messageOf(side.repeatField), QString::fromLatin1(c.repeatMessage));
        }
    }
    // Every row has at least one fault, so none of the fourteen clicks may reach a function.
    EXPECT_EQ(recorder.calls, QStringList());
}

TEST_F(UhfPasswordOperationsTest, ChangesEachPasswordWithTheCurrentOne) {
    type(screen.currentPasswordField(), QStringLiteral("00000000"));
    type(screen.newAccessPasswordField(), QStringLiteral("1111aaaa"));
    // The repeat differs from the first entry only in letter case and still counts as a match. The
    // recorded call shows that the text of the first field is sent as typed, 1111aaaa.
    type(screen.repeatAccessPasswordField(), QStringLiteral("1111AAAA"));
    type(screen.newKillPasswordField(), QStringLiteral("2222BBBB"));
    type(screen.repeatKillPasswordField(), QStringLiteral("2222BBBB"));
    click(screen.changeAccessButton());
    click(screen.changeKillButton());
    EXPECT_EQ(recorder.calls,
              (QStringList{QStringLiteral("changeLockPassword(00000000,1111aaaa)"),
                           QStringLiteral("changeKillPassword(00000000,2222BBBB)")}));
}

TEST(UhfPasswordOperationsWithout, AFunctionDisablesItsButton) {
    Recorder recorder;
    // The opposite function is present, so the screen must judge the buttons one by one.
    ui::UhfPasswordOperations screen({{}, recorder.changeCall("changeKillPassword")});
    EXPECT_FALSE(screen.changeAccessButton()->isEnabled());
    EXPECT_TRUE(screen.changeKillButton()->isEnabled());
}

}  // namespace
}  // namespace tagbench
