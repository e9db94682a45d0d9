/*
 * Keeps the running statistics of one UHF tag in its newest table row and renders, sorts and
 * compares that row. Each row holds its own sighting plus a summary of those before it, which
 * continueFrom() takes over from the previous row; the RSSI and antenna getters join the two parts
 * on demand. A row that continues nothing counts its own values `count` times instead. The summary
 * relies on `count` covering the earlier sightings plus this one.
 */
#include "rfid/uhf_inventory_result.h"

#include <algorithm>

#include "rfid/epc_decoder.h"
#include "rfid/table_header_element.h"

namespace tagbench::rfid {

namespace {

// The summary stores its range in 16 bits. Clamping instead of wrapping keeps the minimum at or
// below the maximum, which isContinued() depends on.
std::int16_t narrowRssi(int rssi) {
    return static_cast<std::int16_t>(std::clamp<int>(rssi, INT16_MIN, INT16_MAX));
}

// Antennas past the last column count nowhere.
int countedAntenna(int antenna) {
    // Antenna 64 stays 64, while 65 becomes 0 like a sighting without an antenna. This also bounds
    // the array made in continueFrom().
    return antenna >= 1 && antenna <= kMaxAntennaColumns ? antenna : 0;
}

}  // namespace

// `count` belongs to the base class, so it is set in the body and not in the initializer list.
UhfInventoryResult::UhfInventoryResult(UhfTag tag, int lastAntenna, QDateTime timestamp, int count)
    : InventoryResult(std::move(timestamp)), tag(std::move(tag)), lastAntenna(lastAntenna) {
    this->count = count;
}

QStringList UhfInventoryResult::getTableHeaders(bool withTid, bool withRssi, bool withLastAntenna,
                                                bool withDecoded, bool withHistory,
                                                int antennaColumns) {
    const bool rssiHistory = withRssi && withHistory;
    // The order of this array is the order of the columns.
    const std::pair<TableColumn, bool> columns[] = {
        {TableColumn::epc, true},
        {TableColumn::decoded, withDecoded},
        {TableColumn::tid, withTid},
        {TableColumn::rssi, withRssi},
        {TableColumn::rssiMin, rssiHistory},
        {TableColumn::rssiMean, rssiHistory},
        {TableColumn::rssiMax, rssiHistory},
        {TableColumn::firstSeen, withHistory},
        {TableColumn::timestamp, true},
        {TableColumn::lastAntenna, withLastAntenna},
        {TableColumn::count, true},
    };
    QStringList headers;
    for (const auto& [column, wanted] : columns) {
        if (wanted) {
            headers.append(protocolWord(column));
        }
    }
    for (int antenna = 1; antenna <= std::min(antennaColumns, kMaxAntennaColumns); ++antenna) {
        headers.append(antennaColumnName(antenna));
    }
    return headers;
}

int UhfInventoryResult::rssiMin() const {
    const int own = narrowRssi(tag.rssi);
    return isContinued() ? std::min<int>(m_earlierRssiMin, own) : own;
}

int UhfInventoryResult::rssiMax() const {
    const int own = narrowRssi(tag.rssi);
    return isContinued() ? std::max<int>(m_earlierRssiMax, own) : own;
}

// A first row of -60 with count 3 sums to -180. A row of -50 that continues it adds itself once:
// -230, and with count 4 the mean is -57.5.
qint64 UhfInventoryResult::rssiSum() const {
    const qint64 own = narrowRssi(tag.rssi);
    return isContinued() ? m_earlierRssiSum + own : own * count;
}

double UhfInventoryResult::rssiMean() const {
    // With no sightings counted, the row's own value stands in and a division by zero is avoided.
    return count > 0 ? static_cast<double>(rssiSum()) / count : narrowRssi(tag.rssi);
}

// Adds this row's sighting to the earlier ones. With count 5, earlier antenna 2 and this sighting
// on antenna 1, antenna 2 gives 4 and antenna 1 gives 1.
qint64 UhfInventoryResult::sightingsOnAntenna(int antenna) const {
    if (antenna < 1) {
        return 0;
    }
    const qint64 own = antenna == countedAntenna(lastAntenna) ? 1 : 0;
    if (!isContinued()) {
        return own * count;
    }
    if (m_earlierAntennas) {
        return own + (antenna <= m_earlierAntennas[0] ? m_earlierAntennas[antenna] : 0);
    }
    // Without an array all `count - 1` earlier sightings belong to one antenna; if that is 0, no
    // column matches it.
    return own + (antenna == m_earlierAntenna ? count - 1 : 0);
}

// Takes over the totals of `previous`, its own sighting included. The cast is unchecked, so
// `previous` must be a UhfInventoryResult.
void UhfInventoryResult::continueFrom(const InventoryResult& previous) {
    InventoryResult::continueFrom(previous);
    const auto& earlier = static_cast<const UhfInventoryResult&>(previous);
    m_earlierRssiMin = narrowRssi(earlier.rssiMin());
    m_earlierRssiMax = narrowRssi(earlier.rssiMax());
    m_earlierRssiSum = earlier.rssiSum();
    m_earlierAntennas.reset();
    const int last = countedAntenna(earlier.lastAntenna);
    // True if `previous` is a first row, or if its own antenna is the one all sightings before it
    // used. Once a row has an array, each row continued from it gets one too.
    const bool oneAntenna =
        !earlier.isContinued() || (!earlier.m_earlierAntennas && earlier.m_earlierAntenna == last);
    if (oneAntenna) {
        // The common case, a tag in front of one antenna, needs no counts of its own.
        m_earlierAntenna = static_cast<std::int16_t>(last);
        return;
    }
    const int before =
        earlier.m_earlierAntennas ? earlier.m_earlierAntennas[0] : earlier.m_earlierAntenna;
    const int antennas = std::max(before, last);
    // One slot more than the antennas, as [0] holds their number. If `previous` has count 5,
    // earlier antenna 1 and last antenna 3, the array becomes {3, 4, 0, 1}.
    m_earlierAntennas = std::make_unique<std::int32_t[]>(static_cast<size_t>(antennas) + 1);
    m_earlierAntennas[0] = antennas;
    for (int antenna = 1; antenna <= antennas; ++antenna) {
        m_earlierAntennas[antenna] = static_cast<std::int32_t>(earlier.sightingsOnAntenna(antenna));
    }
}

// The reference holds until a later call finds a changed EPC and replaces the cache. A null EPC is
// stored as an empty text, which compares equal to it, so it is not decoded again.
const QString& UhfInventoryResult::decodedEpc() const {
    // The EPC is a public field that an EPC write changes in place, so the cache is keyed by it.
    if (!m_decoded || m_decoded->from.isNull() || m_decoded->from != tag.epc) {
        m_decoded = std::make_unique<DecodedEpc>(
            DecodedEpc{tag.epc.isNull() ? QStringLiteral("") : tag.epc, decodeEpcUri(tag.epc)});
    }
    return m_decoded->uri;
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
            // Shows the reported value unclamped, unlike the minimum, mean and maximum.
            return QString::number(tag.rssi);
        case TableColumn::lastAntenna:
            return QString::number(lastAntenna);
        case TableColumn::decoded:
            return decodedEpc();
        case TableColumn::rssiMin:
            return QString::number(rssiMin());
        case TableColumn::rssiMean:
            return QString::number(rssiMean(), 'f', 1);
        case TableColumn::rssiMax:
            return QString::number(rssiMax());
        default:
            return QString();
    }
}

// Orders the text columns only; the others give 0 here, and the numeric ones are served by
// sortNumber(). The cast is unchecked, so `other` must be of the same kind.
int UhfInventoryResult::compareColumn(const InventoryResult& other, TableColumn column) const {
    const auto& uhf = static_cast<const UhfInventoryResult&>(other);
    switch (column) {
        case TableColumn::epc:
            return compareTexts(tag.epc, uhf.tag.epc);
        case TableColumn::tid:
            return compareTexts(tag.tid, uhf.tag.tid);
        case TableColumn::decoded:
            return compareTexts(decodedEpc(), uhf.decodedEpc());
        default:
            return 0;
    }
}

// Numbers sort by value, where as text "-100" would come before "-60". The mean is not rounded
// here, so rows that both show -60.0 can still differ in order.
std::optional<double> UhfInventoryResult::sortNumber(TableColumnKey column) const {
    switch (column.column) {
        case TableColumn::rssi:
            return tag.rssi;
        case TableColumn::lastAntenna:
            return lastAntenna;
        case TableColumn::rssiMin:
            return rssiMin();
        case TableColumn::rssiMean:
            return rssiMean();
        case TableColumn::rssiMax:
            return rssiMax();
        default:
            return InventoryResult::sortNumber(column);
    }
}

bool UhfInventoryResult::isSameKind(const InventoryResult& other) const {
    // The pointer form of the cast gives null for another row kind instead of throwing.
    return dynamic_cast<const UhfInventoryResult*>(&other) != nullptr;
}

}  // namespace tagbench::rfid
