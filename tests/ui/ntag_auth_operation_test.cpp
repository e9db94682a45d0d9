/*
 * Drives the NTAG password screen through its widgets and records what reaches the injected
 * changeNtagPassword callback. The first test runs a table of typed inputs, presses the button and
 * compares the three error texts and the recorded calls. The second keeps the callback pending
 * behind a gate to see what a repeated press does, then builds a screen with no callback at all.
 */
#include <gtest/gtest.h>
#include <QPushButton>

#include "ui/config/validated_text_field.h"
#include "ui/tag_operations/ntag_auth_operation.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using test::click;
using test::field;
using test::type;

TEST(NTagAuthOperationTest,
     ChangesThePasswordOnlyWithAnEightDigitPasswordTypedTwiceAndAFourDigitAcknowledge) {
    struct Case {
        QString password;
        QString repeat;
        QString acknowledge;
        QString passwordError;
        QString repeatError;
        QString acknowledgeError;
        // Expected log entries in the form "password acknowledge"; an empty list means the press
        // must be stopped before the callback.
        QStringList sent;
    };
    // In the last row the G is dropped, so seven digits remain and the length error appears. In
    // the row with separators, 9A no longer fits after 12345678, and ab:cd:ef is cut to abcd.
    const QList<Case> cases{
        {"",
         "",
         "",
         "Please enter a password",
         "Please repeat the new password",
         "Please enter a acknowledge value",
         {}},
        {"1234567", "1234567", "ABCD", "The password must be 8 characters long", "", "", {}},
        {"12345678",
         "12345678",
         "ABC",
         "",
         "",
         "The acknowledge value must be 4 characters long",
         {}},
        {"12345678", "12345678", "abcd", "", "", "", {"12345678 abcd"}},
        // A slip in the second typing sends nothing.
        {"12345678", "12345679", "abcd", "", "The passwords do not match", "", {}},
        {"12345678", "", "abcd", "", "Please repeat the new password", "", {}},
        // The same hex value in other letter case is the same password.
        {"1234abcd", "1234ABCD", "abcd", "", "", "", {"1234abcd abcd"}},
        // Non-hex characters are dropped and the fields stop at their length.
        {"12-34 56 78 9A", "12345678", "ab:cd:ef", "", "", "", {"12345678 abcd"}},
        {"1234567G", "1234567", "ABCD", "The password must be 8 characters long", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ("'" + c.password + "' '" + c.repeat + "' '" + c.acknowledge + "'").toStdString());
        // Log and screen are created anew for each case, so no text, error or call carries over
        // from the case before.
        QStringList calls;
        ui::NTagAuthOperation::Operations ops;
        ops.changeNtagPassword = [&calls](QString password, QString acknowledge) {
            calls << password + " " + acknowledge;
            return test::ready();
        };
        ui::NTagAuthOperation screen(ops);
        EXPECT_EQ(screen.tab(), "PWD");
        type(field(screen, "passwordField"), c.password);
        type(field(screen, "repeatPasswordField"), c.repeat);
        type(field(screen, "acknowledgeField"), c.acknowledge);
        click(test::control(screen, "changePasswordButton"));
        // All three errors are compared after one press: the empty form must report every field
        // together, not just the first bad one.
        EXPECT_EQ(field(screen, "passwordField")->errorText(), c.passwordError);
        EXPECT_EQ(field(screen, "repeatPasswordField")->errorText(), c.repeatError);
        EXPECT_EQ(field(screen, "acknowledgeField")->errorText(), c.acknowledgeError);
        EXPECT_EQ(calls, c.sent);
    }
}

TEST(NTagAuthOperationTest, TheButtonDoesNotWaitForTheTag) {
    test::Gate gate;
    int calls = 0;
    ui::NTagAuthOperation::Operations ops;
    ops.changeNtagPassword = [&](QString, QString) {
        // Counted before the gate is reached, so a call shows up even while its answer is still
        // pending.
        ++calls;
        return gate.passage();
    };
    ui::NTagAuthOperation screen(ops);
    type(field(screen, "passwordField"), "12345678");
    type(field(screen, "repeatPasswordField"), "12345678");
    type(field(screen, "acknowledgeField"), "ABCD");
    click(test::control(screen, "changePasswordButton"));
    click(test::control(screen, "changePasswordButton"));
    // Both presses arrive while the first call is unanswered, and both must go through.
    EXPECT_EQ(calls, 2);
    // Lets the two pending calls finish while the screen they belong to still exists.
    gate.open();

    ui::NTagAuthOperation without(ui::NTagAuthOperation::Operations{});
    EXPECT_FALSE(test::control(without, "changePasswordButton")->isEnabled());
}

}  // namespace
}  // namespace tagbench
