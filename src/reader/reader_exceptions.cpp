#include "reader/reader_exceptions.h"

namespace tagbench {

ReaderException::ReaderException(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

ReaderTimeoutException::ReaderTimeoutException()
    : ReaderException(QStringLiteral("Command timed out!")) {}

ReaderNoTagsException::ReaderNoTagsException()
    : ReaderException(QStringLiteral("Command did not find any tags")) {}

ReaderRangeException::ReaderRangeException(QString message, RangeError rangeError)
    : ReaderException(std::move(message)), m_rangeError(rangeError) {}

UnimplementedException::UnimplementedException(QString operation)
    : m_operation(std::move(operation)), m_what(message().toUtf8()) {}

QString UnimplementedException::message() const {
    return m_operation + QStringLiteral(" is not implemented for this reader");
}

}  // namespace tagbench
