#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/hf_tag_records.h"
#include "rfid/mfc_key_type.h"
#include "ui/tag_operations/mfc_auth_fields.h"
#include "ui/tag_operations/tag_operation_display.h"

class QLabel;
class QPushButton;

namespace tagbench::ui {

class ValidatedTextField;

// Mifare Classic value blocks: authenticates and reads a block, formats a block as a value block,
// and restores, raises or lowers its value. What the last read returned decides which controls
// work: nothing (not authenticated), (-1, -1) (not a value block) or the value and its address.
class MfcValueOperations : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<std::optional<rfid::MfcValueBlock>>(int block, QString authKey,
                                                                      rfid::MfcKeyType keyType)>
            readMfcBlockValue;
        std::function<QCoro::Task<void>(int block, QString authKey, rfid::MfcKeyType keyType,
                                        qint64 initialValue, int address)>
            writeMfcBlockValue;
        std::function<QCoro::Task<bool>(int block, QString authKey, rfid::MfcKeyType keyType)>
            restoreMfcBlockValue;
        std::function<QCoro::Task<bool>(int block, QString authKey, rfid::MfcKeyType keyType,
                                        qint64 value)>
            incrementMfcBlockValue;
        std::function<QCoro::Task<bool>(int block, QString authKey, rfid::MfcKeyType keyType,
                                        qint64 value)>
            decrementMfcBlockValue;
        std::function<QCoro::Task<void>(int block, QString authKey, rfid::MfcKeyType keyType)>
            transferMfcBlockValue;
    };

    explicit MfcValueOperations(Operations operations, QWidget* parent = nullptr);
    ~MfcValueOperations() override;

    QString tab() const override { return QStringLiteral("Values"); }

private:
    enum class Change { restore, increment, decrement };

    QCoro::Task<void> authenticate();
    QCoro::Task<void> writeValueBlock();
    QCoro::Task<void> changeValue(Change change);
    // Starts the change itself; the transfer and the read follow only when it succeeded.
    QCoro::Task<bool> startChange(Change change, qint64 amount);
    // Validates the block and the auth key, showing both messages.
    bool validateAuthentication();
    // Reads the block again; the result replaces the current value.
    QCoro::Task<void> reread(int block, QString authKey, rfid::MfcKeyType keyType);
    bool isFormatting() const;
    bool isValueBlock() const;
    void refresh();

    Operations m_operations;
    std::optional<rfid::MfcValueBlock> m_current;

    ValidatedTextField* m_block;
    std::unique_ptr<MfcAuthFields> m_auth;
    QPushButton* m_authenticate;
    ValidatedTextField* m_initialValue;
    ValidatedTextField* m_address;
    QPushButton* m_write;
    QLabel* m_currentValue;
    ValidatedTextField* m_changeBy;
    QPushButton* m_reset;
    QPushButton* m_plus;
    QPushButton* m_minus;
};

}  // namespace tagbench::ui
