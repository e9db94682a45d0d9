#pragma once

// Helpers for the tag operation screens: typing into their fields, answering the question dialog
// and holding a fake operation until the test lets it finish.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "ui/config/validated_text_field.h"

namespace tagbench::test {

// Replaces the field's text by typing, so that the field's input filter and length limit apply.
inline void type(ValidatedTextField* field, const QString& text) {
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
}

// The message under the field, empty when it shows none.
inline QString messageOf(ValidatedTextField* field) {
    return field->errorText();
}

// The open question dialog, or nullptr.
inline QDialog* questionDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() &&
            dialog->objectName() == QLatin1String("questionDialog")) {
            return dialog;
        }
    }
    return nullptr;
}

inline QString questionMessage(QDialog* dialog) {
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("questionMessage"));
    return label ? label->text() : QString();
}

// Presses "confirmButton" or "cancelButton" of the dialog.
inline void press(QDialog* dialog, const char* button) {
    auto* found = dialog->findChild<QAbstractButton*>(QLatin1String(button));
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

inline QString tooltipOf(QDialog* dialog, const char* button) {
    auto* found = dialog->findChild<QAbstractButton*>(QLatin1String(button));
    return found ? found->toolTip() : QString();
}

// Runs the event loop until the value equals `expected`, five seconds at most, and returns the
// value last seen, for the check that follows.
template <typename F, typename T>
auto eventually(F value, const T& expected) {
    const bool settled = QTest::qWaitFor([&] { return value() == expected; });
    static_cast<void>(settled);
    return value();
}

// Holds fake operations until opened; each open() lets every waiting call go on.
class Gate {
public:
    QCoro::Task<void> wait() {
        // An action's trigger serves as the signal: a public one (a signal that Qt keeps private
        // hands a coroutine awaiting it a null reference).
        auto opened = qCoro(&m_signal, &QAction::triggered);
        co_await opened;
    }
    void open() { m_signal.trigger(); }

private:
    QAction m_signal;
};

}  // namespace tagbench::test
