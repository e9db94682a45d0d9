/*
 * Builds a TagOperationContext out of the live services and defines the constructors that need it.
 * The UHF and HF service constructors delegate to their context constructors, so the operations
 * themselves work through the context's functions and its snack bar pointer.
 */
#include "services/tag_operations/tag_operation_context.h"

#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations/uhf_tag_operations.h"

namespace tagbench::services {

TagOperationContext TagOperationContext::fromServices(ReaderDeviceConnector& connector,
                                                      InventoryNotifier& inventory,
                                                      SnackBarStateNotifier& snackBar) {
    // The functions hold references to the services and snackBar is a plain pointer, so the three
    // services must outlive every copy of this context. Each call asks the service anew.
    return {
        .reader = [&connector] { return connector.reader(); },
        .selectedResult = [&inventory] { return inventory.selectedResult(); },
        .changeEpc = [&inventory](const std::shared_ptr<rfid::UhfInventoryResult>& row,
                                  const QString& epc) { inventory.setTagEpc(row, epc); },
        .snackBar = &snackBar,
    };
}

UhfTagOperations::UhfTagOperations(ReaderDeviceConnector& connector, InventoryNotifier& inventory,
                                   SnackBarStateNotifier& snackBar)
    : UhfTagOperations(TagOperationContext::fromServices(connector, inventory, snackBar)) {}

HfTagOperations::HfTagOperations(ReaderDeviceConnector& connector, InventoryNotifier& inventory,
                                 SnackBarStateNotifier& snackBar)
    : HfTagOperations(TagOperationContext::fromServices(connector, inventory, snackBar)) {}

}  // namespace tagbench::services
