// What a reader does not offer unless its family says otherwise.

#include "reader/reader.h"

namespace tagbench::reader {

namespace {

// Throws in every case, so nothing after a call to it runs. The operation completes the sentence:
// "outputs" gives "The connected reader does not offer outputs".
[[noreturn]] void refuse(const char* operation) {
    throw ReaderException(QStringLiteral("The connected reader does not offer ") +
                          QLatin1String(operation));
}

}  // namespace

// A family overrides this to name its features; one that overrides nothing offers none.
bool Reader::offers(ReaderFeature) const {
    return false;
}

bool Reader::offersInventory(InventoryMode) const {
    return false;
}

QCoro::Task<InventoryBatch> Reader::takeInventory(InventoryMode) {
    // Because the body contains co_return, this is a coroutine and the refusal is stored in the
    // task, reaching the caller at co_await. Without the unreachable co_return the exception would
    // leave the call itself. The other refusing operations below work the same way.
    refuse("this inventory");
    co_return InventoryBatch();
}

QCoro::Task<void> Reader::startInventory(InventoryMode) {
    refuse("this continuous inventory");
    co_return;
}

// Also reached from a family's override when a mode has no continuous form.
QCoro::Task<void> Reader::stopInventory(InventoryMode) {
    refuse("this continuous inventory");
    co_return;
}

// Answers with an empty list instead of refusing, so it can be called without a handler.
QStringList Reader::inventoryColumns(bool, bool, int) const {
    return {};
}

QCoro::Task<rfid::UhfInvSettings> Reader::getInventorySettings() {
    refuse("inventory switches");
    co_return rfid::UhfInvSettings();
}

QCoro::Task<void> Reader::setInventorySettings(rfid::UhfInvSettings) {
    refuse("inventory switches");
    co_return;
}

QCoro::Task<void> Reader::setInvAntenna(int) {
    refuse("an antenna choice");
    co_return;
}

QCoro::Task<void> Reader::setOutputStates(QList<bool>) {
    refuse("outputs");
    co_return;
}

QCoro::Task<QList<bool>> Reader::getInputStates() {
    refuse("inputs");
    co_return {};
}

QCoro::Task<void> Reader::playFeedback(int) {
    refuse("feedback");
    co_return;
}

QCoro::Task<QHash<QString, rfid::TagType>> Reader::detectTagTypes() {
    refuse("tag type detection");
    co_return QHash<QString, rfid::TagType>();
}

QCoro::Task<void> Reader::selectTag(rfid::HfTag) {
    refuse("tag selection");
    co_return;
}

QCoro::Task<void> Reader::deselectTag() {
    refuse("tag selection");
    co_return;
}

QCoro::Task<void> Reader::setMode(QString) {
    refuse("reader modes");
    co_return;
}

}  // namespace tagbench::reader
