#pragma once

#include <cstdint>
#include <memory>

#include "rfid/inventory_result.h"
#include "rfid/uhf_tag.h"

namespace tagbench::rfid {

class UhfInventoryResult final : public InventoryResult {
    // What the sightings before this row object gathered; an empty range while it is the first.
    // A first row stands for all of its `count` sightings. Declared first, the two fill the last
    // bytes of the base.
    std::int16_t m_earlierRssiMin = INT16_MAX;
    std::int16_t m_earlierRssiMax = INT16_MIN;

public:
    // One is made per sighting: pass one timestamp for a whole batch rather than reading the
    // clock per row.
    UhfInventoryResult(UhfTag tag, int lastAntenna,
                       QDateTime timestamp = QDateTime::currentDateTime(), int count = 1);

    UhfTag tag;
    // Antenna (from 1) of this sighting; 0 when the reader named none.
    int lastAntenna = 0;

    // The signal range of all sightings of the tag so far, this one included, and their mean over
    // `count` sightings.
    int rssiMin() const;
    int rssiMax() const;
    double rssiMean() const;

    void continueFrom(const InventoryResult& previous) override;

    // "EPC", "Decoded" when wanted, then "TID" and "RSSI" when wanted, "RSSI min", "RSSI mean",
    // "RSSI max" (with RSSI) and "First seen" with the history, "Timestamp", "Last Antenna" when
    // wanted, "Count", then "Ant 1" up to the given number of antenna columns.
    static QStringList getTableHeaders(bool withTid, bool withRssi, bool withLastAntenna,
                                       bool withDecoded = false, bool withHistory = false,
                                       int antennaColumns = 0);

    // The pure-identity URI of the EPC, or empty when the EPC follows no scheme the decoder knows.
    // Decoded once per EPC text: sorting a large table asks for it many times per row.
    const QString& decodedEpc() const;

    const QString& tagKey() const override { return tag.epc; }
    std::optional<double> sortNumber(TableColumnKey column) const override;
    QString toString() const override;

protected:
    QString cell(TableColumn column) const override;
    int compareColumn(const InventoryResult& other, TableColumn column) const override;
    bool isSameKind(const InventoryResult& other) const override;
    qint64 sightingsOnAntenna(int antenna) const override;

private:
    struct DecodedEpc {
        QString from;
        QString uri;
    };
    bool isContinued() const { return m_earlierRssiMin <= m_earlierRssiMax; }
    qint64 rssiSum() const;

    // Without m_earlierAntennas, the antenna all earlier sightings came from.
    std::int16_t m_earlierAntenna = 0;
    std::int64_t m_earlierRssiSum = 0;
    // Only for a tag seen on several antennas: [0] holds how many antennas follow, then the
    // sightings on antenna 1, 2, ... before this row.
    std::unique_ptr<std::int32_t[]> m_earlierAntennas;
    // Made when first asked for: few rows are.
    mutable std::unique_ptr<DecodedEpc> m_decoded;
};

}  // namespace tagbench::rfid
