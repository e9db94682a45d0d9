#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/iso15_byte_value_operations.h"

namespace tagbench::ui {

// "DSFID": writes the DSFID of the selected ISO 15693 tag, or locks it for good.
class Iso15DsfidOperations : public Iso15ByteValueOperations {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<void>(int dsfid, bool optionFlag)> writeDsfid;
        std::function<QCoro::Task<void>(bool optionFlag)> lockDsfid;
    };

    explicit Iso15DsfidOperations(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("DSFID"); }
};

}  // namespace tagbench::ui
