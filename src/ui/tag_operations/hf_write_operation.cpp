/*
 * Collects a block number and hex data, and passes them to the write operation once both fields
 * pass their rules. Where authMfcBlock was given, authentication comes first and its refusal
 * cancels the write. The values are copied before the first wait, so edits made during
 * authentication do not change what is written.
 */
#include "ui/tag_operations/hf_write_operation.h"

#include <QFormLayout>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/controls/labeled_switch.h"
#include "ui/tag_operations/mfc_auth_fields.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

HfWriteOperation::HfWriteOperation(Operations operations, int blockDataLength, bool isIso15,
                                   QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_isIso15(isIso15),
      m_blockField(centred(digitsField(QStringLiteral("Enter block"), QStringLiteral("0"), this))),
      m_dataField(centred(hexField(QStringLiteral("Enter data"), blockDataLength, this))),
      m_writeButton(new QPushButton(QStringLiteral("Write Data"), this)) {
    // Enter in any field of the screen presses it.
    m_writeButton->setDefault(true);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Block:"), m_blockField);
    if (m_operations.authMfcBlock) {
        m_auth = std::make_unique<MfcAuthFields>(layout, this);
    }
    layout->addRow(QStringLiteral("Data:"), m_dataField);
    if (m_isIso15) {
        // Stays null for other tags, and writeData reads that null as "no options flag".
        m_optionsFlag = new LabeledSwitch(QString(), this);
        layout->addRow(QStringLiteral("Options Flag:"), m_optionsFlag);
        m_optionsFlag->switchButton()->setAccessibleName(QStringLiteral("Options Flag"));
    }
    layout->addRow(m_writeButton);

    m_blockField->setRule([](const QString& text) -> std::optional<QString> {
        if (!decimalValue(text)) {
            return QStringLiteral("Block must be a number");
        }
        return std::nullopt;
    });
    // With a blockDataLength of 8, "A1B2" is refused for its 4 characters and "A1B2C3D4" passes.
    // The length is captured by value because the rule outlives the constructor's parameter.
    m_dataField->setRule([blockDataLength](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QStringLiteral("Please enter data");
        }
        if (text.size() < blockDataLength) {
            return QStringLiteral("Data must be exactly ") + QString::number(blockDataLength) +
                   QStringLiteral(" characters long");
        }
        return std::nullopt;
    });
    // Keeps m_block in step with the text: "12" gives 12, and text that is no number gives 0. That
    // 0 is not written, since the block rule refuses such text in writeData.
    connect(m_blockField, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_block = decimalValue(text).value_or(0); });
    connect(m_writeButton, &QPushButton::clicked, this,
            [this] { rfid::startDetached(writeData(), QStringLiteral("writing an HF block")); });
}

// The unique_ptr needs the complete MfcAuthFields to delete it, and the header only declares the
// class.
HfWriteOperation::~HfWriteOperation() = default;

QCoro::Task<void> HfWriteOperation::writeData() {
    if (!validateAll({m_blockField, m_dataField})) {
        co_return;
    }
    const int block = m_block;
    const QString data = m_dataField->text();
    // Three states reach the operation: on, off, and nullopt when the screen has no switch.
    const std::optional<bool> optionsFlag =
        m_optionsFlag ? std::optional<bool>(m_optionsFlag->value()) : std::nullopt;
    const QPointer<HfWriteOperation> self(this);
    if (m_auth) {
        auto authenticating = m_auth->authenticate(block, m_operations.authMfcBlock);
        const bool authenticated = co_await authenticating;
        // The screen may have gone during authentication, and m_operations with it, so self is
        // tested before the write is called.
        if (!self || !authenticated) {
            co_return;
        }
    }
    auto write = m_operations.writeHfTagData(block, data, optionsFlag);
    // No member is used after this wait, so self needs no second test.
    co_await write;
}

}  // namespace tagbench::ui
