#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

#include "ui/config/validated_text_field.h"

class QWidget;

namespace tagbench::ui {

// The text fields of the tag operation screens. Their messages appear only when a button asks
// for validation, never while the operator types.

// The number a digits field holds, or nothing when it is empty or too large for an int (a long
// run of digits must not quietly address block or byte 0).
std::optional<int> decimalValue(const QString& text);

// A field that takes only the digits 0-9, starting with `initialText`.
ValidatedTextField* digitsField(const QString& hint, const QString& initialText,
                                QWidget* parent = nullptr);
// A field that takes only hexadecimal digits, at most `maxLength` of them (0: no limit).
ValidatedTextField* hexField(const QString& hint, int maxLength = 0, QWidget* parent = nullptr);
// Writes the field's text in the middle.
ValidatedTextField* centred(ValidatedTextField* field);

// Empty text gives `emptyMessage`; any length other than `length` gives `lengthMessage`.
ValidatedTextField::Rule exactLengthRule(QString emptyMessage, int length, QString lengthMessage);
// Passwords of eight hex digits.
ValidatedTextField::Rule passwordRule(QString emptyMessage);

// A second field for a new secret (password, key), valid only when it holds what `original`
// holds, so that a slip of the finger cannot lock the operator out of a tag. Empty gives
// `emptyMessage`, any difference `mismatchMessage`.
ValidatedTextField::Rule sameAsRule(const ValidatedTextField* original, QString emptyMessage,
                                    QString mismatchMessage);

// A password to set where setting one is a choice: empty, or eight hex digits; empty gives
// `neededMessage` while `needed()` says one is required (locking needs a password).
ValidatedTextField::Rule optionalPasswordRule(std::function<bool()> needed, QString neededMessage);
// Valid when it holds what `original` holds, also when both are empty.
ValidatedTextField::Rule repeatsRule(const ValidatedTextField* original, QString mismatchMessage);

// Validates every field, so that each shows its own message, and tells whether all are valid.
bool validateAll(std::initializer_list<ValidatedTextField*> fields);

}  // namespace tagbench::ui
