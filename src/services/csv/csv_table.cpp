#include "services/csv/csv_table.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include <qcoro/qcorotimer.h>

namespace tagbench::services {

namespace {

// Work between two turns of the event loop, and how many rows pass between looks at the clock.
constexpr qint64 kSliceNs = 4'000'000;
constexpr int kRowsPerClockLook = 128;
// The size of the pieces a large text is handed on in.
constexpr qsizetype kPieceBytes = 1 << 20;

// A spreadsheet opening the file takes a cell that begins with one of these as a formula (TAB
// and CR are skipped over and what follows them is looked at).
constexpr std::u16string_view kFormulaLeads = u"=+-@\t\r";

// Control characters other than the ones quoting carries (TAB, CR, LF): C0, DEL and C1.
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    const bool c0 = u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n';
    return c0 || (u >= 0x7F && u <= 0x9F);
}

// "-61" or "-61.5", as this program writes an RSSI and its mean: a spreadsheet reads it as that
// number, formula or not.
bool isNegativeNumber(const QString& text) {
    if (text.size() < 2 || text.front() != u'-') {
        return false;
    }
    qsizetype point = -1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'.' && point < 0) {
            point = i;
        } else if (text[i] < u'0' || text[i] > u'9') {
            return false;
        }
    }
    // Digits on both sides of the point.
    return point < 0 || (point > 1 && point < text.size() - 1);
}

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
    QString cell = text;
    // Scanned before it is changed: most cells need nothing, and stay shared with the row.
    if (std::any_of(text.cbegin(), text.cend(), isControl)) {
        std::replace_if(cell.begin(), cell.end(), isControl, QChar(QChar::ReplacementCharacter));
    }
    if (!cell.isEmpty() &&
        kFormulaLeads.find(cell.front().unicode()) != std::u16string_view::npos &&
        !isNegativeNumber(cell)) {
        cell.prepend(u'\'');
    }
    const bool needsQuotes =
        cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n');
    if (!needsQuotes) {
        return cell;
    }
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + cell + u'"';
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
    QByteArray text;
    const CsvPieceSink gather = [&text](QByteArray piece) -> QCoro::Task<void> {
        text += piece;
        co_return;
    };
    co_await csvTextInPieces(std::move(columns), std::move(rows), gather);
    co_return text;
}

QCoro::Task<void> csvTextInPieces(QStringList columns, QList<rfid::InventoryResultPtr> rows,
                                  const CsvPieceSink& sink) {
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
        if (text.size() >= kPieceBytes) {
            co_await sink(std::exchange(text, {}));
        }
        if (i % kRowsPerClockLook == kRowsPerClockLook - 1 && slice.nsecsElapsed() > kSliceNs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
    }
    co_await sink(std::move(text));
}

}  // namespace tagbench::services
