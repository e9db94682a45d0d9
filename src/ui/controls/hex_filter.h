#pragma once

#include <QValidator>

namespace tagbench::ui {

// Keeps only hexadecimal digits (either case) in a text field: every other typed or pasted
// character is dropped, the rest of the input stays as it was.
class HexFilteringTextInputFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

}  // namespace tagbench::ui
