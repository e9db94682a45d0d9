#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

#include "rfid/tagbench_error.h"
#include "services/commission/commission_record.h"

namespace tagbench::services {

// A journal that cannot be read or written; the text names the file and the problem.
class JournalError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// The CSV file of a series: a header, then one row per note (time, serial, TID, old EPC, EPC,
// URI, result, error). A row is on disk (flushed and synced) when append returns, so a series
// killed at any moment finds in it every serial that may have reached a tag: a "writing" row
// goes down before each write, its outcome after it.
class CommissionJournal {
public:
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    static constexpr int kMaxRows = 1000000;
    static constexpr int kMaxRowLength = 4096;

    // Reads the file if it exists; a missing file is an empty journal, made on the first append.
    explicit CommissionJournal(QString path);

    const QString& path() const { return m_path; }
    // The serial's last row, if the journal holds it.
    std::optional<CommissionRecord> last(const QString& serial) const;
    bool holds(const QString& serial) const { return m_last.contains(serial); }
    // A tag this series wrote: by TID where the row has one, else by its new EPC.
    bool commissioned(const QString& tid, const QString& epc) const;
    int size() const { return static_cast<int>(m_last.size()); }

    void append(const CommissionRecord& record);

private:
    void load();
    void note(const CommissionRecord& record);

    QString m_path;
    QHash<QString, CommissionRecord> m_last;
    QSet<QString> m_tids;
    QSet<QString> m_epcs;
};

}  // namespace tagbench::services
