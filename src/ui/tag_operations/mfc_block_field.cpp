/*
 * Builds the block number field and reads its number back. The builder limits the length and
 * refuses empty text; the reader counts on both.
 */
#include "ui/tag_operations/mfc_block_field.h"

#include <QLineEdit>

#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

// Nine digits reach 999999999, below the int limit of 2147483647; a tenth digit could pass it.
constexpr int kBlockDigits = 9;

}  // namespace

ValidatedTextField* mfcBlockField(QWidget* parent) {
    auto* field = digitsField(QStringLiteral("Enter block"), QString(), parent);
    field->setObjectName(QStringLiteral("blockField"));
    field->lineEdit()->setMaxLength(kBlockDigits);
    field->setRule([](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QStringLiteral("Please enter a block");
        }
        return std::nullopt;
    });
    return field;
}

// Text that yields no number reads as block 0, which is also a block number, so validate first.
int mfcBlock(const ValidatedTextField* field) {
    return decimalValue(field->text()).value_or(0);
}

}  // namespace tagbench::ui
