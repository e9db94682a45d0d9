/*
 * Keeps a series' history as a CSV log that only grows, with three in-memory indexes beside it.
 * Construction replays the file row by row through note(), and append() feeds the same note() once
 * its row is on disk, so lookups give the same answers after a restart as during the run. Lookups
 * never touch the file. A file that breaks the format or the limits throws from the constructor,
 * so no half-loaded journal exists.
 */
#include "services/commission/commission_journal.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "services/csv/csv_table.h"

namespace tagbench::services {

namespace {

// Must match the number of cells append() writes and the indexes load() reads, 0 to 7.
constexpr int kColumns = 8;
const QString kHeader = QStringLiteral("time,serial,tid,oldEpc,epc,uri,result,error");

// The cells of one CSV line: quoted cells may hold commas and doubled quotes.
std::optional<QStringList> csvCells(QStringView line) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"' && cell.isEmpty()) {
            quoted = true;
        } else if (c == u',') {
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    // The last cell has no comma after it, so it is added here. A row with an empty error ends in
    // a comma and still gives eight cells.
    cells.append(cell);
    return cells;
}

}  // namespace

QString resultWord(CommissionRecord::Result result) {
    switch (result) {
        case CommissionRecord::Result::writing:
            return QStringLiteral("writing");
        case CommissionRecord::Result::written:
            return QStringLiteral("written");
        case CommissionRecord::Result::skipped:
            return QStringLiteral("skipped");
        case CommissionRecord::Result::failed:
            return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}

// Compares against resultWord() so that the two directions cannot drift apart. On an unknown word
// result keeps its old value.
bool resultFromWord(const QString& word, CommissionRecord::Result& result) {
    for (const auto candidate :
         {CommissionRecord::Result::writing, CommissionRecord::Result::written,
          CommissionRecord::Result::skipped, CommissionRecord::Result::failed}) {
        if (resultWord(candidate) == word) {
            result = candidate;
            return true;
        }
    }
    return false;
}

CommissionJournal::CommissionJournal(QString path) : m_path(std::move(path)) {
    load();
}

void CommissionJournal::load() {
    QFile file(m_path);
    if (!file.exists()) {
        return;
    }
    // Checked before readAll(), which would take the whole file into memory.
    if (file.size() > kMaxBytes) {
        throw JournalError(
            QStringLiteral("Journal %1 is larger than %2 bytes").arg(m_path).arg(kMaxBytes));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw JournalError(
            QStringLiteral("Cannot read journal %1: %2").arg(m_path, file.errorString()));
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    int rows = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || (i == 0 && line == kHeader)) {
            continue;
        }
        // A row cut short by a crash while it was written is the last one; it was never synced,
        // so its serial never reached a tag.
        const bool lastLine = i == lines.size() - 1;
        const std::optional<QStringList> cells = csvCells(line);
        CommissionRecord record;
        // The order matters: the cell count is checked before at(6) is read. resultFromWord also
        // fills record.result here, which is why it is not set again below.
        const bool complete = cells && cells->size() == kColumns &&
                              resultFromWord(cells->at(6), record.result) &&
                              line.size() <= kMaxRowLength;
        if (!complete) {
            if (lastLine) {
                continue;
            }
            throw JournalError(
                QStringLiteral("Journal %1, line %2: not a journal row").arg(m_path).arg(i + 1));
        }
        // Counts data rows only, not the header or blank lines; row 1000001 is the first one
        // refused.
        if (++rows > kMaxRows) {
            throw JournalError(
                QStringLiteral("Journal %1 has more than %2 rows").arg(m_path).arg(kMaxRows));
        }
        // The time is not validated: text that does not parse gives an invalid QDateTime and the
        // row still counts.
        record.time = QDateTime::fromString(cells->at(0), Qt::ISODateWithMs);
        record.serial = cells->at(1);
        record.tid = cells->at(2);
        record.oldEpc = cells->at(3);
        record.epc = cells->at(4);
        record.uri = cells->at(5);
        record.error = cells->at(7);
        note(record);
    }
}

// Must see rows in file order, since a later row replaces the serial's earlier one: "writing"
// followed by "written" leaves "written". The TID and EPC sets only grow, and only from written
// rows, so a failed tag is not in them.
void CommissionJournal::note(const CommissionRecord& record) {
    m_last.insert(record.serial, record);
    if (record.result == CommissionRecord::Result::written) {
        if (!record.tid.isEmpty()) {
            m_tids.insert(record.tid);
        }
        m_epcs.insert(record.epc);
    }
}

// Either match is enough: a tag with an unknown TID still counts when it shows an EPC this journal
// wrote.
bool CommissionJournal::commissioned(const QString& tid, const QString& epc) const {
    if (!tid.isEmpty() && m_tids.contains(tid)) {
        return true;
    }
    return m_epcs.contains(epc);
}

std::optional<CommissionRecord> CommissionJournal::last(const QString& serial) const {
    const auto found = m_last.constFind(serial);
    if (found == m_last.cend()) {
        return std::nullopt;
    }
    return *found;
}

void CommissionJournal::append(const CommissionRecord& record) {
    QFile file(m_path);
    // An existing but empty file gets the header too.
    const bool fresh = !file.exists() || QFileInfo(m_path).size() == 0;
    if (!file.open(QIODevice::Append)) {
        throw JournalError(
            QStringLiteral("Cannot write journal %1: %2").arg(m_path, file.errorString()));
    }
    QByteArray bytes;
    if (fresh) {
        bytes += kHeader.toUtf8() + '\n';
    }
    // The order here is the file format: load() reads the cells back by position.
    const QStringList cells{record.time.toString(Qt::ISODateWithMs),
                            record.serial,
                            record.tid,
                            record.oldEpc,
                            record.epc,
                            record.uri,
                            resultWord(record.result),
                            record.error};
    QStringList quoted;
    for (const QString& cell : cells) {
        quoted.append(csvCell(cell));
    }
    bytes += quoted.join(u',').toUtf8() + '\n';
    // The row must be on the disk before the next serial starts: a crash afterwards must not
    // let that serial go to a second tag.
    const bool written =
        file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!written) {
        throw JournalError(
            QStringLiteral("Cannot write journal %1: %2").arg(m_path, file.errorString()));
    }
    // Only after the sync, so the indexes never hold a row that append() reported as failed.
    note(record);
}

}  // namespace tagbench::services
