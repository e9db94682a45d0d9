#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/iso15_byte_value_operations.h"

namespace tagbench::ui {

// "AFI": writes the AFI of the selected ISO 15693 tag, or locks it for good.
class Iso15AfiOperations : public Iso15ByteValueOperations {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<void>(int afi, bool optionFlag)> writeAfi;
        std::function<QCoro::Task<void>(bool optionFlag)> lockAfi;
    };

    explicit Iso15AfiOperations(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("AFI"); }
};

}  // namespace tagbench::ui
