/*
 * Maps the general reader interface onto the UHF operations that concrete readers implement. Plain
 * inventory calls are forwarded to those operations, while other modes fall back to the base
 * class. It also supplies failing defaults for the PC word and the order in which settings are
 * queried after connecting to a model with one or several antennas.
 */
#include "reader/uhf_reader.h"

#include "reader/unimplemented_task.h"

namespace tagbench::reader {

// Not a coroutine itself: it hands back a task that already carries the failure, which surfaces
// when the caller awaits it.
QCoro::Task<QList<rfid::UhfRwResult>> UhfReader::readPcWord(QString) {
    return unimplementedTask<QList<rfid::UhfRwResult>>(QStringLiteral("readPcWord"));
}

QCoro::Task<QList<rfid::UhfRwResult>> UhfReader::writePcWord(QString, QString) {
    return unimplementedTask<QList<rfid::UhfRwResult>>(QStringLiteral("writePcWord"));
}

UhfReader::UhfReader(device::CommInterface* transport, std::unique_ptr<UhfReaderSettings> settings,
                     QObject* parent)
    : Reader(transport, std::move(settings), parent) {}

// Each query finishes before the next starts, and one that throws ends the sequence. The returned
// values are not used here.
QCoro::Task<void> UhfReader::loadDeviceSettings() {
    co_await getOutputPower();
    co_await getQ();
    co_await getRegion();
    if (settings().antennaCount > 1) {
        co_await getInvAntenna();
        co_await getMuxAntenna();
    }
}

bool UhfReader::offers(ReaderFeature feature) const {
    return feature == ReaderFeature::inventorySwitches || feature == ReaderFeature::antennaChoice ||
           feature == ReaderFeature::feedback;
}

// Must agree with the three methods below, which handle the plain mode themselves and pass others
// to the base.
bool UhfReader::offersInventory(InventoryMode mode) const {
    return mode == InventoryMode::plain;
}

QCoro::Task<InventoryBatch> UhfReader::takeInventory(InventoryMode mode) {
    if (mode != InventoryMode::plain) {
        return Reader::takeInventory(mode);
    }
    return asBatch(inventory());
}

QCoro::Task<void> UhfReader::startInventory(InventoryMode mode) {
    if (mode != InventoryMode::plain) {
        return Reader::startInventory(mode);
    }
    return startContinuousInventory();
}

QCoro::Task<void> UhfReader::stopInventory(InventoryMode mode) {
    if (mode != InventoryMode::plain) {
        return Reader::stopInventory(mode);
    }
    return stopContinuousInventory();
}

QStringList UhfReader::inventoryColumns(bool withTid, bool withRssi, int antennas) const {
    // A count per antenna tells something only where there are several.
    const bool multiAntenna = antennas > 1;
    return rfid::UhfInventoryResult::getTableHeaders(withTid, withRssi, multiAntenna, true, true,
                                                     multiAntenna ? antennas : 0);
}

}  // namespace tagbench::reader
