/*
 * Decides whether a text fits a configuration element and which characters its field accepts.
 * Offered values are checked first, so that the operator gets a message naming them; a text that
 * passes still goes through the element's own check. Possible values are asked for on each call,
 * so the answer follows the siblings as they are now.
 */
#include "ui/config/config_text_rule.h"

#include <QStringList>

namespace tagbench::ui {

namespace {

const QString kSeparator = QStringLiteral(",");

// Stops at the first piece that is not offered. With 1, 2 and 3 offered, "1,4" gives a message
// listing all three; with 1 to 16 offered, "1,17" gives one naming only 1 and 16. Pieces are
// compared as they are, so "1, 2" fails on the space and "1," on its empty last piece.
std::optional<QString> listError(const QStringList& possible, const QString& text) {
    const QStringList pieces = text.split(kSeparator);
    for (const QString& piece : pieces) {
        if (possible.contains(piece)) {
            continue;
        }
        if (possible.size() < 5) {
            return QStringLiteral("Only the following values are valid: ") +
                   possible.join(QStringLiteral(", "));
        }
        return QStringLiteral("Only values between ") + possible.first() + QStringLiteral(" and ") +
               possible.last() + QStringLiteral(" are valid");
    }
    return std::nullopt;
}

// Needs a non-empty list, which configTextError has checked before the call.
std::optional<QString> offeredError(const rfid::ConfigElement& element,
                                    const QStringList& possible) {
    if (element.kind() == rfid::ConfigElement::Kind::number) {
        return QStringLiteral("Value must be between ") + possible.first() +
               QStringLiteral(" and ") + possible.last();
    }
    return QStringLiteral("Value must be one of ") + possible.join(QStringLiteral(", "));
}

}  // namespace

std::optional<QString> configTextError(const rfid::ConfigElement& element,
                                       const rfid::ConfigElementList& siblings,
                                       const QString& text) {
    const QStringList possible = element.possibleValueTexts(siblings);
    if (!possible.isEmpty()) {
        if (element.kind() == rfid::ConfigElement::Kind::list) {
            if (std::optional<QString> error = listError(possible, text)) {
                return error;
            }
        } else if (!possible.contains(text)) {
            return offeredError(element, possible);
        }
    }
    // The element's own check: a number field without offered values still takes only a
    // number, list items must parse.
    return element.valueError(text, siblings);
}

std::optional<QString> configInputCharacters(const rfid::ConfigElement& element,
                                             const rfid::ConfigElementList& siblings) {
    switch (element.kind()) {
        case rfid::ConfigElement::Kind::number:
            return QStringLiteral("0123456789");
        case rfid::ConfigElement::Kind::list:
            // Offered values 1, 2 and 10 give "1210,"; the filter uses it as a set, so repeats do
            // no harm.
            return element.possibleValueTexts(siblings).join(QString()) + kSeparator;
        default:
            return std::nullopt;
    }
}

}  // namespace tagbench::ui
