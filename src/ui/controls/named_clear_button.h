#pragma once

#include <QLineEdit>
#include <QString>
#include <QToolButton>

namespace tagbench::ui {

// Turns on a field's clear button and gives it a name: Qt's own is an icon without one, which
// screen readers announce as an unnamed button.
inline void enableNamedClearButton(QLineEdit* field, const QString& name) {
    field->setClearButtonEnabled(true);
    for (QToolButton* clear : field->findChildren<QToolButton*>()) {
        clear->setAccessibleName(name);
        clear->setToolTip(name);
    }
}

}  // namespace tagbench::ui
