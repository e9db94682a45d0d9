#pragma once

#include <QString>

#include "rfid/tagbench_error.h"

namespace tagbench::rfid {

// A missing or unusable argument, named after the argument ("value", "membank"). what() is the
// text form, message() the bare message.
class ArgumentError : public TagbenchError {
public:
    ArgumentError(QString argumentName, QString message);
    const QString& argumentName() const { return m_argumentName; }
    // "Invalid argument (value): Must not be null"
    QString toString() const;

private:
    QString m_argumentName;
};

}  // namespace tagbench::rfid
