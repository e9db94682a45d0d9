/*
 * Fills an exception's text and its UTF-8 bytes once, at construction, and turns a stored
 * exception back into text by rethrowing it.
 */
#include "rfid/tagbench_error.h"

#include <utility>

namespace tagbench::rfid {

// The bytes come from m_message, as the parameter has been moved from; m_message must stay
// declared first.
TagbenchError::TagbenchError(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

TagbenchError::TagbenchError(QString message, const QString& whatText)
    : m_message(std::move(message)), m_what(whatText.toUtf8()) {}

QString describeException(const std::exception_ptr& error) {
    if (!error) {
        return QStringLiteral("no error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace tagbench::rfid
