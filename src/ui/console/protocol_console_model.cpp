/*
 * Presents the protocol log as a table whose rows are a window of consecutive entry numbers, from
 * m_first up to but not including m_end. The log's dirty signal starts a single-shot timer, and
 * catchUp() then moves the window to the log's current range in one batch: removals at the front,
 * changes, insertions at the end. Between batches the log may run ahead, so data() and rowText()
 * check a number against the log before fetching its entry.
 */
#include "ui/console/protocol_console_model.h"

#include <QDateTime>
#include <algorithm>

#include "services/console/protocol_log.h"

namespace tagbench::ui {

ProtocolConsoleModel::ProtocolConsoleModel(services::ProtocolLog& log, QObject* parent)
    : QAbstractTableModel(parent),
      m_log(log),
      m_first(log.firstNumber()),
      m_end(log.firstNumber()) {
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &ProtocolConsoleModel::catchUp);
    connect(&m_log, &services::ProtocolLog::dirty, this, [this] {
        // A running timer is left alone; restarting it would let steady traffic postpone the batch
        // again and again.
        if (!m_frame.isActive()) {
            m_frame.start();
        }
    });
    // The window starts empty, so this call inserts what the log already holds.
    catchUp();
}

void ProtocolConsoleModel::catchUp() {
    m_frame.stop();
    const qint64 changedFrom = m_log.takeChangedFrom();
    const qint64 first = m_log.firstNumber();
    const qint64 end = m_log.endNumber();
    if (first > m_first) {
        // With entries 10 to 19 shown and a log now starting at 13, rows 0 to 2 go. With a log
        // starting at 25, all ten go and both bounds move to 25.
        const qint64 gone = std::min(first, m_end) - m_first;
        if (gone > 0) {
            beginRemoveRows({}, 0, static_cast<int>(gone - 1));
            m_first += gone;
            endRemoveRows();
        }
        if (m_first < first) {
            // Everything shown went and more: nothing left to remove.
            m_first = m_end = first;
        }
    }
    // Only rows already shown are announced as changed; newer ones arrive with the insertion
    // below.
    if (changedFrom < m_end && m_end > m_first) {
        const int from = static_cast<int>(std::max(changedFrom, m_first) - m_first);
        emit dataChanged(index(from, 0), index(static_cast<int>(m_end - m_first - 1), lineColumn));
    }
    if (end > m_end) {
        // Qt's row range is inclusive: a window of 10 to 19 and an end of 23 insert rows 10 to 12.
        beginInsertRows({}, static_cast<int>(m_end - m_first), static_cast<int>(end - m_first - 1));
        m_end = end;
        endInsertRows();
    }
    emit batchApplied();
}

int ProtocolConsoleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_end - m_first);
}

int ProtocolConsoleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ProtocolConsoleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const qint64 number = m_first + index.row();
    if (number < m_log.firstNumber() || number >= m_log.endNumber()) {
        return {};
    }
    const services::ProtocolLog::Entry& entry = m_log.entry(number);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case timeColumn:
                return QDateTime::fromMSecsSinceEpoch(entry.msecsSinceEpoch)
                    .toString(QStringLiteral("HH:mm:ss.zzz"));
            case directionColumn:
                return entry.direction == services::ProtocolLog::Direction::sent
                           ? QStringLiteral("tx")
                           : QStringLiteral("rx");
            default:
                return services::ProtocolLog::countedText(entry);
        }
    }
    return {};
}

QVariant ProtocolConsoleModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case timeColumn:
            return QStringLiteral("Time");
        case directionColumn:
            return QStringLiteral("Dir");
        default:
            return QStringLiteral("Line");
    }
}

QString ProtocolConsoleModel::rowText(int row) const {
    const qint64 number = m_first + row;
    if (row < 0 || number < m_log.firstNumber() || number >= m_log.endNumber()) {
        return {};
    }
    return services::ProtocolLog::format(m_log.entry(number));
}

}  // namespace tagbench::ui
