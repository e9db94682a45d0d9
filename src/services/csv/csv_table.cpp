#include "services/csv/csv_table.h"

#include <QElapsedTimer>
#include <chrono>

#include <qcoro/qcorotimer.h>

namespace tagbench::services {

namespace {

// Work between two turns of the event loop, and how many rows pass between looks at the clock.
constexpr qint64 kSliceNs = 4'000'000;
constexpr int kRowsPerClockLook = 128;

QString csvLine(const QStringList& cells) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += u',';
        }
        line += csvCell(cells[i]);
    }
    return line;
}

}  // namespace

QString csvCell(const QString& text) {
    const bool needsQuotes =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!needsQuotes) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray csvText(const QStringList& columns, const QList<rfid::InventoryResultPtr>& rows) {
    QString text = csvLine(columns);
    if (rows.isEmpty()) {
        text += u'\n';
    }
    for (const rfid::InventoryResultPtr& row : rows) {
        text += u'\n';
        text += csvLine(row->toTableData(columns));
    }
    return text.toUtf8();
}

QCoro::Task<QByteArray> csvTextInSlices(QStringList columns, QList<rfid::InventoryResultPtr> rows) {
    // UTF-8 as it goes: half the memory of the text, and no conversion of the whole at the end.
    QByteArray text = csvLine(columns).toUtf8();
    if (rows.isEmpty()) {
        text += '\n';
    }
    QElapsedTimer slice;
    slice.start();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        text += '\n';
        text += csvLine(rows[i]->toTableData(columns)).toUtf8();
        if (i % kRowsPerClockLook == kRowsPerClockLook - 1 && slice.nsecsElapsed() > kSliceNs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
    }
    co_return text;
}

}  // namespace tagbench::services
