#include "reader/hf_reader.h"

namespace tagbench::reader {

HfReader::HfReader(device::CommInterface* transport, std::unique_ptr<HfReaderSettings> settings,
                   QObject* parent)
    : Reader(transport, std::move(settings), parent) {}

QCoro::Task<void> HfReader::loadDeviceSettings() {
    co_return;
}

bool HfReader::offers(ReaderFeature feature) const {
    return feature == ReaderFeature::tagTypes || feature == ReaderFeature::readerMode ||
           feature == ReaderFeature::feedback;
}

bool HfReader::offersInventory(InventoryMode mode) const {
    return mode == InventoryMode::plain;
}

// This is no coroutine: it returns the task from asBatch or from the base directly, so there is no
// co_await or co_return here.
QCoro::Task<InventoryBatch> HfReader::takeInventory(InventoryMode mode) {
    if (mode != InventoryMode::plain) {
        return Reader::takeInventory(mode);
    }
    return asBatch(inventory());
}

QCoro::Task<void> HfReader::startInventory(InventoryMode mode) {
    if (mode != InventoryMode::plain) {
        return Reader::startInventory(mode);
    }
    return startContinuousInventory();
}

QCoro::Task<void> HfReader::stopInventory(InventoryMode mode) {
    if (mode != InventoryMode::plain) {
        return Reader::stopInventory(mode);
    }
    return stopContinuousInventory();
}

QStringList HfReader::inventoryColumns(bool, bool, int) const {
    return rfid::HfInventoryResult::getTableHeaders(true);
}

}  // namespace tagbench::reader
