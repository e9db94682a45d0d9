/*
 * Shows the outputs as buttons and the inputs as icons in one row, in the order of the state
 * lists. All updates go through setStates, which recreates the widgets only when a count changes
 * and otherwise recolours and renames the existing ones. A click merely calls the toggle callback
 * with the output's index; the colour changes when the new states arrive through setStates.
 */
#include "ui/main/io_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ui/controls/icons.h"
#include "ui/controls/plain_label.h"

namespace tagbench::ui {

namespace {

constexpr int kIconSize = 24;
// Twice the splash radius of the output buttons.
constexpr int kButtonSize = 32;
// Applied on each side of the 24 pixel icon, so an input is 8 + 24 + 8 = 40 pixels wide.
constexpr int kInputMargin = 8;

QColor stateColor(bool on) {
    return on ? QColor(Qt::red) : QColor(128, 128, 128);
}

}  // namespace

IoCard::IoCard(const QList<bool>& outputStates, const QList<bool>& inputStates,
               ToggleOutput toggleOutput, QWidget* parent)
    : QWidget(parent), m_toggleOutput(std::move(toggleOutput)), m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(10);
    m_layout->addWidget(plainLabel(QStringLiteral("IO:"), this));
    setStates(outputStates, inputStates);
}

void IoCard::setStates(const QList<bool>& outputStates, const QList<bool>& inputStates) {
    // After this check the widget lists have the same lengths as the state lists, which the
    // indexing below relies on. If the counts and states are unchanged, nothing is touched. The
    // m_applied flag makes the first call run through even with two empty lists, so that the card
    // gets hidden.
    if (outputStates.size() != m_outputs.size() || inputStates.size() != m_inputs.size()) {
        rebuild(outputStates.size(), inputStates.size());
    } else if (m_applied && outputStates == m_outputStates && inputStates == m_inputStates) {
        return;
    }
    m_applied = true;
    m_outputStates = outputStates;
    m_inputStates = inputStates;
    for (qsizetype i = 0; i < m_outputs.size(); ++i) {
        m_outputs[i]->setIcon(icons::swipeRight(stateColor(outputStates[i])));
        // Numbered from 1 for the operator: index 0 that is on reads "Output 1: on".
        const QString text =
            QStringLiteral("Output %1: %2")
                .arg(i + 1)
                .arg(outputStates[i] ? QStringLiteral("on") : QStringLiteral("off"));
        m_outputs[i]->setAccessibleName(text);
        m_outputs[i]->setToolTip(text);
    }
    for (qsizetype i = 0; i < m_inputs.size(); ++i) {
        m_inputs[i]->setPixmap(
            icons::swipeLeft(stateColor(inputStates[i])).pixmap(kIconSize, kIconSize));
        const QString text =
            QStringLiteral("Input %1: %2")
                .arg(i + 1)
                .arg(inputStates[i] ? QStringLiteral("active") : QStringLiteral("inactive"));
        m_inputs[i]->setAccessibleName(text);
        m_inputs[i]->setToolTip(text);
    }
    // Ends the hiding done by rebuild, unless there is nothing to show.
    setVisible(!outputStates.isEmpty() || !inputStates.isEmpty());
    updateGeometry();
}

void IoCard::rebuild(qsizetype outputCount, qsizetype inputCount) {
    // Built hidden and shown once by setStates: icons added to a shown card are shown one by one,
    // and each would lay out the card and the status bar around it again.
    hide();
    // Deleting a widget also takes it out of the layout. The lists still hold the dead pointers
    // until they are cleared.
    qDeleteAll(m_outputs);
    qDeleteAll(m_inputs);
    m_outputs.clear();
    m_inputs.clear();
    for (int i = 0; i < outputCount; ++i) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIconSize(QSize(kIconSize, kIconSize));
        // The index is captured by value, one per button, and an empty callback makes the click do
        // nothing.
        connect(button, &QToolButton::clicked, this, [this, i] {
            if (m_toggleOutput) {
                m_toggleOutput(i);
            }
        });
        m_layout->addWidget(button);
        m_outputs.append(button);
    }
    for (int i = 0; i < inputCount; ++i) {
        auto* icon = plainLabel(this);
        icon->setContentsMargins(kInputMargin, kInputMargin, kInputMargin, kInputMargin);
        m_layout->addWidget(icon);
        m_inputs.append(icon);
    }
}

// The layout keeps its leading space and the "IO:" label even without ports, so its own hint would
// not be zero.
QSize IoCard::sizeHint() const {
    return m_outputs.isEmpty() && m_inputs.isEmpty() ? QSize(0, 0) : QWidget::sizeHint();
}

QSize IoCard::minimumSizeHint() const {
    return m_outputs.isEmpty() && m_inputs.isEmpty() ? QSize(0, 0) : QWidget::minimumSizeHint();
}

}  // namespace tagbench::ui
