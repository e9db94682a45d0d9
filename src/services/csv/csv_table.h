#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "rfid/inventory_result.h"

namespace tagbench {

// The tag table as CSV text (UTF-8): the column names, then one line per row with the row's cells
// for those columns, lines separated by "\n" and the last line without a line end; a table
// without rows is its header line and one "\n".
QByteArray csvText(const QStringList& columns, const QList<InventoryResultPtr>& rows);

// A cell holding a comma, a double quote, CR or LF is quoted, its quotes doubled; an HF UID is
// the reader's whole answer and may hold a comma, which would otherwise shift the later columns.
// Every other cell stands as it is.
QString csvCell(const QString& text);

}  // namespace tagbench
