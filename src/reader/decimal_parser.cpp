/*
 * Reads a text into an int digit by digit in a wider type, giving up at the first character or
 * value that does not fit.
 */
#include "reader/decimal_parser.h"

#include <limits>

namespace tagbench::reader {

std::optional<int> parseDecimal(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        i = 1;
    }
    // Catches both an empty text and a lone sign.
    if (i == text.size()) {
        return std::nullopt;
    }
    // Accumulate negatively so that the int minimum is readable too.
    constexpr long long kMin = std::numeric_limits<int>::min();
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 - (c - u'0');
        // Checking after each digit keeps value far from the long long limits, however long the
        // text is.
        if (value < kMin) {
            return std::nullopt;
        }
    }
    if (!negative) {
        value = -value;
        // 2147483648 passes the loop as a negative number but is too large as a positive int.
        if (value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

}  // namespace tagbench::reader
