#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/hf_tag_records.h"
#include "rfid/mfc_key_type.h"
#include "ui/tag_operations/tag_operation_display.h"

class QFormLayout;
class QPushButton;

namespace tagbench::ui {

class MemoryGridView;
class MfcAuthFields;
class ResultView;
class ValidatedTextField;

// Reads one block of the selected HF tag; on a Mifare Classic tag it opens the block's sector
// first. On an NTAG tag it also reads the NFC counter, with the counter password when the tag
// protects the counter.
class HfReadOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<QString>(int block)> readHfTag;
        // NTAG family only.
        std::function<QCoro::Task<QString>(std::optional<QString> password)> readNTagCounter;
        std::function<QCoro::Task<rfid::NtagCounterConfiguration>()> getNTagCounterConfig;
        // Mifare Classic only.
        std::function<QCoro::Task<bool>(int block, QString authKey, rfid::MfcKeyType keyType)>
            authMfcBlock;
    };

    explicit HfReadOperation(Operations operations, QWidget* parent = nullptr);
    ~HfReadOperation() override;

    QString tab() const override { return QStringLiteral("Read"); }

    ValidatedTextField* blockField() const { return m_blockField; }
    // Nothing without authMfcBlock.
    MfcAuthFields* authFields() const { return m_auth.get(); }
    QPushButton* readButton() const { return m_readButton; }
    // Nothing without readNTagCounter.
    QPushButton* readCounterButton() const { return m_readCounterButton; }
    // Shown only while the tag protects its counter with a password.
    ValidatedTextField* counterPasswordField() const { return m_counterPasswordField; }
    ResultView* result() const { return m_result; }
    // The block's data, in place of the result text.
    MemoryGridView* memoryGrid() const { return m_grid; }
    rfid::NtagCounterConfiguration counterConfiguration() const { return m_counterConfiguration; }
    // The counter configuration has been asked for and answered.
    bool isCounterConfigurationLoaded() const { return m_counterConfigurationLoaded; }

private:
    QCoro::Task<void> loadCounterConfiguration();
    QCoro::Task<void> readData();
    QCoro::Task<void> readCounter();
    void showCounterPasswordRow();

    Operations m_operations;
    rfid::NtagCounterConfiguration m_counterConfiguration;
    bool m_counterConfigurationLoaded = false;
    std::optional<QString> m_counterPassword;
    // The block the reader named outside the tag, until the next read.
    std::optional<QString> m_blockRangeMessage;
    QFormLayout* m_layout;
    ValidatedTextField* m_blockField;
    std::unique_ptr<MfcAuthFields> m_auth;
    QPushButton* m_readButton;
    ValidatedTextField* m_counterPasswordField = nullptr;
    QPushButton* m_readCounterButton = nullptr;
    ResultView* m_result;
    MemoryGridView* m_grid;
};

}  // namespace tagbench::ui
