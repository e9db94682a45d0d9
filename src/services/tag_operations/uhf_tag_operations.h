#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/uhf_reader.h"
#include "rfid/membank.h"
#include "rfid/uhf_inventory_result.h"
#include "services/tag_operations/tag_operation_context.h"
#include "services/tag_operations/tag_operation_runner.h"

namespace tagbench::services {

// The operations on the selected UHF tag: memory, locks, passwords and kill. Each addresses the
// tag by the selected row's EPC, tells the operator the outcome and never throws; values that
// could not be obtained come back empty.
//
// Without a UHF reader the reads and writes report their failure and the others do nothing.
// Without a selected UHF row every operation reports "No UHF tag selected" and sends nothing.
class UhfTagOperations {
public:
    UhfTagOperations(ReaderDeviceConnector& connector, InventoryNotifier& inventory,
                     SnackBarStateNotifier& snackBar);
    explicit UhfTagOperations(TagOperationContext context);

    // The data of every tag that answered, as upper-case hex, in the reader's order; empty when
    // any tag failed.
    QCoro::Task<QStringList> readUhfTag(rfid::Membank membank, int startByte, int length);
    // A write to the EPC bank renames the selected row accordingly.
    QCoro::Task<void> writeUhfTagData(std::optional<rfid::Membank> membank, int startByte,
                                      QString data);
    // Writes a whole EPC (upper-case hex, whole words; the PC word's length bits follow a change of
    // length), reads it back and compares, then sets the access password (replacing the factory
    // one) and the EPC lock where asked. True when every step succeeded; the selected row then
    // shows the new EPC.
    QCoro::Task<bool> writeEpcVerified(QString epc, QString accessPassword, bool lockEpc);
    QCoro::Task<void> lockTagMemory(rfid::Membank membank, QString password);
    QCoro::Task<void> unlockTagMemory(rfid::Membank membank, QString password);
    QCoro::Task<void> lockTagMemoryPermanently(rfid::Membank membank, QString password);
    // A killed tag stays in the table.
    QCoro::Task<void> killTag(QString password);
    // `password` is the tag's current access password.
    QCoro::Task<void> changeKillPassword(QString password, QString newPassword);
    QCoro::Task<void> changeLockPassword(QString password, QString newPassword);

private:
    using Runner = TagOperationRunner<reader::UhfReader, rfid::UhfInventoryResult>;

    Runner m_runner;
};

}  // namespace tagbench::services
