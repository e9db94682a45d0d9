/*
 * Decides whether the text typed for a configuration element may be applied and which characters
 * its field accepts. configTextError first compares the text with the possible values the element
 * has among its siblings, then, for a list, tries the text on a copy. configInputCharacters looks
 * at single characters alone, so text made up only of accepted ones can still be refused.
 */
#include "ui/config/config_text_rule.h"

#include <QStringList>
#include <exception>

#include "rfid/argument_error.h"
#include "rfid/hex_string.h"

namespace tagbench::ui {

namespace {

const QString kSeparator = QStringLiteral(",");

// Applying the text to a throw-away copy: a piece the element cannot parse must be refused here
// rather than escape from the edit.
std::optional<QString> parseError(const rfid::ConfigElement& element, const QString& text) {
    const rfid::ConfigElementPtr probe = element.copy();
    try {
        probe->setValueByString(text);
    } catch (const rfid::FormatException& error) {
        return error.message();
    } catch (const rfid::ArgumentError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// Needs a non-empty possible list, since the message takes its first and last entry. The split
// keeps empty pieces and nothing is trimmed, so with the values 1 and 2 the text "1,,2" fails on
// its empty piece and "1, 2" fails on " 2".
std::optional<QString> listError(const QStringList& possible, const QString& text) {
    const QStringList pieces = text.split(kSeparator);
    for (const QString& piece : pieces) {
        if (possible.contains(piece)) {
            continue;
        }
        // Up to four values are listed in full; from five on only the two ends are named, though
        // the check above still wants an exact match.
        if (possible.size() < 5) {
            return QStringLiteral("Only the following values are valid: ") +
                   possible.join(QStringLiteral(", "));
        }
        return QStringLiteral("Only values between ") + possible.first() + QStringLiteral(" and ") +
               possible.last() + QStringLiteral(" are valid");
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> configTextError(const rfid::ConfigElement& element,
                                       const rfid::ConfigElementList& siblings,
                                       const QString& text) {
    const QStringList possible = element.possibleValueTexts(siblings);
    const bool isList = element.kind() == rfid::ConfigElement::Kind::list;
    if (possible.isEmpty()) {
        return isList ? parseError(element, text) : std::nullopt;
    }
    if (isList) {
        std::optional<QString> error = listError(possible, text);
        return error ? error : parseError(element, text);
    }
    if (possible.contains(text)) {
        return std::nullopt;
    }
    if (element.kind() == rfid::ConfigElement::Kind::number) {
        return QStringLiteral("Value must be between ") + possible.first() +
               QStringLiteral(" and ") + possible.last();
    }
    return QStringLiteral("Value must be one of ") + possible.join(QStringLiteral(", "));
}

std::optional<QString> configInputCharacters(const rfid::ConfigElement& element,
                                             const rfid::ConfigElementList& siblings) {
    switch (element.kind()) {
        case rfid::ConfigElement::Kind::number:
            return QStringLiteral("0123456789");
        case rfid::ConfigElement::Kind::list:
            // Values 1, 2 and 10 give the characters "1210,", the separator included.
            return element.possibleValueTexts(siblings).join(QString()) + kSeparator;
        default:
            return std::nullopt;
    }
}

}  // namespace tagbench::ui
