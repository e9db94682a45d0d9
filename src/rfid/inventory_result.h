#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "rfid/table_header_element.h"

namespace tagbench::rfid {

// One table row: one tag as seen by one or more inventories. Rows are handed around as shared
// pointers because the table, the selection and the merge compare them by identity and the
// services update them in place.
class InventoryResult {
public:
    virtual ~InventoryResult() = default;

    // Local time of the sighting that produced this row object.
    QDateTime timestamp;
    // Number of sightings; the merge sets it to the previous count + 1 when a row replaces an
    // older row of the same tag.
    int count = 1;

    // Cell texts for the given column names, one per name; names this kind does not know give "".
    QStringList toTableData(const QStringList& headers) const;
    // Negative, 0 or positive for ascending order of the named column. Rows of different kinds and
    // columns this kind does not offer compare as 0.
    int compareTo(const InventoryResult& other, const QString& column) const;
    // Key under which repeated sightings of the same tag merge: the EPC or the UID, exactly.
    virtual const QString& tagKey() const = 0;
    virtual QString toString() const = 0;

protected:
    explicit InventoryResult(QDateTime timestamp) : timestamp(std::move(timestamp)) {}
    InventoryResult(const InventoryResult&) = default;
    InventoryResult& operator=(const InventoryResult&) = default;

    // Cell of one column; only called for columns other than timestamp and count.
    virtual QString cell(TableColumn column) const = 0;
    // Only called with a row of the same kind, for columns other than timestamp and count.
    virtual int compareColumn(const InventoryResult& other, TableColumn column) const = 0;
    virtual bool isSameKind(const InventoryResult& other) const = 0;
};

using InventoryResultPtr = std::shared_ptr<InventoryResult>;

// Row timestamp as the table and the CSV files show it: month/day/year with unpadded month and
// day, then 24-hour time with two digits each, e.g. "3/7/2024 09:05:03".
QString formatTableTimestamp(const QDateTime& timestamp);
// Timestamp in log lines: "2024-03-07 09:05:03.000".
QString formatLogTimestamp(const QDateTime& timestamp);

// Three-way helpers shared by the row kinds. Texts compare by UTF-16 code unit, case-sensitively,
// a prefix before the longer text.
int compareTexts(const QString& a, const QString& b);
int compareNumbers(qint64 a, qint64 b);

}  // namespace tagbench::rfid
