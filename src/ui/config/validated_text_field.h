#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QValidator;

namespace tagbench::ui {

// A single-line text field with its validation message underneath. The rule answers an error
// text for an invalid text and nothing for a valid one. Validation runs when validate() is
// called, and also after every change of the text when the field validates while typing.
class ValidatedTextField : public QWidget {
    Q_OBJECT
public:
    using Rule = std::function<std::optional<QString>(const QString& text)>;

    explicit ValidatedTextField(QWidget* parent = nullptr);

    void setRule(Rule rule) { m_rule = std::move(rule); }
    void setValidatesWhileTyping(bool on) { m_whileTyping = on; }
    // The field does not own the filter unless it is its parent.
    void setInputFilter(QValidator* filter);
    void setHint(const QString& hint);

    QString text() const;
    void setText(const QString& text);

    // Runs the rule, shows or clears the message and tells whether the text is valid.
    bool validate();
    // The outcome of the last validation (true before the first).
    bool isValid() const { return !m_error.has_value(); }
    // The message shown under the field, empty when there is none.
    QString errorText() const { return m_error.value_or(QString()); }

    QLineEdit* lineEdit() const { return m_edit; }

signals:
    // Every change of the text, after the validation that runs while typing.
    void textChanged(const QString& text);

private:
    void showError(std::optional<QString> error);

    QLineEdit* m_edit;
    QLabel* m_errorLabel;
    std::optional<QString> m_error;
    Rule m_rule;
    bool m_whileTyping = false;
};

}  // namespace tagbench::ui
