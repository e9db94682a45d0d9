#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "reader/reader.h"
#include "rfid/inventory_result.h"
#include "rfid/uhf_inventory_result.h"

namespace tagbench::services {

class InventoryNotifier;
class ReaderDeviceConnector;
class SnackBarStateNotifier;

// What the tag operations need from the rest of the program. Every function is called at the
// moment an operation starts, never cached, so an operation always acts on the reader and the
// row of that moment.
struct TagOperationContext {
    // The connected reader, or nullptr.
    std::function<std::shared_ptr<reader::Reader>()> reader;
    // The row the operator chose in the table, or nullptr.
    std::function<rfid::InventoryResultPtr()> selectedResult;
    // Gives a listed row the EPC a successful write put on the tag, so that the table shows it
    // and later sightings of the new EPC merge into that row.
    std::function<void(const std::shared_ptr<rfid::UhfInventoryResult>& row, const QString& epc)>
        changeEpc;
    SnackBarStateNotifier* snackBar = nullptr;

    static TagOperationContext fromServices(ReaderDeviceConnector& connector,
                                            InventoryNotifier& inventory,
                                            SnackBarStateNotifier& snackBar);
};

}  // namespace tagbench::services
