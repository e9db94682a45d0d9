/*
 * Makes the field for a raw hex command and carries one such command from the field to the result
 * view.
 */
#include "ui/tag_operations/iso_request.h"

#include "ui/config/validated_text_field.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

ValidatedTextField* isoCommandField(QWidget* parent) {
    ValidatedTextField* field = hexField(QStringLiteral("Enter command"), 0, parent);
    field->setRule([](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QStringLiteral("Please enter a hex command");
        }
        return std::nullopt;
    });
    return field;
}

// The arguments are held by value in the coroutine's frame: the QPointers turn null if the widgets
// are destroyed, and the request stays callable.
QCoro::Task<void> sendIsoRequest(QPointer<ValidatedTextField> field, IsoRequest request,
                                 QPointer<ResultView> result) {
    // The null tests must precede validate().
    if (!field || !request || !field->validate()) {
        co_return;
    }
    const QString command = field->text();
    if (result) {
        result->setText(QStringLiteral("Requesting..."));
    }
    auto answer = request(command);
    const QString text = co_await answer;
    // Tested again because the view may have been destroyed during the wait.
    if (result) {
        result->setText(text);
    }
}

}  // namespace tagbench::ui
