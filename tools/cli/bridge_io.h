#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

namespace tagbench::cli {

// The readers tell nothing when an input changes, so the bridge asks for the inputs at an
// interval and publishes a state that differs from the one it published last. This keeps that
// bookkeeping; the reader side runs the reads.
class InputWatch {
public:
    explicit InputWatch(std::chrono::milliseconds interval) : m_interval(interval) {}

    // A (re)connect: watching when an interval is set and the reader has inputs, the first read
    // due at once and published whatever it finds.
    void restart(bool readerHasInputs);
    bool watching() const { return m_watching; }
    bool due() const;
    // `limit`, or less when a read falls due before it.
    std::chrono::milliseconds waitAtMost(std::chrono::milliseconds limit) const;

    // A read is starting (a poll or a command): the next poll is one interval later.
    void reading() { m_lastRead.start(); }
    // The inputs as read: the pins (counted from 1) that differ from the state last published,
    // or nothing when there is nothing to publish.
    std::optional<QStringList> note(const QList<bool>& inputs);
    // How the read ended: empty when the inputs were read, else why not. True when reads work
    // again after a failure.
    bool noteOutcome(const QString& error);
    // Why the last read failed, empty when it did not: the same again is not told on every poll.
    const QString& failure() const { return m_failure; }

private:
    std::chrono::milliseconds m_interval;
    bool m_watching = false;
    bool m_fresh = false;
    QString m_failure;
    QElapsedTimer m_lastRead;
    // What the consumers saw last, kept across reconnects.
    std::optional<QList<bool>> m_published;
};

// The smallest and largest poll interval a configuration may give (0 turns polling off).
inline constexpr int kMinInputPollMs = 50;
inline constexpr int kMaxInputPollMs = 60000;

// {"1": 0, "2": 1}: levels by pin counted from 1, 1 = high.
nlohmann::ordered_json pinLevelsJson(const QList<bool>& levels);

// The payload of an io message: {"reader", "time", "runId", "inputs", "changed"}.
QByteArray inputMessage(const QString& reader, const QString& runId, const QString& time,
                        const QList<bool>& inputs, const QStringList& changed);

// The output a set-output command drives: index counted from 0.
struct OutputLevel {
    int index = 0;
    bool high = false;
};

// Reads "pin" (1 to `outputs`) and "level" (0, 1, "low" or "high") of a set-output command;
// throws CommandFailure with one line naming the field and what it may be.
OutputLevel parseOutputLevel(const nlohmann::json& body, int outputs);

}  // namespace tagbench::cli
