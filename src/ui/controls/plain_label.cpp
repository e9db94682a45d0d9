/*
 * Creates labels with their format fixed to plain text, so later setText() calls are shown
 * literally too.
 */
#include "ui/controls/plain_label.h"

#include <QLabel>

namespace tagbench::ui {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* plainLabel(QWidget* parent) {
    return plainLabel(QString(), parent);
}

}  // namespace tagbench::ui
