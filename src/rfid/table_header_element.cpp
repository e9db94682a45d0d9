#include "rfid/table_header_element.h"

namespace tagbench::rfid {

TableColumn tableColumnFromName(QStringView name) {
    for (const auto& entry : enumValues<TableColumn>()) {
        if (entry.value != TableColumn::other && entry.value != TableColumn::antennaCount &&
            name == entry.text) {
            return entry.value;
        }
    }
    return antennaOfColumn(name) > 0 ? TableColumn::antennaCount : TableColumn::other;
}

TableColumnKey tableColumnKey(QStringView name) {
    const TableColumn column = tableColumnFromName(name);
    return {column, column == TableColumn::antennaCount ? antennaOfColumn(name) : 0};
}

QString antennaColumnName(int antenna) {
    return protocolWord(TableColumn::antennaCount) + QString::number(antenna);
}

int antennaOfColumn(QStringView name) {
    const QLatin1String prefix = enumEntry(TableColumn::antennaCount).word;
    if (!name.startsWith(prefix)) {
        return 0;
    }
    const QStringView digits = name.sliced(prefix.size());
    // Only the names antennaColumnName() makes: no sign, no leading zero.
    if (digits.isEmpty() || digits.size() > 2 || digits.front() == u'0') {
        return 0;
    }
    int antenna = 0;
    for (const QChar digit : digits) {
        if (digit < u'0' || digit > u'9') {
            return 0;
        }
        antenna = antenna * 10 + (digit.unicode() - u'0');
    }
    return antenna <= kMaxAntennaColumns ? antenna : 0;
}

bool isOptionalColumn(QStringView name) {
    switch (tableColumnFromName(name)) {
        case TableColumn::decoded:
        case TableColumn::firstSeen:
        case TableColumn::rssiMin:
        case TableColumn::rssiMean:
        case TableColumn::rssiMax:
        case TableColumn::antennaCount:
            return true;
        default:
            return false;
    }
}

}  // namespace tagbench::rfid
