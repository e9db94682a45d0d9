/*
 * Gives the reader errors their fixed or composed message texts, which the base class receives at
 * construction.
 */
#include "reader/reader_exceptions.h"

#include <utility>

namespace tagbench::reader {

ReaderTimeoutException::ReaderTimeoutException()
    : ReaderException(QStringLiteral("Command timed out!")) {}

ReaderNoTagsException::ReaderNoTagsException()
    : ReaderException(QStringLiteral("Command did not find any tags")) {}

ReaderRangeException::ReaderRangeException(QString message, RangeError rangeError)
    : ReaderException(std::move(message)), m_rangeError(rangeError) {}

// The base is initialised first, so the message is built from operation before the move empties
// it. "setQ" gives "setQ is not implemented for this reader".
UnimplementedException::UnimplementedException(QString operation)
    : rfid::TagbenchError(operation + QStringLiteral(" is not implemented for this reader")),
      m_operation(std::move(operation)) {}

}  // namespace tagbench::reader
