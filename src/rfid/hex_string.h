#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <exception>
#include <optional>

namespace tagbench {

// Raised for text that should have been hexadecimal. Its text form starts with "FormatException: "
// so it reads well when a reader wraps it into its own error.
class FormatException : public std::exception {
public:
    explicit FormatException(QString message);
    const QString& message() const { return m_message; }
    QString toString() const { return QStringLiteral("FormatException: ") + m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Reads pairs of hex digits (either case) into bytes; a trailing single character is ignored.
// Throws FormatException for a pair that is not hexadecimal.
QByteArray hexStringToBytes(QStringView text);
// As hexStringToBytes, but nothing instead of an exception; for parsing reader lines.
std::optional<QByteArray> tryHexStringToBytes(QStringView text);
// Every byte as two upper-case hex digits, without separators.
QString toHexString(const QByteArray& bytes);

}  // namespace tagbench
