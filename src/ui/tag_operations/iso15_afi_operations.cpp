/*
 * Passes the name "AFI" and its two operations to the shared form, which does the work.
 */
#include "ui/tag_operations/iso15_afi_operations.h"

namespace tagbench::ui {

Iso15AfiOperations::Iso15AfiOperations(Operations operations, QWidget* parent)
    : Iso15ByteValueOperations(QStringLiteral("AFI"), std::move(operations.writeAfi),
                               std::move(operations.lockAfi), parent) {}

}  // namespace tagbench::ui
