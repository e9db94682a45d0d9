#pragma once

#include "rfid/hf_tag.h"
#include "rfid/inventory_result.h"

namespace tagbench::rfid {

class HfInventoryResult final : public InventoryResult {
public:
    // The default timestamp is evaluated at each call, so a row built without one carries its
    // construction time.
    explicit HfInventoryResult(HfTag tag, QDateTime timestamp = QDateTime::currentDateTime(),
                               int count = 1);

    HfTag tag;

    // "UID", "Tag Type", "First seen" with the history, "Timestamp", "Count".
    static QStringList getTableHeaders(bool withHistory = false);

    // Refers into this row's own tag, so the reference must not outlive the row.
    const QString& tagKey() const override { return tag.uid; }
    QString toString() const override;

protected:
    QString cell(TableColumn column) const override;
    int compareColumn(const InventoryResult& other, TableColumn column) const override;
    bool isSameKind(const InventoryResult& other) const override;
};

}  // namespace tagbench::rfid
