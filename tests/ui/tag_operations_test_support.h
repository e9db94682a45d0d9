#pragma once

// Helpers for the tests of the tag operation screens: operations that answer at once or when the
// test lets them, and access to the fields, buttons and question dialog that the operator sees.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "rfid/signal_or_end.h"
#include "support/eventually.h"
#include "support/qstring_printer.h"
#include "ui/config/validated_text_field.h"

namespace tagbench::test {

template <typename T>
QCoro::Task<T> ready(T value) {
    co_return value;
}

inline QCoro::Task<void> ready() {
    co_return;
}

// Holds fake operations back until the test opens it; once open, it lets every call pass, the
// waiting ones and those that come later.
class Gate {
public:
    QCoro::Task<void> passage() {
        if (m_open) {
            co_return;
        }
        // An action's trigger serves as the signal. A gate that goes first lets its waiters
        // pass, so that their frames end.
        auto opened = rfid::signalOrEnd(&m_signal, &QAction::triggered);
        co_await opened;
    }

    void open() {
        m_open = true;
        m_signal.trigger();
    }

private:
    QAction m_signal;
    bool m_open = false;
};

inline ui::ValidatedTextField* field(const QWidget& screen, const char* name) {
    auto* found = screen.findChild<ui::ValidatedTextField*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

template <typename W = QAbstractButton>
W* control(const QWidget& screen, const char* name) {
    auto* found = screen.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Replaces the field's text by typing, after clearing it, so that the field's input filter and
// length limit apply.
inline void type(ui::ValidatedTextField* target, const QString& text) {
    target->lineEdit()->clear();
    QTest::keyClicks(target->lineEdit(), text);
}

// The message under the field, empty when it shows none.
inline QString messageOf(ui::ValidatedTextField* target) {
    return target->errorText();
}

// Tab goes from each widget to the next of `order`, passing over those Tab does not stop at.
inline void expectTabOrder(const QList<QWidget*>& order) {
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget* next = order[i]->nextInFocusChain();
        while (next != order[i + 1] && next != order[i] && !(next->focusPolicy() & Qt::TabFocus)) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, order[i + 1]) << next->metaObject()->className();
    }
}

inline void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// The question dialog open anywhere in the application, or nullptr. A dialog that is open must
// belong to the screen's window.
inline QDialog* openQuestion(const QWidget& screen) {
    // Over a shown window the question lies inside it; over any other it is a window of its own.
    QList<QWidget*> candidates =
        screen.window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    candidates += QApplication::topLevelWidgets();
    for (QWidget* widget : candidates) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() &&
            dialog->objectName() == QLatin1String("questionDialog")) {
            EXPECT_EQ(dialog->parentWidget(), screen.window()) << "a question of another window";
            return dialog;
        }
    }
    return nullptr;
}

inline QDialog* awaitQuestion(const QWidget& screen) {
    // The caller checks the result.
    static_cast<void>(eventually([&] { return openQuestion(screen) != nullptr; }, 2000));
    return openQuestion(screen);
}

// Runs the event loop until the screen has no question open any more.
inline bool awaitQuestionClosed(const QWidget& screen) {
    return eventually([&] { return openQuestion(screen) == nullptr; }, 2000);
}

inline QString questionMessage(const QDialog& dialog) {
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("questionMessage"));
    return label ? label->text() : QString();
}

inline QString buttonTooltip(const QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
    return button ? button->toolTip() : QString();
}

// How the operator answers a question.
enum class Answer { confirm, cancel, escape };

inline void answer(QDialog& dialog, Answer how) {
    if (how == Answer::escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return;
    }
    const char* name = how == Answer::confirm ? "confirmButton" : "cancelButton";
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    click(button);
}

}  // namespace tagbench::test
