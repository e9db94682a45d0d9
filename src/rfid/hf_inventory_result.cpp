#include "rfid/hf_inventory_result.h"

namespace tagbench::rfid {

HfInventoryResult::HfInventoryResult(HfTag tag, QDateTime timestamp, int count)
    : InventoryResult(std::move(timestamp)), tag(std::move(tag)) {
    // The base constructor takes only the timestamp and leaves the count at 1, so it is set here.
    this->count = count;
}

QStringList HfInventoryResult::getTableHeaders(bool withHistory) {
    QStringList headers = {protocolWord(TableColumn::uid), protocolWord(TableColumn::tagType)};
    if (withHistory) {
        headers.append(protocolWord(TableColumn::firstSeen));
    }
    headers.append({protocolWord(TableColumn::timestamp), protocolWord(TableColumn::count)});
    return headers;
}

QString HfInventoryResult::toString() const {
    return QStringLiteral("{tag: ") + tag.toString() + QStringLiteral(", timestamp: ") +
           formatLogTimestamp(timestamp) + QStringLiteral(", count: ") + QString::number(count) +
           QLatin1Char('}');
}

QString HfInventoryResult::cell(TableColumn column) const {
    switch (column) {
        case TableColumn::uid:
            return tag.uid;
        case TableColumn::tagType:
            return displayText(tag.tagType);
        default:
            return QString();
    }
}

int HfInventoryResult::compareColumn(const InventoryResult& other, TableColumn column) const {
    // The unchecked cast relies on compareTo having called isSameKind first; with another row kind
    // it would be undefined behaviour.
    const auto& hf = static_cast<const HfInventoryResult&>(other);
    switch (column) {
        case TableColumn::uid:
            return compareTexts(tag.uid, hf.tag.uid);
        case TableColumn::tagType:
            // By the text the operator sees, so equal-looking types sort together.
            return compareTexts(displayText(tag.tagType), displayText(hf.tag.tagType));
        default:
            return 0;
    }
}

bool HfInventoryResult::isSameKind(const InventoryResult& other) const {
    // The pointer form of the cast yields null for another row kind instead of throwing.
    return dynamic_cast<const HfInventoryResult*>(&other) != nullptr;
}

}  // namespace tagbench::rfid
