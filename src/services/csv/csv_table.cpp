#include "services/csv/csv_table.h"

namespace tagbench {

namespace {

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

QByteArray csvText(const QStringList& columns, const QList<InventoryResultPtr>& rows) {
    QString text = csvLine(columns);
    if (rows.isEmpty()) {
        text += u'\n';
    }
    for (const InventoryResultPtr& row : rows) {
        text += u'\n';
        text += csvLine(row->toTableData(columns));
    }
    return text.toUtf8();
}

}  // namespace tagbench
