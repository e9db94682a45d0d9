// The tag table written as CSV reads back cell for cell through a reader written apart from the
// writer, following RFC 4180, for any cell texts: quotes, commas, CR, LF, control characters and
// non-ASCII included. Each cell reads back as its text made safe for a spreadsheet (below), and
// no control character other than TAB, CR and LF is anywhere in the file.
#include <QRegularExpression>
#include <algorithm>

#include "fuzz_support.h"
#include "rfid/uhf_inventory_result.h"
#include "services/csv/csv_table.h"

using namespace tagbench;

namespace {

using Table = QList<QStringList>;

// RFC 4180: records end at CRLF or LF (a final line end is optional), fields are separated by
// commas, a field in double quotes may hold commas, line ends and doubled quotes.
std::optional<Table> readCsv(const QString& text) {
    Table table;
    QStringList record;
    QString field;
    bool quoted = false;
    bool afterQuote = false;
    qsizetype i = 0;
    const auto endRecord = [&] {
        record << field;
        table << record;
        record.clear();
        field.clear();
    };
    while (i < text.size()) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    i += 2;
                    continue;
                }
                quoted = false;
                afterQuote = true;
            } else {
                field += c;
            }
            ++i;
            continue;
        }
        if (c == u',') {
            record << field;
            field.clear();
            afterQuote = false;
        } else if (c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            i += c == u'\r' ? 1 : 0;
            endRecord();
            afterQuote = false;
        } else if (c == u'"' && field.isEmpty() && !afterQuote) {
            quoted = true;
        } else if (c == u'"' || c == u'\r' || afterQuote) {
            return std::nullopt;  // a quote inside a plain field, or text after a closing quote
        } else {
            field += c;
        }
        ++i;
    }
    if (quoted) {
        return std::nullopt;
    }
    if (!field.isEmpty() || !record.isEmpty() || afterQuote) {
        endRecord();
    }
    return table;
}

// Control characters other than TAB, CR and LF: C0, DEL and C1.
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || (u >= 0x7F && u <= 0x9F);
}

// What a cell text must read back as: control characters shown as U+FFFD, and a "'" before a
// text that a spreadsheet would take for a formula (its first character one of = + - @ TAB CR),
// unless the text is a negative number such as "-61" or "-61.5".
QString madeSafe(QString text) {
    for (QChar& c : text) {
        if (isControl(c)) {
            c = QChar::ReplacementCharacter;
        }
    }
    static const QRegularExpression negativeNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("-[0-9]+(\\.[0-9]+)?")));
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()) &&
        !negativeNumber.match(text).hasMatch()) {
        text.prepend(u'\'');
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    QList<rfid::InventoryResultPtr> rows;
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 5, 3));
    while (!input.atEnd() && rows.size() < 64) {
        rfid::UhfTag tag;
        tag.epc = QString::fromUtf8(input.until('\0'));
        // Counted rather than ended by NUL, so that NUL reaches a cell too.
        tag.tid = QString::fromUtf8(input.bytes(input.byte() % 64));
        tag.rssi = -int(input.byte());
        rows << std::make_shared<rfid::UhfInventoryResult>(std::move(tag), input.byte() % 5, when);
    }
    const QStringList columns = rfid::UhfInventoryResult::getTableHeaders(true, true, true);

    const QString text = QString::fromUtf8(services::csvText(columns, rows));
    FUZZ_REQUIRE(std::none_of(text.cbegin(), text.cend(), isControl));
    const auto table = readCsv(text);
    FUZZ_REQUIRE(table.has_value());
    FUZZ_REQUIRE(table->size() == rows.size() + 1);
    FUZZ_REQUIRE(table->first() == columns);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList expected = rows[i]->toTableData(columns);
        for (QString& cell : expected) {
            cell = madeSafe(cell);
        }
        FUZZ_REQUIRE(table->at(i + 1) == expected);
    }
    return 0;
}
