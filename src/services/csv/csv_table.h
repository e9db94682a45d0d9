#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include <qcoro/qcorotask.h>

#include "rfid/inventory_result.h"

namespace tagbench::services {

// The tag table as CSV text (UTF-8): the column names, then one line per row with the row's cells
// for those columns, lines separated by "\n" and the last line without a line end; a table
// without rows is its header line and one "\n".
QByteArray csvText(const QStringList& columns, const QList<rfid::InventoryResultPtr>& rows);
// The same text, built a few milliseconds at a time with the event loop running in between, so
// that writing a table of 100,000 rows never holds up the window. The rows are the ones listed at
// the call.
QCoro::Task<QByteArray> csvTextInSlices(QStringList columns, QList<rfid::InventoryResultPtr> rows);
// The same text handed on in pieces of about a megabyte as it is made, each awaited before the
// next is built, so that the text of a large table is never held whole.
using CsvPieceSink = std::function<QCoro::Task<void>(QByteArray piece)>;
QCoro::Task<void> csvTextInPieces(QStringList columns, QList<rfid::InventoryResultPtr> rows,
                                  const CsvPieceSink& sink);

// One cell as the file holds it. A cell holding a comma, a double quote, CR or LF is quoted, its
// quotes doubled; an HF UID is the reader's whole answer and may hold a comma, which would
// otherwise shift the later columns. Tag texts come from the reader, so a spreadsheet must not run
// them: a cell beginning with "=", "+", "-", "@", TAB or CR gets a leading "'", except a negative
// number such as an RSSI of "-61" or a mean of "-61.5", which stays a number. Control characters
// other than TAB, CR and LF (C0, DEL, C1) become U+FFFD, so they never reach the file and their
// place still shows. Every other cell stands as it is.
QString csvCell(const QString& text);

}  // namespace tagbench::services
