#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/mfc_key_type.h"
#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class LabeledSwitch;
class MfcAuthFields;
class ValidatedTextField;

// Writes one block of the selected HF tag; on a Mifare Classic tag it opens the block's sector
// first. The outcome is the service's notice.
class HfWriteOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<void>(int block, QString data,
                                        std::optional<bool> iso15OptionsFlag)>
            writeHfTagData;
        // Mifare Classic only.
        std::function<QCoro::Task<bool>(int block, QString authKey, rfid::MfcKeyType keyType)>
            authMfcBlock;
    };

    // `blockDataLength`: hex digits per block. An ISO 15693 tag gets the options flag switch.
    HfWriteOperation(Operations operations, int blockDataLength, bool isIso15,
                     QWidget* parent = nullptr);
    ~HfWriteOperation() override;

    QString tab() const override { return QStringLiteral("Write"); }

    ValidatedTextField* blockField() const { return m_blockField; }
    MfcAuthFields* authFields() const { return m_auth.get(); }
    ValidatedTextField* dataField() const { return m_dataField; }
    // Nothing unless the tag is an ISO 15693 tag.
    LabeledSwitch* optionsFlagSwitch() const { return m_optionsFlag; }
    QPushButton* writeButton() const { return m_writeButton; }

private:
    QCoro::Task<void> writeData();

    Operations m_operations;
    bool m_isIso15;
    int m_block = 0;
    ValidatedTextField* m_blockField;
    std::unique_ptr<MfcAuthFields> m_auth;
    ValidatedTextField* m_dataField;
    LabeledSwitch* m_optionsFlag = nullptr;
    QPushButton* m_writeButton;
};

}  // namespace tagbench::ui
