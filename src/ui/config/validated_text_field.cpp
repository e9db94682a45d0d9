/*
 * Stacks a line edit over an error label and keeps the label in step with the outcome of the last
 * validation.
 */
#include "ui/config/validated_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/controls/plain_label.h"
#include "ui/frame/theme_palette.h"

namespace tagbench::ui {

ValidatedTextField::ValidatedTextField(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_errorLabel(plainLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_errorLabel);

    // The label starts hidden and takes no room in the layout until showError() has a message.
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setVisible(false);
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, errorColour());
    m_errorLabel->setPalette(errorPalette);
    // Room for two lines of message at most.
    m_errorLabel->setMaximumHeight(2 * m_errorLabel->fontMetrics().lineSpacing() + 2);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Validation comes before the signal, so a receiver that asks isValid() gets the answer
        // for the new text.
        if (m_whileTyping) {
            validate();
        }
        emit textChanged(text);
    });
}

void ValidatedTextField::setInputFilter(QValidator* filter) {
    m_edit->setValidator(filter);
}

void ValidatedTextField::setHint(const QString& hint) {
    m_edit->setPlaceholderText(hint);
    // The hint is the field's only label.
    m_edit->setAccessibleName(hint);
}

QString ValidatedTextField::text() const {
    return m_edit->text();
}

void ValidatedTextField::setText(const QString& text) {
    m_edit->setText(text);
}

// Without a rule every text is valid; calling an empty std::function would throw.
bool ValidatedTextField::validate() {
    showError(m_rule ? m_rule(m_edit->text()) : std::nullopt);
    return isValid();
}

void ValidatedTextField::showError(std::optional<QString> error) {
    // The error is stored first because errorText() reads it. Validity follows the presence of an
    // error, so even an empty message counts as invalid.
    m_error = std::move(error);
    m_errorLabel->setText(errorText());
    m_errorLabel->setVisible(m_error.has_value());
}

}  // namespace tagbench::ui
