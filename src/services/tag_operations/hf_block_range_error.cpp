/*
 * Turns a reader's range error into a TagbenchError with a readable message, and keeps the error
 * itself for callers that need the limits.
 */
#include "services/tag_operations/hf_block_range_error.h"

#include <QString>

namespace tagbench::services {

namespace {

QString describe(const reader::RangeError& error) {
    const QString value = QString::number(error.invalidValue);
    // Both limits are dereferenced below, so with either missing only the value is named.
    if (!error.start || !error.end) {
        return QStringLiteral("RangeError: Invalid value: ") + value;
    }
    return QStringLiteral("RangeError: Invalid value: Not in inclusive range %1..%2: %3")
        .arg(*error.start)
        .arg(*error.end)
        .arg(value);
}

}  // namespace

HfBlockRangeError::HfBlockRangeError(reader::RangeError rangeError)
    : rfid::TagbenchError(describe(rangeError)), m_rangeError(rangeError) {}

}  // namespace tagbench::services
