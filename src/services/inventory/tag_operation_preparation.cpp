/*
 * Runs an operation between a preparation and its undoing, as one coroutine chain. The preparation
 * hands back the reader mode it replaced, and that value alone decides whether a mode is written
 * afterwards.
 */
#include "services/inventory/tag_operation_preparation.h"

#include <exception>

#include "rfid/hf_inventory_result.h"
#include "services/inventory/inventory_notifier.h"

namespace tagbench::services {

namespace {

// Only HF readers switch modes and select single tags.
bool switchesModes(const std::shared_ptr<reader::Reader>& reader) {
    return reader && reader->offers(reader::ReaderFeature::readerMode);
}

}  // namespace

rfid::HfReaderMode TagOperationPreparation::modeFor(rfid::TagType type) {
    // Every type other than ISO15, unknown included, falls to iso14a.
    return type == rfid::TagType::ISO15 ? rfid::HfReaderMode::iso15 : rfid::HfReaderMode::iso14a;
}

QCoro::Task<void> TagOperationPreparation::run(std::function<QCoro::Task<void>()> operation) {
    // The coroutine's own share of the flag, still readable after this object is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<rfid::HfReaderMode> previousMode = co_await prepare();
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        // A catch block cannot co_await, so the exception is kept until the restore has run.
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    co_await restore(previousMode);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<std::optional<rfid::HfReaderMode>> TagOperationPreparation::prepare() {
    const std::shared_ptr<reader::Reader> reader = m_services.reader();
    // The row object stays the same; a detection only changes its type in place.
    const rfid::InventoryResultPtr selected = m_services.inventory->selectedResult();
    const auto* row = dynamic_cast<const rfid::HfInventoryResult*>(selected.get());
    if (!switchesModes(reader) || !row) {
        co_return std::nullopt;
    }
    if (row->tag.tagType == rfid::TagType::unknown) {
        co_await m_services.inventory->detectHFTagTypes();
    }
    // Read only now, because the detection above may have filled in the type.
    const rfid::HfReaderMode needed = modeFor(row->tag.tagType);
    std::optional<rfid::HfReaderMode> previousMode;
    const std::optional<QString> mode = reader->settings().readerMode();
    // A reader that reports no mode also compares unequal: it is switched, but nothing is
    // remembered to go back to.
    if (mode != rfid::protocolWord(needed)) {
        previousMode = mode ? rfid::fromProtocolWord<rfid::HfReaderMode>(*mode) : std::nullopt;
        co_await m_services.setHfReaderMode(needed);
    }
    co_await m_services.inventory->selectHfTag();
    co_return previousMode;
}

QCoro::Task<void> TagOperationPreparation::restore(std::optional<rfid::HfReaderMode> previousMode) {
    // The reader is fetched anew, since it may have changed while the operation ran.
    if (switchesModes(m_services.reader())) {
        co_await m_services.inventory->deselectHfTag();
    }
    if (previousMode) {
        co_await m_services.setHfReaderMode(previousMode);
    }
    // Reached even when the preparation had nothing to do.
    m_services.inventory->selectData(nullptr);
}

}  // namespace tagbench::services
