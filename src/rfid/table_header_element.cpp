/*
 * Resolves header names to columns by an exact, case-sensitive match on the table's texts, so
 * "uid" does not find the UID column.
 */
#include "rfid/table_header_element.h"

namespace tagbench::rfid {

TableColumn tableColumnFromName(QStringView name) {
    for (const auto& entry : enumValues<TableColumn>()) {
        if (entry.value != TableColumn::other && name == entry.text) {
            return entry.value;
        }
    }
    return TableColumn::other;
}

bool isOptionalColumn(QStringView name) {
    return tableColumnFromName(name) == TableColumn::decoded;
}

}  // namespace tagbench::rfid
