/*
 * Keeps a bounded queue of console lines under running numbers and folds streamed inventory lines
 * into one counted entry per prefix and second. Changes only mark the log dirty; the view then
 * calls takeChangedFrom(), which also arms the next dirty() signal.
 */
#include "services/console/protocol_log.h"

#include <QDateTime>
#include <algorithm>
#include <array>

#include "device/line_tap.h"

namespace tagbench::services {

namespace {

// The unsolicited lines of continuous inventories. "+CINV" also takes "+CINVR".
constexpr std::array<QLatin1String, 2> kStreamPrefixes{QLatin1String("+CINV"),
                                                       QLatin1String("+CMINV")};

}  // namespace

// At least 1, so add() cannot drop the entry it has just pushed, which addReceived() goes on to
// change through back().
ProtocolLog::ProtocolLog(qsizetype capacity, QObject* parent)
    : QObject(parent), m_capacity(std::max<qsizetype>(1, capacity)) {}

void ProtocolLog::attach(device::LineTap* tap) {
    connect(tap, &device::LineTap::lineSent, this, &ProtocolLog::addSent);
    connect(tap, &device::LineTap::lineReceived, this, &ProtocolLog::addReceived);
}

void ProtocolLog::addSent(const QString& line) {
    add(Direction::sent, line);
}

void ProtocolLog::addReceived(const QString& line) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (std::size_t i = 0; i < kStreamPrefixes.size(); ++i) {
        if (!line.startsWith(kStreamPrefixes[i])) {
            continue;
        }
        const qint64 open = m_openStream[i];
        // Fails for -1 and for an entry already dropped from the front. With m_first 10, open 12
        // is index 2.
        if (open >= m_first && open < endNumber()) {
            Entry& counted = m_entries[static_cast<std::size_t>(open - m_first)];
            // Whole division compares clock seconds: 1999 and 2000 ms give 1 and 2, so a new entry
            // starts.
            if (counted.msecsSinceEpoch / 1000 == now / 1000) {
                ++counted.count;
                m_changedFrom = m_changedFrom < 0 ? open : std::min(m_changedFrom, open);
                markDirty();
                return;
            }
        }
        add(Direction::received, QString(kStreamPrefixes[i]));
        m_entries.back().count = 1;
        // add() read the clock itself, perhaps a second later; the entry must carry the time that
        // was compared.
        m_entries.back().msecsSinceEpoch = now;
        m_openStream[i] = endNumber() - 1;
        return;
    }
    add(Direction::received, line);
}

void ProtocolLog::add(Direction direction, const QString& line) {
    m_entries.push_back(Entry{QDateTime::currentMSecsSinceEpoch(), direction, line, 0});
    while (static_cast<qsizetype>(m_entries.size()) > m_capacity) {
        m_entries.pop_front();
        ++m_first;
    }
    markDirty();
}

void ProtocolLog::clear() {
    // Numbering goes on, so old numbers are not reused: first 5 with 3 entries becomes 8.
    m_first = endNumber();
    m_entries.clear();
    m_changedFrom = -1;
    m_openStream[0] = m_openStream[1] = -1;
    markDirty();
}

qint64 ProtocolLog::takeChangedFrom() {
    m_dirty = false;
    const qint64 from = m_changedFrom;
    m_changedFrom = -1;
    // With entries 10 to 19, no mark gives 20, a mark of 7 (since dropped) gives 10, and 12 stays
    // 12.
    return from < m_first ? (from < 0 ? endNumber() : m_first) : from;
}

void ProtocolLog::markDirty() {
    if (!m_dirty) {
        // Set before the signal, so a slot that calls takeChangedFrom() at once leaves the flag
        // cleared for the next change.
        m_dirty = true;
        emit dirty();
    }
}

QString ProtocolLog::countedText(const Entry& entry) {
    if (entry.count == 0) {
        return entry.text;
    }
    return QStringLiteral("%1 lines: %2 in this second").arg(entry.text).arg(entry.count);
}

QString ProtocolLog::format(const Entry& entry) {
    return QStringLiteral("%1  %2  %3")
        .arg(QDateTime::fromMSecsSinceEpoch(entry.msecsSinceEpoch)
                 .toString(QStringLiteral("HH:mm:ss.zzz")),
             entry.direction == Direction::sent ? QStringLiteral("tx") : QStringLiteral("rx"),
             countedText(entry));
}

}  // namespace tagbench::services
