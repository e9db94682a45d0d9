/*
 * Strict parsers for command arguments: unusable text yields an empty optional or false, and
 * refuse() words the answer.
 */
#include "at_arguments.h"

namespace tagbench::sim {

std::optional<int> decimalArgument(const QByteArray& text, int min, int max) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Characters are checked first because toInt() alone would also accept a leading plus sign or
    // surrounding blanks. A minus sign counts only in front of something, so "-" fails and "-5"
    // passes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-' && text.size() > 1)) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // A number too large for int clears ok and is refused like one outside min..max.
    if (!ok || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<QList<int>> decimalList(const QList<QByteArray>& fields, int min, int max,
                                      int minCount, int maxCount) {
    if (fields.size() < minCount || fields.size() > maxCount) {
        return std::nullopt;
    }
    QList<int> values;
    for (const QByteArray& field : fields) {
        const auto value = decimalArgument(field, min, max);
        // One bad entry voids the whole list: "5,,7" fails on its empty middle field.
        if (!value) {
            return std::nullopt;
        }
        values.append(*value);
    }
    return values;
}

std::optional<bool> bitArgument(const QByteArray& text) {
    if (text == "0") {
        return false;
    }
    if (text == "1") {
        return true;
    }
    return std::nullopt;
}

// Odd lengths pass; only the characters and emptiness are checked.
bool isHex(const QByteArray& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        const bool digit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) {
            return false;
        }
    }
    return true;
}

bool refuse(Reply& reply, const QByteArray& name, const QByteArray& reason) {
    reply.add("+" + name + ": <" + reason + ">");
    return false;
}

}  // namespace tagbench::sim
