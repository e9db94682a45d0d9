/*
 * Filters by rewriting the input in place and then accepting it, so a field never sees a rejected
 * or intermediate state from this validator.
 */
#include "ui/config/character_filter.h"

namespace tagbench::ui {

CharacterFilter::CharacterFilter(QString allowed, QObject* parent)
    : QValidator(parent), m_allowed(std::move(allowed)) {}

CharacterFilter* CharacterFilter::digits(QObject* parent) {
    return new CharacterFilter(QStringLiteral("0123456789"), parent);
}

QValidator::State CharacterFilter::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (!m_allowed.contains(input[i])) {
            continue;
        }
        kept.append(input[i]);
        // Keeps the cursor behind the same character: with digits allowed, "1a2b" and cursor 3
        // become "12" and cursor 2.
        if (i < pos) {
            ++keptBeforeCursor;
        }
    }
    input = kept;
    pos = keptBeforeCursor;
    return Acceptable;
}

void CharacterFilter::fixup(QString& input) const {
    int pos = 0;
    validate(input, pos);
}

}  // namespace tagbench::ui
