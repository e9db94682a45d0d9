#include "ui/tag_operations/tag_operation_fields.h"

#include <QLineEdit>

#include "ui/config/character_filter.h"
#include "ui/controls/hex_filter.h"

namespace tagbench::ui {

namespace {

// This is the message, not the number 8; the value in passwordRule() must agree with it.
const QString kPasswordLength = QStringLiteral("The password must be 8 characters long");

}  // namespace

std::optional<int> decimalValue(const QString& text) {
    bool ok = false;
    // `ok` turns false for empty text and for overflow: 2147483647 converts, 2147483648 gives
    // nothing.
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

ValidatedTextField* digitsField(const QString& hint, const QString& initialText, QWidget* parent) {
    auto* field = new ValidatedTextField(parent);
    field->setHint(hint);
    field->setInputFilter(CharacterFilter::digits(field));
    field->setText(initialText);
    return field;
}

ValidatedTextField* hexField(const QString& hint, int maxLength, QWidget* parent) {
    auto* field = new ValidatedTextField(parent);
    field->setHint(hint);
    field->setInputFilter(new HexFilteringTextInputFormatter(field));
    if (maxLength > 0) {
        field->lineEdit()->setMaxLength(maxLength);
    }
    return field;
}

ValidatedTextField* centred(ValidatedTextField* field) {
    field->lineEdit()->setAlignment(Qt::AlignCenter);
    return field;
}

ValidatedTextField::Rule exactLengthRule(QString emptyMessage, int length, QString lengthMessage) {
    return
        [emptyMessage = std::move(emptyMessage), length,
         lengthMessage = std::move(lengthMessage)](const QString& text) -> std::optional<QString> {
            if (text.isEmpty()) {
                return emptyMessage;
            }
            if (text.size() != length) {
                return lengthMessage;
            }
            return std::nullopt;
        };
}

ValidatedTextField::Rule passwordRule(QString emptyMessage) {
    return exactLengthRule(std::move(emptyMessage), 8, kPasswordLength);
}

// `original` is read at each validation, so later edits to it count; it must outlive the rule.
// Case is ignored because ab12cd34 and AB12CD34 are the same hex value.
ValidatedTextField::Rule sameAsRule(const ValidatedTextField* original, QString emptyMessage,
                                    QString mismatchMessage) {
    return [original, emptyMessage = std::move(emptyMessage),
            mismatchMessage =
                std::move(mismatchMessage)](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return emptyMessage;
        }
        if (text.compare(original->text(), Qt::CaseInsensitive) != 0) {
            return mismatchMessage;
        }
        return std::nullopt;
    };
}

ValidatedTextField::Rule optionalPasswordRule(std::function<bool()> needed, QString neededMessage) {
    return [needed = std::move(needed), neededMessage = std::move(neededMessage)](
               const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return needed() ? std::optional<QString>(neededMessage) : std::nullopt;
        }
        if (text.size() != 8) {
            return kPasswordLength;
        }
        return std::nullopt;
    };
}

ValidatedTextField::Rule repeatsRule(const ValidatedTextField* original, QString mismatchMessage) {
    return [original, mismatchMessage = std::move(mismatchMessage)](
               const QString& text) -> std::optional<QString> {
        if (text.compare(original->text(), Qt::CaseInsensitive) != 0) {
            return mismatchMessage;
        }
        return std::nullopt;
    };
}

bool validateAll(std::initializer_list<ValidatedTextField*> fields) {
    bool valid = true;
    for (ValidatedTextField* field : fields) {
        // validate() must stay on the left of &&; the other way round, the first invalid field
        // would keep the later ones from showing their messages.
        valid = field->validate() && valid;
    }
    return valid;
}

}  // namespace tagbench::ui
