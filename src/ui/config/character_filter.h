#pragma once

#include <QString>
#include <QValidator>

namespace tagbench::ui {

// Keeps only the characters of an allowed set in a text field: every other typed or pasted
// character is dropped and the rest of the input stays as it was.
class CharacterFilter : public QValidator {
    Q_OBJECT
public:
    explicit CharacterFilter(QString allowed, QObject* parent = nullptr);

    // The decimal digits 0-9.
    static CharacterFilter* digits(QObject* parent = nullptr);

    void setAllowed(QString allowed) { m_allowed = std::move(allowed); }
    const QString& allowed() const { return m_allowed; }

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    QString m_allowed;
};

}  // namespace tagbench::ui
