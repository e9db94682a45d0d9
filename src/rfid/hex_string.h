#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

#include "rfid/tagbench_error.h"

namespace tagbench::rfid {

// Raised for text that should have been hexadecimal. Its text form starts with "FormatException: "
// so it reads well when a reader wraps it into its own error.
class FormatException : public TagbenchError {
public:
    using TagbenchError::TagbenchError;
    QString toString() const { return QStringLiteral("FormatException: ") + message(); }
};

// Reads pairs of hex digits (either case) into bytes; a trailing single character is ignored.
// Throws FormatException for a pair that is not hexadecimal.
QByteArray hexStringToBytes(QStringView text);
// As hexStringToBytes, but nothing instead of an exception; for parsing reader lines.
std::optional<QByteArray> tryHexStringToBytes(QStringView text);
// Whether every character is a hex digit (either case); true for the empty text.
bool isHexDigits(QStringView text);
// Every byte as two upper-case hex digits, without separators.
QString toHexString(const QByteArray& bytes);

}  // namespace tagbench::rfid
