#include "rfid/argument_error.h"

namespace tagbench {

ArgumentError::ArgumentError(QString argumentName, QString message)
    : m_argumentName(std::move(argumentName)),
      m_message(std::move(message)),
      m_what(toString().toUtf8()) {}

QString ArgumentError::toString() const {
    return QStringLiteral("Invalid argument (") + m_argumentName + QStringLiteral("): ") +
           m_message;
}

}  // namespace tagbench
