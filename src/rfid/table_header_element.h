#pragma once

#include <QString>
#include <QStringView>
#include <memory>

#include "rfid/enum_table.h"

namespace tagbench::rfid {

// The columns an inventory row can render. `other` stands for any name no row kind knows.
enum class TableColumn {
    uid,
    tagType,
    epc,
    tid,
    rssi,
    timestamp,
    lastAntenna,
    count,
    decoded,
    firstSeen,
    rssiMin,
    rssiMean,
    rssiMax,
    // "Ant 1", "Ant 2", ...: one column per antenna, the sightings on it.
    antennaCount,
    other
};

template <>
struct EnumTable<TableColumn> {
    using L = QLatin1String;
    static constexpr std::array entries{
        EnumEntry<TableColumn>{TableColumn::uid, L("uid"), L("UID"), L("UID")},
        EnumEntry<TableColumn>{TableColumn::tagType, L("tagType"), L("Tag Type"), L("Tag Type")},
        EnumEntry<TableColumn>{TableColumn::epc, L("epc"), L("EPC"), L("EPC")},
        EnumEntry<TableColumn>{TableColumn::tid, L("tid"), L("TID"), L("TID")},
        EnumEntry<TableColumn>{TableColumn::rssi, L("rssi"), L("RSSI"), L("RSSI")},
        EnumEntry<TableColumn>{TableColumn::timestamp, L("timestamp"), L("Timestamp"),
                               L("Timestamp")},
        EnumEntry<TableColumn>{TableColumn::lastAntenna, L("lastAntenna"), L("Last Antenna"),
                               L("Last Antenna")},
        EnumEntry<TableColumn>{TableColumn::count, L("count"), L("Count"), L("Count")},
        EnumEntry<TableColumn>{TableColumn::decoded, L("decoded"), L("Decoded"), L("Decoded")},
        EnumEntry<TableColumn>{TableColumn::firstSeen, L("firstSeen"), L("First seen"),
                               L("First seen")},
        EnumEntry<TableColumn>{TableColumn::rssiMin, L("rssiMin"), L("RSSI min"), L("RSSI min")},
        EnumEntry<TableColumn>{TableColumn::rssiMean, L("rssiMean"), L("RSSI mean"),
                               L("RSSI mean")},
        EnumEntry<TableColumn>{TableColumn::rssiMax, L("rssiMax"), L("RSSI max"), L("RSSI max")},
        // The word is the prefix of the numbered names.
        EnumEntry<TableColumn>{TableColumn::antennaCount, L("antennaCount"), L("Ant "), L("Ant ")},
        EnumEntry<TableColumn>{TableColumn::other, L("other"), L(""), L("")},
    };
};

// The column a header name stands for; `other` for names no row kind offers.
TableColumn tableColumnFromName(QStringView name);
// A column named once for comparing many rows by it: the column and, for a count per antenna,
// the antenna.
struct TableColumnKey {
    TableColumn column = TableColumn::other;
    int antenna = 0;
};
TableColumnKey tableColumnKey(QStringView name);
// "Ant 1" for antenna 1; antennaOfColumn() gives the antenna back, or 0 for any other name.
QString antennaColumnName(int antenna);
int antennaOfColumn(QStringView name);
// The most antennas that get a column of their own.
inline constexpr int kMaxAntennaColumns = 64;
// Columns a reader offers that stay hidden until the operator picks them in the column chooser,
// and that the CSV files carry only while they are shown.
bool isOptionalColumn(QStringView name);

// One selectable table column. Compared by identity: the inventory service keeps one element per
// column and the column chooser hands those same objects back, so they travel as shared pointers.
struct TableHeaderElement {
    QString name;
};

using TableHeaderElementPtr = std::shared_ptr<const TableHeaderElement>;

}  // namespace tagbench::rfid
