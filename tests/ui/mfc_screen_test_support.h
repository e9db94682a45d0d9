#pragma once

// Helpers for the tests of the Mifare Classic and NTAG screens: operations that answer at once
// or when the test releases them, and access to the fields, buttons and question dialog that the
// operator sees.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "ui/config/validated_text_field.h"

namespace tagbench::test {

template <typename T>
QCoro::Task<T> ready(T value) {
    co_return value;
}

inline QCoro::Task<void> ready() {
    co_return;
}

// Holds operations back until the test opens it.
class Gate {
public:
    QCoro::Task<void> passage() {
        if (m_open) {
            co_return;
        }
        // An action's trigger serves as the signal: a public one (a signal that Qt keeps private
        // hands a coroutine awaiting it a null reference).
        auto opened = qCoro(&m_signal, &QAction::triggered);
        co_await opened;
    }

    template <typename T>
    QCoro::Task<T> after(T value) {
        auto waiting = passage();
        co_await waiting;
        co_return value;
    }

    void open() {
        m_open = true;
        m_signal.trigger();
    }

private:
    QAction m_signal;
    bool m_open = false;
};

inline ValidatedTextField* field(const QWidget& screen, const char* name) {
    auto* found = screen.findChild<ValidatedTextField*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

template <typename W = QAbstractButton>
W* control(const QWidget& screen, const char* name) {
    auto* found = screen.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types the text as the operator would, after clearing the field; input filters apply.
inline void type(ValidatedTextField* target, const QString& text) {
    target->lineEdit()->clear();
    QTest::keyClicks(target->lineEdit(), text);
}

inline void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// The question dialog the screen has open, or nullptr.
inline QDialog* openQuestion(const QWidget& screen) {
    for (QDialog* dialog :
         screen.window()->findChildren<QDialog*>(QStringLiteral("questionDialog"))) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

inline QDialog* awaitQuestion(const QWidget& screen) {
    // The caller checks the result.
    (void)QTest::qWaitFor([&] { return openQuestion(screen) != nullptr; }, 2000);
    return openQuestion(screen);
}

inline QString questionMessage(const QDialog& dialog) {
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("questionMessage"));
    return label ? label->text() : QString();
}

// How the operator answers a question.
enum class Answer { confirm, cancel, escape };

inline void answer(QDialog& dialog, Answer how) {
    switch (how) {
        case Answer::confirm:
            dialog.findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
            break;
        case Answer::cancel:
            dialog.findChild<QAbstractButton*>(QStringLiteral("cancelButton"))->click();
            break;
        case Answer::escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
    }
}

inline QString buttonTooltip(const QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
    return button ? button->toolTip() : QString();
}

// Runs the event loop until the screen has no question open any more.
inline bool awaitQuestionClosed(const QWidget& screen) {
    return QTest::qWaitFor([&] { return openQuestion(screen) == nullptr; }, 2000);
}

}  // namespace tagbench::test
