// The table itself: merging batches, the tag rate, "Tag Detect", the selected row and the columns.

#include <QTime>

#include "rfid/uhf_inventory_result.h"
#include "services/inventory/inventory_notifier.h"

namespace tagbench::services {

namespace {

// Adds up the counts of the rows, not the number of rows. Counts of 3 and 2 with a null row
// between them give 5.
int sightingsIn(const reader::InventoryBatch& batch) {
    int sightings = 0;
    for (const rfid::InventoryResultPtr& row : batch) {
        sightings += row ? row->count : 0;
    }
    return sightings;
}

}  // namespace

// Receives the batches of both continuous inventories. Only this path feeds the rate; single-shot
// runs call handleNewInventoryResults directly.
void InventoryNotifier::handleNewContModeInventoryResults(const reader::InventoryBatch& batch) {
    m_rate.add(QTime::currentTime().second(), sightingsIn(batch));
    handleNewInventoryResults(batch);
}

void InventoryNotifier::handleNewInventoryResults(const reader::InventoryBatch& batch) {
    // Sent before the merge, so a directly connected receiver still finds the table without this
    // batch.
    emit batchMerged(sightingsIn(batch));
    m_results.merge(batch);
    if (!batch.isEmpty()) {
        m_tagDetected = true;
    }
    // Comes after the merge, so that the rewrite requested here can include the new rows. The
    // callback is empty while no log runs.
    if (m_loggingCallback) {
        m_loggingCallback();
    }
    m_selectedResult.reset();
    emit changed();
    // Each batch has its own time-out; each clears the indicator when it ends.
    m_tagDetectTimers.start();
}

void InventoryNotifier::clearInventory() {
    m_results.clear();
    emit changed();
}

void InventoryNotifier::selectData(rfid::InventoryResultPtr result) {
    m_selectedResult = std::move(result);
    emit changed();
}

// The index is rebuilt after the EPC is set, since it must pick up the new value. A null or
// non-UHF row changes nothing and sends no notice.
void InventoryNotifier::setTagEpc(const rfid::InventoryResultPtr& row, const QString& epc) {
    auto* uhf = dynamic_cast<rfid::UhfInventoryResult*>(row.get());
    if (!uhf) {
        return;
    }
    uhf->tag.epc = epc;
    // EPC writes are rare operator actions; rebuilding the whole index keeps it simple and exact.
    m_results.reindex();
    emit changed();
}

// Walking the offered list instead of the given one fixes the order and drops strangers and
// duplicates: with A, B, C offered, a request for C, X, A, C shows A, C.
void InventoryNotifier::setSelectedHeaders(const QList<rfid::TableHeaderElementPtr>& headers) {
    QList<rfid::TableHeaderElementPtr> shown;
    for (const rfid::TableHeaderElementPtr& offered : m_availableHeaders) {
        if (headers.contains(offered)) {
            shown.append(offered);
        }
    }
    m_selectedHeaders = shown;
    emit changed();
}

// Without a reader the names stay empty, and so do both column lists. Each call makes new
// elements, so pointers kept from before a reload no longer match in setSelectedHeaders.
void InventoryNotifier::reloadAvailableHeaders() {
    QStringList names;
    if (const std::shared_ptr<reader::Reader> reader = m_report.currentReader()) {
        // Unknown switches count as off for both TID and RSSI, and a missing antenna service
        // counts as one antenna.
        const std::optional<rfid::UhfInvSettings> switches =
            m_services.invSettings ? m_services.invSettings() : std::nullopt;
        const int antennas = m_services.antennaCount ? m_services.antennaCount() : 1;
        names = reader->inventoryColumns(switches && switches->tid, switches && switches->rssi,
                                         antennas);
    }
    QList<rfid::TableHeaderElementPtr> headers;
    for (const QString& name : names) {
        headers.append(
            std::make_shared<const rfid::TableHeaderElement>(rfid::TableHeaderElement{name}));
    }
    m_availableHeaders = headers;
    m_selectedHeaders.clear();
    for (const rfid::TableHeaderElementPtr& header : headers) {
        // Optional columns start hidden, and stay so until setSelectedHeaders names them.
        if (!rfid::isOptionalColumn(header->name)) {
            m_selectedHeaders.append(header);
        }
    }
    emit changed();
}

}  // namespace tagbench::services
