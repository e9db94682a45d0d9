/*
 * Drives question and scaffold dialogs with simulated keys and clicks and checks what their
 * awaitable calls yield. A test usually starts a show call, keeps the returned task, fetches the
 * visible dialog with openDialog, closes it and then waits for the task. That order matters,
 * because input needs a visible dialog and the task finishes only after the dialog has closed. A
 * question yields whether a button was pressed and runs that button's action, while a scaffold
 * dialog yields the code it was closed with.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "support/eventually.h"
#include "ui/controls/outlined_icon_button.h"
#include "ui/controls/question_dialog.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench {
namespace {

// Provides the 800 by 600 window the dialogs open over. It is shown and activated first, because
// focus and key handling depend on an active window.
class DialogTest : public ::testing::Test {
protected:
    DialogTest() {
        m_window.resize(800, 600);
        m_window.show();
        m_window.activateWindow();
        // The result is dropped because a constructor cannot use the ASSERT macros. If the window
        // never becomes active, the tests that check the focus fail instead.
        static_cast<void>(QTest::qWaitForWindowActive(&m_window));
    }

    // The dialog the awaited call has opened, once it is shown.
    template <typename Dialog>
    Dialog* openDialog() {
        // Looked up again on each round, since the dialog may appear only after some events. The
        // cast gives null for a dialog of another type, so the wait goes on until a matching one
        // is visible.
        Dialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            dialog = qobject_cast<Dialog*>(ui::ScaffoldDialog::shownOver(&m_window));
            return dialog != nullptr && dialog->isVisible();
        });
        // After a timeout the pointer may still hold a dialog that was found but never became
        // visible, so null is returned for that case too.
        return shown ? dialog : nullptr;
    }

    QWidget m_window;
};

// Logs the name of each action that runs, which shows both which button acted and how often.
struct Recorder {
    QStringList calls;
    ui::PressAction action(const QString& name, const QString& tooltip) {
        // The lambda keeps a pointer to the recorder, so the recorder has to outlive the dialog
        // that holds the action. The name is copied.
        return ui::PressAction{[this, name] { calls << name; }, tooltip, std::nullopt};
    }
};

// Closed without pressing a button: Escape, or a tap outside the question.
TEST_F(DialogTest, QuestionDialogClosedUnansweredYieldsFalseAndRunsNoAction) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because neither way of closing captures anything. The
        // tap goes to (5, 5), close to the corner of the overlay and away from the question.
        void (*close)(QDialog* dialog);
    };
    const Case cases[] = {
        {"escape", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"tap outside",
         [](QDialog* dialog) { QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case keeps a call made in one from showing up in the next.
        Recorder recorder;
        auto task = ui::showQuestionDialog(&m_window, recorder.action("confirm", "Kill"),
                                           recorder.action("cancel", "Cancel"), "Kill the tag?");
        QDialog* dialog = openDialog<QDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Are you sure?");
        auto* label = dialog->findChild<QLabel*>("questionMessage");
        ASSERT_NE(label, nullptr);
        // A tap on the question itself keeps it open.
        QTest::mouseClick(label, Qt::LeftButton);
        // Gives a wrongly triggered close the chance to take effect before the dialog is checked.
        QApplication::processEvents();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(task.isReady());

        c.close(dialog);
        ASSERT_TRUE(test::eventually([&] { return task.isReady(); }));
        // False means that no button was pressed. Cancelling with its button yields true, as the
        // next test shows.
        EXPECT_FALSE(QCoro::waitFor(task));
        EXPECT_TRUE(recorder.calls.isEmpty());
    }
}

TEST_F(DialogTest, QuestionDialogButtonsRunTheirOwnActionAndYieldTrue) {
    struct Case {
        const char* button;
        QString expectedCall;
    };
    // Both buttons yield true, so a caller learns from the action that ran, not from the result,
    // whether the operator confirmed.
    for (const Case& c : {Case{"confirmButton", "confirm"}, Case{"cancelButton", "cancel"}}) {
        Recorder recorder;
        auto task = ui::showQuestionDialog(&m_window, recorder.action("confirm", "Lock"),
                                           recorder.action("cancel", "Cancel"), "Lock the tag?");
        QDialog* dialog = openDialog<QDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* label = dialog->findChild<QLabel*>("questionMessage");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Lock the tag?");
        auto* button = dialog->findChild<ui::OutlinedIconButton*>(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QCoro::waitFor(task)) << c.button;
        // Compares the whole list, so a second run of the action or a call of the other one fails
        // as well.
        EXPECT_EQ(recorder.calls, QStringList{c.expectedCall});
    }
}

TEST_F(DialogTest, QuestionDialogShowsCancelFirstWithTooltips) {
    Recorder recorder;
    auto task = ui::showQuestionDialog(&m_window, recorder.action("confirm", "Kill"),
                                       recorder.action("cancel", "Keep"), "?");
    QDialog* dialog = openDialog<QDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* cancel = dialog->findChild<ui::OutlinedIconButton*>("cancelButton");
    auto* confirm = dialog->findChild<ui::OutlinedIconButton*>("confirmButton");
    ASSERT_TRUE(cancel && confirm);
    EXPECT_LT(cancel->geometry().x(), confirm->geometry().x());
    // Keep differs from the usual Cancel, which shows that the tooltip comes from the action
    // passed in and is not fixed in the dialog.
    EXPECT_EQ(cancel->toolTip(), "Keep");
    EXPECT_EQ(confirm->toolTip(), "Kill");
    // Closes the dialog so that the task can finish while the recorder still exists.
    dialog->reject();
    EXPECT_FALSE(QCoro::waitFor(task));
}

TEST_F(DialogTest, QuestionDialogOpensWithTheFocusOnTheSafeButtonSoSpaceCancels) {
    // Takes the focus first, so the test shows that the dialog really moves it away from the
    // window behind.
    auto* behind = new QLineEdit(&m_window);
    behind->show();
    behind->setFocus();
    Recorder recorder;
    auto task = ui::showQuestionDialog(&m_window, recorder.action("confirm", "Load"),
                                       recorder.action("cancel", "Cancel"), "Load the profile?");
    QDialog* dialog = openDialog<QDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* cancel = dialog->findChild<ui::OutlinedIconButton*>("cancelButton");
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(test::eventually([&] { return QApplication::focusWidget() == cancel; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "no focus");
    // Whatever the dialog does once it is shown leaves the focus there.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), cancel);
    // Space presses the focused button. The result is true because that counts as an answer, and
    // only the cancel action has run.
    QTest::keyClick(cancel, Qt::Key_Space);
    EXPECT_TRUE(QCoro::waitFor(task));
    EXPECT_EQ(recorder.calls, QStringList{"cancel"});
}

TEST_F(DialogTest, ScaffoldDialogClosesOnAClickOutsideItsContentOnly) {
    auto* content = new QLabel("Content");
    content->setMinimumSize(200, 100);
    // Becomes null when the label is deleted, which lets the test see that without touching a dead
    // pointer.
    QPointer<QLabel> watched = content;
    auto task = ui::showScaffoldDialog(&m_window, content);
    auto* dialog = openDialog<ui::ScaffoldDialog>();
    ASSERT_NE(dialog, nullptr);
    // The lookup goes from a widget to the dialog around it and gives null for one that is in no
    // dialog, such as the window itself.
    EXPECT_EQ(ui::ScaffoldDialog::of(content), dialog);
    EXPECT_EQ(ui::ScaffoldDialog::of(&m_window), nullptr);
    EXPECT_EQ(dialog->size(), m_window.size());

    // A click on the content (a label takes no clicks of its own) keeps the dialog open.
    QTest::mouseClick(content, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(task.isReady());

    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(QCoro::waitFor(task), QDialog::Rejected);
    // The dialog took the content with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
}

TEST_F(DialogTest, ScaffoldDialogYieldsTheCodeItsContentClosesItWith) {
    auto* button = new QPushButton("Done");
    // The dialog does not exist yet when the button is connected, so it is looked up at the click.
    // The code 7 differs from both Rejected (0) and Accepted (1).
    QObject::connect(button, &QPushButton::clicked,
                     [button] { ui::ScaffoldDialog::of(button)->done(7); });
    auto task = ui::showScaffoldDialog(&m_window, button);
    ASSERT_NE(openDialog<ui::ScaffoldDialog>(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(task), 7);
}

TEST_F(DialogTest, ScaffoldDialogEscapeRejects) {
    auto task = ui::showScaffoldDialog(&m_window, new QLabel("x"));
    auto* dialog = openDialog<ui::ScaffoldDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(task), QDialog::Rejected);
}

// A form with a field, a default button and another button, as the dialogs of the program have.
struct Form {
    // Content comes first because members are initialised in declaration order and the others take
    // it as their parent. Their creation order also gives the Tab order: field, other, save. The
    // dialog takes the content over, so nothing is deleted here.
    QWidget* content = new QWidget;
    QLineEdit* field = new QLineEdit(content);
    QPushButton* other = new QPushButton("Scan", content);
    QPushButton* save = new QPushButton("Save", content);

    Form() {
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(new QLabel("Name", content));
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(save);
        // The default is deliberately not the first button, so a test can tell whether Enter picks
        // the default or merely the first one.
        save->setDefault(true);
        // Captures the form itself, which therefore has to stay alive and in place while its
        // dialog is open.
        QObject::connect(save, &QPushButton::clicked,
                         [this] { ui::ScaffoldDialog::of(save)->done(7); });
    }
};

TEST_F(DialogTest, ScaffoldDialogIsAnOverlayInsideTheWindowThatFollowsItsSize) {
    auto task = ui::showScaffoldDialog(&m_window, new QLabel("x"));
    auto* dialog = openDialog<ui::ScaffoldDialog>();
    ASSERT_NE(dialog, nullptr);
    // A child widget, drawn by the window itself: no compositor, no window manager involved.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->parentWidget(), &m_window);
    EXPECT_EQ(dialog->geometry(), m_window.rect());
    // The dialog learns of the new size through events, so the comparison that follows waits for
    // it.
    m_window.resize(900, 700);
    EXPECT_TRUE(test::eventually([&] { return dialog->geometry() == m_window.rect(); }));
    dialog->reject();
    QCoro::waitFor(task);
}

TEST_F(DialogTest, ScaffoldDialogOverAHiddenWindowIsAWindowOfItsOwn) {
    QWidget hidden;
    auto task = ui::showScaffoldDialog(&hidden, new QLabel("x"));
    ui::ScaffoldDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // openDialog looks over the fixture's window only, so the dialog is searched among the
        // children of the hidden one. It is a window of its own, since a plain child of a hidden
        // widget would never become visible.
        dialog = hidden.findChild<ui::ScaffoldDialog*>();
        return dialog != nullptr && dialog->isVisible();
    }));
    EXPECT_TRUE(dialog->isWindow());
    dialog->reject();
    QCoro::waitFor(task);
}

TEST_F(DialogTest, ScaffoldDialogKeyboardFocusesTheFieldKeepsTabInsideAndEnterPressesTheDefault) {
    auto* behind = new QLineEdit(&m_window);
    behind->show();
    behind->setFocus();
    Form form;
    auto task = ui::showScaffoldDialog(&m_window, form.content);
    auto* dialog = openDialog<ui::ScaffoldDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == form.field; }));

    // Tab goes round the dialog's own controls and never reaches the window behind it.
    QList<QWidget*> visited;
    // Six steps make two full rounds of the three controls: other, save, field, and the same
    // again.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << i;
    }
    EXPECT_EQ(visited.mid(0, 3), (QList<QWidget*>{form.other, form.save, form.field}));
    // The focus is back on the field after six steps, so one step backwards wraps round to the
    // last control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form.save);

    // Enter in the field presses the default button, not the first button.
    form.field->setFocus();
    QTest::keyClick(form.field, Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return task.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(task), 7);
    // The operator is back where they were.
    EXPECT_EQ(QApplication::focusWidget(), behind);
}

TEST_F(DialogTest, ScaffoldDialogEscapeFromAFieldRejects) {
    Form form;
    auto task = ui::showScaffoldDialog(&m_window, form.content);
    ASSERT_NE(openDialog<ui::ScaffoldDialog>(), nullptr);
    // Sent to the field and not to the dialog, so the key has to pass through the line edit to
    // close it.
    QTest::keyClick(form.field, Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(task), QDialog::Rejected);
}

}  // namespace
}  // namespace tagbench
