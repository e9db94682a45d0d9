/*
 * Turns an option's text into a checked number or hex string, or throws a UsageError that names
 * the option and quotes the rejected text.
 */
#include "invocation.h"

#include <QRegularExpression>

#include "usage_error.h"

namespace tagbench::cli {

int Invocation::number(const QString& option, int minimum) const {
    bool ok = false;
    const QString value = text(option);
    const int parsed = value.toInt(&ok, 10);
    // An absent option reads as empty text and fails here too. With a minimum of 1, "0" parses but
    // is still refused.
    if (!ok || parsed < minimum) {
        throw UsageError(QStringLiteral("%1 needs a whole number of at least %2, not \"%3\"")
                             .arg(option)
                             .arg(minimum)
                             .arg(value));
    }
    return parsed;
}

// "E280" passes; "E28" has half a byte left over and is refused, as is empty text.
QString Invocation::hex(const QString& option) const {
    static const QRegularExpression pattern(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    const QString value = text(option);
    if (!pattern.match(value).hasMatch()) {
        throw UsageError(
            QStringLiteral("%1 needs pairs of hex digits, not \"%2\"").arg(option, value));
    }
    return value;
}

}  // namespace tagbench::cli
