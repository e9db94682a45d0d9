/*
 * Supplies the UHF side of an inventory row: column headers, cell texts, sort comparisons and log
 * text. Cells and comparisons switch over the same five columns, and both take the decoded one
 * from decodedEpc(), which fills its cache inside a const method. Timestamp and count have no case
 * in either switch and give an empty text or 0 there.
 */
#include "rfid/uhf_inventory_result.h"

#include "rfid/epc_decoder.h"

namespace tagbench::rfid {

UhfInventoryResult::UhfInventoryResult(UhfTag tag, int lastAntenna, QDateTime timestamp, int count)
    : InventoryResult(std::move(timestamp)), tag(std::move(tag)), lastAntenna(lastAntenna) {
    // count belongs to the base class, so the initializer list cannot name it.
    this->count = count;
}

QStringList UhfInventoryResult::getTableHeaders(bool withTid, bool withRssi, bool withLastAntenna,
                                                bool withDecoded) {
    // Array order is header order, so a flag drops its column without moving the others: withTid
    // alone gives epc, tid, timestamp, count.
    const std::pair<TableColumn, bool> columns[] = {
        {TableColumn::epc, true},       {TableColumn::decoded, withDecoded},
        {TableColumn::tid, withTid},    {TableColumn::rssi, withRssi},
        {TableColumn::timestamp, true}, {TableColumn::lastAntenna, withLastAntenna},
        {TableColumn::count, true},
    };
    QStringList headers;
    for (const auto& [column, wanted] : columns) {
        if (wanted) {
            headers.append(protocolWord(column));
        }
    }
    return headers;
}

const QString& UhfInventoryResult::decodedEpc() const {
    // The EPC is a public field that an EPC write changes in place, so the cache is keyed by it.
    if (m_decodedFrom.isNull() || m_decodedFrom != tag.epc) {
        m_decoded = decodeEpcUri(tag.epc);
        // Qt treats a null QString as equal to an empty one, so only isNull() marks a cache not
        // yet filled. Storing a null EPC as a non-null empty text keeps such a tag from being
        // decoded on every call.
        m_decodedFrom = tag.epc.isNull() ? QStringLiteral("") : tag.epc;
    }
    return m_decoded;
}

QString UhfInventoryResult::toString() const {
    return QStringLiteral("{tag: ") + tag.toString() + QStringLiteral(", timestamp: ") +
           formatLogTimestamp(timestamp) + QStringLiteral(", lastAntenna: ") +
           QString::number(lastAntenna) + QStringLiteral(", count: ") + QString::number(count) +
           QLatin1Char('}');
}

QString UhfInventoryResult::cell(TableColumn column) const {
    switch (column) {
        case TableColumn::epc:
            return tag.epc;
        case TableColumn::tid:
            return tag.tid;
        case TableColumn::rssi:
            return QString::number(tag.rssi);
        case TableColumn::lastAntenna:
            return QString::number(lastAntenna);
        case TableColumn::decoded:
            return decodedEpc();
        default:
            return QString();
    }
}

int UhfInventoryResult::compareColumn(const InventoryResult& other, TableColumn column) const {
    // The cast is unchecked: other must be a UhfInventoryResult, the question isSameKind()
    // answers.
    const auto& uhf = static_cast<const UhfInventoryResult&>(other);
    switch (column) {
        case TableColumn::epc:
            return compareTexts(tag.epc, uhf.tag.epc);
        case TableColumn::tid:
            return compareTexts(tag.tid, uhf.tag.tid);
        case TableColumn::rssi:
            return compareNumbers(tag.rssi, uhf.tag.rssi);
        case TableColumn::lastAntenna:
            return compareNumbers(lastAntenna, uhf.lastAntenna);
        case TableColumn::decoded:
            return compareTexts(decodedEpc(), uhf.decodedEpc());
        default:
            return 0;
    }
}

bool UhfInventoryResult::isSameKind(const InventoryResult& other) const {
    return dynamic_cast<const UhfInventoryResult*>(&other) != nullptr;
}

}  // namespace tagbench::rfid
