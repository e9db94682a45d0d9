#pragma once

#include <QLatin1String>
#include <QLoggingCategory>
#include <QString>
#include <optional>
#include <utility>

namespace tagbench::reader {

// What reading one answer line gave: a value; nothing, for a line of another shape (dropped
// without a word, as before); or a rejection, for a line of the right shape whose values are
// unreadable or out of bounds, with the reason in words.
template <typename T>
struct LineVerdict {
    std::optional<T> value;
    QLatin1String rejection;

    static LineVerdict of(T v) { return {std::move(v), {}}; }
    static LineVerdict none() { return {}; }
    static LineVerdict rejected(QLatin1String why) { return {std::nullopt, why}; }

    bool isRejected() const { return !rejection.isEmpty(); }
};

// The lines of one answer or round that were skipped for their values. A reader may send
// thousands of them: the log gets one line per answer or round with the count and the first
// reason, not one per line.
class RejectedLines {
public:
    // The value of a verdict; a rejection is counted.
    template <typename T>
    std::optional<T> take(LineVerdict<T> verdict) {
        if (verdict.isRejected()) {
            add(verdict.rejection);
        }
        return std::move(verdict.value);
    }

    void add(QLatin1String reason);
    qsizetype count() const { return m_count; }

    using LogCategory = const QLoggingCategory& (*)();
    // One warning for the lines skipped since the last report, nothing when none were; counting
    // starts again. For the answer to a command (named by its text) or for an inventory round.
    void reportAnswer(LogCategory category, QLatin1String command);
    void reportRound(LogCategory category);

private:
    void report(LogCategory category, const QString& where);

    qsizetype m_count = 0;
    QLatin1String m_firstReason;
};

}  // namespace tagbench::reader
