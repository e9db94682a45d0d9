#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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
    // Local time of the tag's first sighting: the timestamp until the row continues an older one.
    QDateTime firstSeen;
    // Number of sightings; the merge sets it to the previous count + 1 when a row replaces an
    // older row of the same tag.
    int count = 1;

    // Makes this row the next sighting of the tag of `previous` (a row of the same kind): it
    // takes over what the earlier sightings gathered (the first sighting, the count and, for
    // rows that have them, the signal range and the sightings per antenna) and adds its own one.
    virtual void continueFrom(const InventoryResult& previous);

    // Cell texts for the given column names, one per name; names this kind does not know give "".
    QStringList toTableData(const QStringList& headers) const;
    // Negative, 0 or positive for ascending order of the named column. Rows of different kinds and
    // columns this kind does not offer compare as 0.
    int compareTo(const InventoryResult& other, const QString& column) const;
    // The same with the column named once, for sorts and comparisons of many rows.
    int compareTo(const InventoryResult& other, TableColumnKey column) const;
    // The value a numeric column sorts by (rows of one kind compare as their numbers do), or
    // nothing for a column of text, of time or one this kind does not offer.
    virtual std::optional<double> sortNumber(TableColumnKey column) const;
    // Key under which repeated sightings of the same tag merge: the EPC or the UID, exactly.
    virtual const QString& tagKey() const = 0;
    virtual QString toString() const = 0;

protected:
    explicit InventoryResult(QDateTime timestamp)
        : timestamp(std::move(timestamp)), firstSeen(this->timestamp) {}
    InventoryResult(const InventoryResult&) = default;
    InventoryResult& operator=(const InventoryResult&) = default;

    // Cell of one column; only called for columns other than timestamp, first seen, count and
    // the antenna counts.
    virtual QString cell(TableColumn column) const = 0;
    // Only called with a row of the same kind, for the columns cell() is called for that have no
    // sort number.
    virtual int compareColumn(const InventoryResult& other, TableColumn column) const = 0;
    // Sightings of the tag on the antenna (from 1), or -1 for kinds that know no antennas.
    virtual qint64 sightingsOnAntenna(int) const { return -1; }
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
int compareTimes(const QDateTime& a, const QDateTime& b);

}  // namespace tagbench::rfid
