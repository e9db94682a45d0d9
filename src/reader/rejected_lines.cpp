/*
 * Counts the lines skipped for their values and keeps the first reason, until a report writes both
 * in one warning and resets them.
 */
#include "reader/rejected_lines.h"

namespace tagbench::reader {

void RejectedLines::add(QLatin1String reason) {
    // Later reasons are counted but not kept.
    if (m_count == 0) {
        m_firstReason = reason;
    }
    ++m_count;
}

void RejectedLines::reportAnswer(LogCategory category, QLatin1String command) {
    if (m_count > 0) {
        report(category, QLatin1String("the answer to ") + command);
    }
}

void RejectedLines::reportRound(LogCategory category) {
    if (m_count > 0) {
        report(category, QStringLiteral("the inventory round"));
    }
}

void RejectedLines::report(LogCategory category, const QString& where) {
    qCWarning(category).noquote() << QStringLiteral("Skipped %1 line(s) of %2 (first: %3)")
                                         .arg(m_count)
                                         .arg(where, m_firstReason);
    // Without the reset, the next answer or round would report these lines again.
    m_count = 0;
    m_firstReason = {};
}

}  // namespace tagbench::reader
