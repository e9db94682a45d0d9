#pragma once

#include <QObject>
#include <QString>
#include <deque>

namespace tagbench::device {
class LineTap;
}  // namespace tagbench::device

namespace tagbench::services {

// The lines of the protocol console: every line sent and received, with its wall-clock time to
// the millisecond. The lines a continuous inventory streams ("+CINV", "+CMINV" and their
// relatives) are not kept one by one: each second of them becomes one entry counting them, so a
// stream of thousands of lines a second costs a comparison and an increment per line.
//
// Entries are numbered from the first ever kept; the oldest go once there are more than
// `capacity`. Nothing is announced per line: a reader of the log asks for what changed, at its
// own pace (the console's view does so once per frame).
class ProtocolLog final : public QObject {
    Q_OBJECT
public:
    enum class Direction { sent, received };
    struct Entry {
        qint64 msecsSinceEpoch = 0;
        Direction direction = Direction::received;
        // The line; for a counted entry, the prefix of the lines it counts.
        QString text;
        // 0 for a single line, else the number of streamed lines in this entry's second.
        int count = 0;
    };

    static constexpr qsizetype kDefaultCapacity = 5000;

    explicit ProtocolLog(qsizetype capacity = kDefaultCapacity, QObject* parent = nullptr);

    void attach(device::LineTap* tap);
    void addSent(const QString& line);
    void addReceived(const QString& line);
    void clear();

    // Entry numbers: [firstNumber(), endNumber()).
    qint64 firstNumber() const { return m_first; }
    qint64 endNumber() const { return m_first + static_cast<qint64>(m_entries.size()); }
    const Entry& entry(qint64 number) const { return m_entries.at(number - m_first); }
    // The lowest entry number whose count grew since the last takeChangedFrom(); endNumber()
    // when none did. Resets the mark.
    qint64 takeChangedFrom();

    // The line with its time and direction, as the console copies it.
    static QString format(const Entry& entry);
    static QString countedText(const Entry& entry);

signals:
    // Emitted once when the log changes after takeChangedFrom() was called, not per line.
    void dirty();

private:
    void add(Direction direction, const QString& line);
    void markDirty();

    qsizetype m_capacity;
    std::deque<Entry> m_entries;
    qint64 m_first = 0;
    qint64 m_changedFrom = -1;
    bool m_dirty = false;
    // The open counted entry of each streamed prefix, as an entry number (-1: none).
    qint64 m_openStream[2] = {-1, -1};
};

}  // namespace tagbench::services
