/*
 * Builds the error for a bad argument, using one helper so that the text given to the base class
 * and toString agree.
 */
#include "rfid/argument_error.h"

#include <utility>

namespace tagbench::rfid {

namespace {

QString textOf(const QString& argumentName, const QString& message) {
    return QStringLiteral("Invalid argument (") + argumentName + QStringLiteral("): ") + message;
}

}  // namespace

// The base is initialised before the member, so textOf still sees argumentName before it is moved.
ArgumentError::ArgumentError(QString argumentName, QString message)
    : TagbenchError(message, textOf(argumentName, message)),
      m_argumentName(std::move(argumentName)) {}

QString ArgumentError::toString() const {
    return textOf(m_argumentName, message());
}

}  // namespace tagbench::rfid
