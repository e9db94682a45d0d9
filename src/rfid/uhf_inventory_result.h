#pragma once

#include "rfid/inventory_result.h"
#include "rfid/uhf_tag.h"

namespace tagbench::rfid {

class UhfInventoryResult final : public InventoryResult {
public:
    // One is made per sighting: pass one timestamp for a whole batch rather than reading the
    // clock per row.
    UhfInventoryResult(UhfTag tag, int lastAntenna,
                       QDateTime timestamp = QDateTime::currentDateTime(), int count = 1);

    UhfTag tag;
    // Antenna (from 1) of this sighting; 0 when the reader named none.
    int lastAntenna = 0;

    // "EPC", "Decoded" when wanted, then "TID" and "RSSI" when wanted, "Timestamp", "Last
    // Antenna" when wanted, "Count".
    static QStringList getTableHeaders(bool withTid, bool withRssi, bool withLastAntenna,
                                       bool withDecoded = false);

    // The pure-identity URI of the EPC, or empty when the EPC follows no scheme the decoder knows.
    // Decoded once per EPC text: sorting a large table asks for it many times per row.
    const QString& decodedEpc() const;

    const QString& tagKey() const override { return tag.epc; }
    QString toString() const override;

protected:
    QString cell(TableColumn column) const override;
    int compareColumn(const InventoryResult& other, TableColumn column) const override;
    bool isSameKind(const InventoryResult& other) const override;

private:
    mutable QString m_decodedFrom;
    mutable QString m_decoded;
};

}  // namespace tagbench::rfid
