#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace tagbench {

// The errors of reader operations. `message()` is the one line shown to the operator.
class ReaderException : public std::exception {
public:
    explicit ReaderException(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

class ReaderTimeoutException : public ReaderException {
public:
    ReaderTimeoutException();
};

class ReaderNoTagsException : public ReaderException {
public:
    ReaderNoTagsException();
};

// A block number outside the tag's range; the bounds are absent when the reader's line does not
// name them as numbers.
struct RangeError {
    int invalidValue = 0;
    std::optional<int> start;
    std::optional<int> end;
};

class ReaderRangeException : public ReaderException {
public:
    ReaderRangeException(QString message, RangeError rangeError);
    const RangeError& rangeError() const { return m_rangeError; }

private:
    RangeError m_rangeError;
};

// Raised by the operations of reader families that are recognised but not driven. Deliberately
// not a ReaderException, so callers can tell "not supported" from "the reader failed".
class UnimplementedException : public std::exception {
public:
    explicit UnimplementedException(QString operation);
    const QString& operation() const { return m_operation; }
    QString message() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_operation;
    QByteArray m_what;
};

}  // namespace tagbench
