/*
 * Passes the name "DSFID" and its two operations to the shared form, which does the work.
 */
#include "ui/tag_operations/iso15_dsfid_operations.h"

namespace tagbench::ui {

Iso15DsfidOperations::Iso15DsfidOperations(Operations operations, QWidget* parent)
    : Iso15ByteValueOperations(QStringLiteral("DSFID"), std::move(operations.writeDsfid),
                               std::move(operations.lockDsfid), parent) {}

}  // namespace tagbench::ui
