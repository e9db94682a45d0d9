#include "ui/tag_operations/hf_read_operation.h"

#include <QFormLayout>
#include <QFrame>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "services/tag_operations/hf_block_range_error.h"
#include "ui/controls/separator.h"
#include "ui/tag_operations/mfc_auth_fields.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/tag_operation_fields.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench::ui {

namespace {

// Both limits are needed for the range wording: 0 and 63 give "Block must be between 0 and 63". If
// either is missing, an invalid value of 70 gives "Block 70 is not on the tag".
QString rangeMessage(const reader::RangeError& error) {
    if (error.start && error.end) {
        return QStringLiteral("Block must be between %1 and %2").arg(*error.start).arg(*error.end);
    }
    return QStringLiteral("Block %1 is not on the tag").arg(error.invalidValue);
}

}  // namespace

HfReadOperation::HfReadOperation(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_layout(new QFormLayout(this)),
      m_blockField(centred(digitsField(QStringLiteral("Enter block"), QStringLiteral("0"), this))),
      m_readButton(new QPushButton(QStringLiteral("Read Data"), this)),
      m_result(new ResultView(this)),
      m_grid(new MemoryGridView(QStringLiteral("Block read"), this)) {
    // Enter in any field of the screen presses it.
    m_readButton->setDefault(true);
    m_layout->addRow(QStringLiteral("Block:"), m_blockField);
    if (m_operations.authMfcBlock) {
        m_auth = std::make_unique<MfcAuthFields>(m_layout, this);
    }
    m_layout->addRow(m_readButton);
    if (m_operations.readNTagCounter) {
        m_layout->addRow(horizontalSeparator(this));
        m_counterPasswordField = hexField(QStringLiteral("Enter password"), 8, this);
        m_counterPasswordField->setRule([](const QString& text) -> std::optional<QString> {
            if (text.size() != 8) {
                return QStringLiteral("Password must be exactly 8 characters long");
            }
            return std::nullopt;
        });
        connect(m_counterPasswordField, &ValidatedTextField::textChanged, this,
                [this](const QString& text) {
                    m_counterPassword = text.isEmpty() ? std::nullopt : std::optional(text);
                });
        m_layout->addRow(QStringLiteral("Initial value:"), m_counterPasswordField);
        m_readCounterButton = new QPushButton(QStringLiteral("Read Counter"), this);
        m_layout->addRow(m_readCounterButton);
        m_layout->addRow(horizontalSeparator(this));
        showCounterPasswordRow();
        connect(m_readCounterButton, &QPushButton::clicked, this, [this] {
            rfid::startDetached(readCounter(), QStringLiteral("reading the NFC counter"));
        });
    }
    m_layout->addRow(QStringLiteral("Result:"), m_result);
    // Below the row, across the screen: the grid is wider than the fields.
    m_layout->addRow(m_grid);

    m_blockField->setRule([this](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QStringLiteral("Please enter a block");
        }
        if (!decimalValue(text)) {
            return QStringLiteral("Block must be a number");
        }
        return m_blockRangeMessage;
    });
    connect(m_readButton, &QPushButton::clicked, this,
            [this] { rfid::startDetached(readData(), QStringLiteral("reading an HF block")); });

    if (m_operations.getNTagCounterConfig) {
        rfid::startDetached(loadCounterConfiguration(),
                            QStringLiteral("reading the NFC counter configuration"));
    }
}

// Defined here, where MfcAuthFields is a complete type, as the unique_ptr needs to delete it.
HfReadOperation::~HfReadOperation() = default;

// The field exists only with readNTagCounter, while the configuration is loaded whenever
// getNTagCounterConfig is given, hence the null test.
void HfReadOperation::showCounterPasswordRow() {
    if (m_counterPasswordField) {
        m_layout->setRowVisible(m_counterPasswordField, m_counterConfiguration.passwordProtected);
    }
}

QCoro::Task<void> HfReadOperation::loadCounterConfiguration() {
    const QPointer<HfReadOperation> self(this);
    auto load = m_operations.getNTagCounterConfig();
    const rfid::NtagCounterConfiguration configuration = co_await load;
    if (self) {
        m_counterConfiguration = configuration;
        m_counterConfigurationLoaded = true;
        showCounterPasswordRow();
    }
}

QCoro::Task<void> HfReadOperation::readData() {
    m_blockRangeMessage.reset();
    if (!m_blockField->validate()) {
        co_return;
    }
    const int block = *decimalValue(m_blockField->text());
    const QPointer<HfReadOperation> self(this);
    if (m_auth) {
        auto authenticating = m_auth->authenticate(block, m_operations.authMfcBlock);
        const bool authenticated = co_await authenticating;
        if (!self || !authenticated) {
            co_return;
        }
    }
    showReadResult(m_result, m_grid, QStringLiteral("Reading..."), 0);
    auto read = m_operations.readHfTag(block);
    std::optional<reader::RangeError> outside;
    QString data;
    try {
        data = co_await read;
    } catch (const services::HfBlockRangeError& error) {
        outside = error.rangeError();
    }
    if (!self) {
        co_return;
    }
    if (outside) {
        m_blockRangeMessage = rangeMessage(*outside);
        m_blockField->validate();
        data = QStringLiteral("Error");
    }
    // Every block of a tag is as long as this one, so the block number times its length is
    // the byte address.
    const int blockBytes = static_cast<int>(data.size() / 2);
    showReadResult(m_result, m_grid, data, rfid::MemoryGrid::byteAddress(block, blockBytes));
}

QCoro::Task<void> HfReadOperation::readCounter() {
    if (m_counterConfiguration.passwordProtected && !m_counterPasswordField->validate()) {
        co_return;
    }
    showReadResult(m_result, m_grid, QStringLiteral("Reading..."), 0);
    const QPointer<HfReadOperation> self(this);
    const std::optional<QString> password = m_counterPassword;
    auto read = m_operations.readNTagCounter(password);
    const QString counter = co_await read;
    if (self) {
        // The counter is a number, not memory: it stays text even when it reads as hex.
        m_grid->clear();
        m_result->setText(counter);
        m_result->show();
    }
}

}  // namespace tagbench::ui
