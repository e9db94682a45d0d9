#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/hf_tag_records.h"
#include "rfid/mfc_key_type.h"
#include "ui/tag_operations/mfc_auth_fields.h"
#include "ui/tag_operations/tag_operation_display.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tagbench::ui {

class ValidatedTextField;

// Mifare Classic sector keys and access bits: reads the access bits of a block, then writes new
// keys and, when the operator changed them, new access bits. Which fields can be edited and
// which key the write authenticates with follow from the conditions of the sector trailer: for
// a data block its trailer's bits are read as well. A note under the access bits says which key
// may change what, and why nothing can be edited when no key may. New keys are typed twice.
class MfcKeyOperations : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<std::optional<rfid::MfcAccessBits>>(int block, QString authKey,
                                                                      rfid::MfcKeyType keyType)>
            getMfcAccessBits;
        std::function<QCoro::Task<void>(int block, QString authKey, rfid::MfcKeyType keyType,
                                        QString keyA, QString keyB,
                                        std::optional<rfid::MfcAccessBits> accessBits)>
            setMfcKeysAndAccessBits;
    };

    explicit MfcKeyOperations(Operations operations, QWidget* parent = nullptr);
    ~MfcKeyOperations() override;

    QString tab() const override { return QStringLiteral("Keys"); }

private:
    QCoro::Task<void> authenticate();
    QCoro::Task<void> write();
    // Asks before a write that leaves the access bits unchangeable; true when "Lock" was pressed.
    QCoro::Task<bool> confirmLockingAccessBits();
    bool validateAuthentication();
    void editBit(std::size_t index, bool on);
    void refresh();

    Operations m_operations;
    std::optional<rfid::MfcAccessBits> m_current;
    // The sector trailer's bits read with m_current: the same bits when the block is the trailer.
    std::optional<rfid::MfcAccessBits> m_trailer;
    // The operator's bits, kept until the screen closes.
    std::optional<rfid::MfcAccessBits> m_edited;

    ValidatedTextField* m_block;
    std::unique_ptr<MfcAuthFields> m_auth;
    QPushButton* m_authenticate;
    ValidatedTextField* m_keyA;
    ValidatedTextField* m_repeatKeyA;
    ValidatedTextField* m_keyB;
    ValidatedTextField* m_repeatKeyB;
    std::array<QCheckBox*, 3> m_bits{};
    QLabel* m_rightsNote;
    QPushButton* m_write;
};

}  // namespace tagbench::ui
