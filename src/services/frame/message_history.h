#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "services/frame/message_area.h"

namespace tagbench::services {

// The last operator messages with the time each was raised, oldest first, so that a message
// that left the screen after its few seconds can still be read and copied.
class MessageHistory {
public:
    static constexpr qsizetype kCapacity = 200;

    struct Entry {
        QDateTime time;
        OperatorMessage message;
        // Why it failed as the reader or the program gave it, kept beside the operator's line;
        // empty when there is none.
        QString reason;
    };

    // Drops the oldest message once the history is full.
    void record(const OperatorMessage& message, const QDateTime& time, const QString& reason = {});
    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // One line per message, oldest first: "2026-12-14 15:30:02  Error  Failed to …", followed
    // by "  (reason: …)" where there is one. Line breaks inside a message become blanks, so that
    // each message stays one line.
    QString toText() const;
    static QString lineOf(const Entry& entry);

private:
    QList<Entry> m_entries;
};

}  // namespace tagbench::services
