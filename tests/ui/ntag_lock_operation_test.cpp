/*
 * Checks that the NTAG lock screen asks before carrying out either of its two permanent locks. The
 * fixture gives the screen two callbacks that only record a text, so the tests can press a button,
 * answer the question and compare what was recorded. An empty page must stop the press before any
 * question appears, and a button whose callback is not set must be disabled.
 */
#include <gtest/gtest.h>
#include <QPushButton>
#include <memory>

#include "ui/config/validated_text_field.h"
#include "ui/tag_operations/ntag_lock_operation.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using test::Answer;
using test::click;
using test::field;
using test::type;

class NTagLockOperationTest : public ::testing::Test {
protected:
    NTagLockOperationTest() {
        ui::NTagLockOperation::Operations ops;
        ops.lockNTagPagePermanently = [this](int page) {
            // The two callbacks log different texts, so a button wired to the wrong lock fails the
            // comparison even when the page is right.
            m_calls << QStringLiteral("lock page %1").arg(page);
            return test::ready();
        };
        ops.lockNTagBlockLockPermanently = [this](int page) {
            m_calls << QStringLiteral("lock block lock %1").arg(page);
            return test::ready();
        };
        m_screen = std::make_unique<ui::NTagLockOperation>(ops);
        m_screen->show();
    }

    // Declared before the screen and so destroyed after it, because the screen's callbacks write
    // to this list.
    QStringList m_calls;
    std::unique_ptr<ui::NTagLockOperation> m_screen;
};

TEST_F(NTagLockOperationTest, AnEmptyPageAsksNothingAndLocksNothing) {
    for (const char* button : {"lockPageButton", "lockBlockLockButton"}) {
        SCOPED_TRACE(button);
        click(test::control(*m_screen, button));
        EXPECT_EQ(field(*m_screen, "pageField")->errorText(), "Page must not be empty");
        EXPECT_EQ(test::openQuestion(*m_screen), nullptr);
        EXPECT_TRUE(m_calls.isEmpty());
    }
}

TEST_F(NTagLockOperationTest, LocksThePageShownOnlyWhenTheOperatorConfirms) {
    struct Case {
        const char* button;
        QString page;
        Answer answer;
        QString message;
        QStringList sent;
    };
    const QString pageMessage =
        QStringLiteral("You are about to lock the page permanently.\nThis action is irreversible!");
    const QString blockLockMessage = QStringLiteral(
        "You are about to lock the block lock permanently.\nThis action is irreversible!");
    // Page 0 is a valid entry and must not be treated as empty. In the last row, 1234567890123 is
    // cut to its first nine digits, 123456789, which fits in an int.
    const QList<Case> cases{
        {"lockPageButton", "12", Answer::confirm, pageMessage, {"lock page 12"}},
        {"lockBlockLockButton", "12", Answer::confirm, blockLockMessage, {"lock block lock 12"}},
        {"lockPageButton", "0", Answer::confirm, pageMessage, {"lock page 0"}},
        {"lockPageButton", "12", Answer::cancel, pageMessage, {}},
        {"lockBlockLockButton", "12", Answer::escape, blockLockMessage, {}},
        // The field holds nine digits at most, so a long number cannot wrap to another page.
        {"lockPageButton", "1234567890123", Answer::confirm, pageMessage, {"lock page 123456789"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.button) + " " + c.page).toStdString());
        // All cases share the fixture's one screen, so calls from the previous case have to be
        // removed first.
        m_calls.clear();
        type(field(*m_screen, "pageField"), c.page);
        click(test::control(*m_screen, c.button));
        QDialog* question = test::awaitQuestion(*m_screen);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(test::questionMessage(*question), c.message);
        EXPECT_EQ(test::buttonTooltip(*question, "confirmButton"), "Lock");
        EXPECT_EQ(test::buttonTooltip(*question, "cancelButton"), "Cancel");
        // While the question is open nothing may have been sent; a lock that ran before the answer
        // would be caught here.
        EXPECT_TRUE(m_calls.isEmpty());
        test::answer(*question, c.answer);
        ASSERT_TRUE(test::awaitQuestionClosed(*m_screen));
        // The lock may follow slightly after the question has closed, so a confirmed call gets up
        // to 300 ms to arrive.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_calls == c.sent; }, 300))
            << m_calls.join(", ").toStdString();
    }
}

TEST(NTagLockOperationAbsentTest, ButtonsWithoutTheirOperationAreDisabled) {
    ui::NTagLockOperation::Operations ops;
    // Only the page lock is supplied, which shows that each button depends on its own callback and
    // not on the set as a whole.
    ops.lockNTagPagePermanently = [](int) { return test::ready(); };
    ui::NTagLockOperation screen(ops);
    EXPECT_TRUE(test::control(screen, "lockPageButton")->isEnabled());
    EXPECT_FALSE(test::control(screen, "lockBlockLockButton")->isEnabled());
}

}  // namespace
}  // namespace tagbench
