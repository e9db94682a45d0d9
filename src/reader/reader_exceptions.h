#pragma once

#include <QString>
#include <optional>

#include "rfid/tagbench_error.h"

namespace tagbench::reader {

// The errors of reader operations. `message()` is the one line shown to the operator.
class ReaderException : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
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
class UnimplementedException : public rfid::TagbenchError {
public:
    // The message is "<operation> is not implemented for this reader".
    explicit UnimplementedException(QString operation);
    const QString& operation() const { return m_operation; }

private:
    QString m_operation;
};

}  // namespace tagbench::reader
