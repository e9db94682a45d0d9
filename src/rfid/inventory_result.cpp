#include "rfid/inventory_result.h"

namespace tagbench::rfid {

void InventoryResult::continueFrom(const InventoryResult& previous) {
    // A sighting adds exactly one, whatever count the reader gave the new row.
    count = previous.count + 1;
    firstSeen = previous.firstSeen;
}

QStringList InventoryResult::toTableData(const QStringList& headers) const {
    QStringList cells;
    cells.reserve(headers.size());
    for (const QString& header : headers) {
        const TableColumn column = tableColumnFromName(header);
        switch (column) {
            case TableColumn::timestamp:
                cells.append(formatTableTimestamp(timestamp));
                break;
            case TableColumn::firstSeen:
                cells.append(formatTableTimestamp(firstSeen));
                break;
            case TableColumn::count:
                cells.append(QString::number(count));
                break;
            case TableColumn::antennaCount: {
                const qint64 sightings = sightingsOnAntenna(antennaOfColumn(header));
                cells.append(sightings < 0 ? QString() : QString::number(sightings));
                break;
            }
            case TableColumn::other:
                cells.append(QString());
                break;
            default:
                cells.append(cell(column));
        }
    }
    return cells;
}

int InventoryResult::compareTo(const InventoryResult& other, const QString& column) const {
    return compareTo(other, tableColumnKey(column));
}

int InventoryResult::compareTo(const InventoryResult& other, TableColumnKey column) const {
    if (!isSameKind(other)) {
        return 0;
    }
    if (const std::optional<double> mine = sortNumber(column)) {
        const double theirs = other.sortNumber(column).value_or(0);
        return *mine < theirs ? -1 : (theirs < *mine ? 1 : 0);
    }
    const TableColumn which = column.column;
    switch (which) {
        case TableColumn::timestamp:
            return compareTimes(timestamp, other.timestamp);
        case TableColumn::firstSeen:
            return compareTimes(firstSeen, other.firstSeen);
        case TableColumn::count:
        case TableColumn::antennaCount:
        case TableColumn::other:
            return 0;
        default:
            return compareColumn(other, which);
    }
}

std::optional<double> InventoryResult::sortNumber(TableColumnKey column) const {
    switch (column.column) {
        case TableColumn::count:
            return count;
        case TableColumn::antennaCount: {
            const qint64 sightings = sightingsOnAntenna(column.antenna);
            return sightings < 0 ? std::nullopt : std::optional<double>(sightings);
        }
        default:
            return std::nullopt;
    }
}

QString formatTableTimestamp(const QDateTime& timestamp) {
    // Built by hand: the table renders this for every visible row on every refresh, and a format
    // string would be parsed each time.
    const QDate date = timestamp.date();
    const QTime time = timestamp.time();
    QString text;
    // Room for the longest text with a four-digit year, such as "12/31/2024 23:59:59": ten
    // characters of date, a space and eight of time.
    text.reserve(19);
    text += QString::number(date.month());
    text += QLatin1Char('/');
    text += QString::number(date.day());
    text += QLatin1Char('/');
    text += QString::number(date.year());
    text += QLatin1Char(' ');
    const int parts[] = {time.hour(), time.minute(), time.second()};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            text += QLatin1Char(':');
        }
        // Tens and units are written separately, so minute 5 becomes "05".
        text += QLatin1Char(static_cast<char>('0' + parts[i] / 10));
        text += QLatin1Char(static_cast<char>('0' + parts[i] % 10));
    }
    return text;
}

QString formatLogTimestamp(const QDateTime& timestamp) {
    return timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

int compareTexts(const QString& a, const QString& b) {
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compareTimes(const QDateTime& a, const QDateTime& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace tagbench::rfid
