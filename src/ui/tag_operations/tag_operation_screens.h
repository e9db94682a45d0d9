#pragma once

#include <QList>
#include <memory>

namespace tagbench::rfid {
class InventoryResult;
}  // namespace tagbench::rfid

namespace tagbench::services {
struct ReaderOffer;
class ServiceRegistry;
class TagOperationActivity;
}  // namespace tagbench::services

namespace tagbench::ui {

class TagOperationDisplay;

// Number of hex digits in one block of an HF tag as the block screens write it.
inline constexpr int kHfBlockDataLength = 8;

// The operation screens offered for the reader of this offer and the selected row, in tab
// order, each bound to the tag operation services of the registry. UHF readers get the same six
// screens for every tag; on HF readers the selected row's tag type adds the screens of its
// family. No offer, or an offer of neither family, gives nothing. The caller owns the screens.
// Every operation a screen starts is counted by `activity` until it ends.
QList<TagOperationDisplay*> tagOperationScreens(
    services::ServiceRegistry& services, const services::ReaderOffer* offer,
    const rfid::InventoryResult* selected,
    const std::shared_ptr<services::TagOperationActivity>& activity);

}  // namespace tagbench::ui
