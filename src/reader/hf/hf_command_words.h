#pragma once

#include <QString>

namespace tagbench::reader {

// The forms arguments take in HF commands.

inline QString flagWord(bool flag) {
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

// AFI and DSFID: two lower-case hexadecimal digits.
inline QString hexByteWord(int value) {
    return QString::number(value, 16).rightJustified(2, u'0');
}

inline bool isByteValue(int value) {
    return value >= 0 && value <= 255;
}

// Arguments of a command, separated by commas. (Variadic rather than an initializer list, which
// g++ 12 mishandles inside co_await expressions.)
template <typename... Rest>
QString commandArguments(const QString& first, const Rest&... rest) {
    QString arguments = first;
    ((arguments += u',', arguments += rest), ...);
    return arguments;
}

}  // namespace tagbench::reader
