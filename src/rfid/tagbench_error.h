#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tagbench::rfid {

// The base of TagBench's own exceptions: a message and its UTF-8 form for what(). The bytes
// belong to the exception and are shared by its copies, so what() stays valid as long as any
// copy lives, also after the exception it was read from is gone.
class TagbenchError : public std::exception {
public:
    explicit TagbenchError(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

protected:
    // For an exception whose what() is a longer form of its message: ArgumentError's message
    // "Must not be null" reads "Invalid argument (value): Must not be null" there.
    TagbenchError(QString message, const QString& whatText);

private:
    QString m_message;
    QByteArray m_what;
};

// Text of an exception for a log line or a notice: what() of a std::exception (every
// TagbenchError included) read as UTF-8, "unknown error" for anything else that was thrown, and
// "no error" for a null pointer.
QString describeException(const std::exception_ptr& error);

}  // namespace tagbench::rfid
