#include "ui/tag_operations/uhf_read_operation.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "rfid/hex_string.h"
#include "rfid/tid_decoder.h"
#include "ui/controls/plain_label.h"
#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/tag_operation_fields.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench::ui {

namespace {

constexpr int kMaxLength = 16;

}  // namespace

UhfReadOperation::UhfReadOperation(Operations operations, QList<rfid::Membank> membanks,
                                   QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_startByteField(digitsField(QStringLiteral("Enter start byte"), QStringLiteral("0"), this)),
      m_lengthField(digitsField(QStringLiteral("Enter length"), QStringLiteral("12"), this)),
      m_readButton(new QPushButton(QStringLiteral("Read Data"), this)),
      m_result(new ResultView(this)),
      m_grid(new MemoryGridView(QStringLiteral("Memory read"), this)),
      m_tidInfo(plainLabel(this)) {
    m_tidInfo->setObjectName(QStringLiteral("tidInfo"));
    m_tidInfo->setWordWrap(true);
    m_tidInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_tidInfo->hide();
    // Enter in any field of the screen presses it.
    m_readButton->setDefault(true);
    auto* layout = new QFormLayout(this);
    if (!membanks.isEmpty()) {
        m_membank = new MembankComboBox(std::move(membanks), this);
        layout->addRow(QStringLiteral("Membank:"), m_membank);
    }
    layout->addRow(QStringLiteral("Start byte:"), m_startByteField);
    layout->addRow(QStringLiteral("Length:"), m_lengthField);
    layout->addRow(m_readButton);
    layout->addRow(QStringLiteral("Result:"), m_result);
    // Below the row, across the screen: the grid is wider than the fields.
    layout->addRow(m_grid);
    layout->addRow(m_tidInfo);

    // An empty start byte reads from the start of the bank; only a number too large to hold is
    // refused.
    m_startByteField->setRule([](const QString& text) -> std::optional<QString> {
        if (!text.isEmpty() && !decimalValue(text)) {
            return QStringLiteral("Start byte must be a number");
        }
        return std::nullopt;
    });
    m_lengthField->setRule([](const QString& text) -> std::optional<QString> {
        const std::optional<int> length = decimalValue(text);
        if (!length) {
            return QStringLiteral("Length must be a number");
        }
        if (*length < 0 || *length > kMaxLength) {
            return QStringLiteral("Length must be between 0 and 16");
        }
        return std::nullopt;
    });
    connect(m_startByteField, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_startByte = decimalValue(text).value_or(0); });
    connect(m_lengthField, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_length = decimalValue(text).value_or(0); });
    connect(m_readButton, &QPushButton::clicked, this,
            [this] { rfid::startDetached(readData(), QStringLiteral("reading UHF tag memory")); });
}

QCoro::Task<void> UhfReadOperation::readData() {
    if (!validateAll({m_startByteField, m_lengthField}) || !m_membank ||
        !m_membank->selectedBank()) {
        co_return;
    }
    const rfid::Membank membank = *m_membank->selectedBank();
    const int startByte = m_startByte;
    const int length = m_length;
    showReadResult(m_result, m_grid, QStringLiteral("Reading..."), 0);
    m_tidInfo->hide();
    const QPointer<UhfReadOperation> self(this);
    auto read = m_operations.readUhfTag(membank, startByte, length);
    const QStringList texts = co_await read;
    if (!self) {
        co_return;
    }
    // The reader counts UHF memory in bytes: the start byte is the bank's byte address.
    showReadResult(m_result, m_grid, texts.join(QLatin1Char('\n')),
                   rfid::MemoryGrid::byteAddress(startByte, 1));
    // Only a read from the start of the TID memory holds its class and chip.
    const bool tidStart = membank == rfid::Membank::tid && startByte == 0 && texts.size() == 1;
    const std::optional<QByteArray> bytes =
        tidStart ? rfid::tryHexStringToBytes(texts.front()) : std::nullopt;
    const std::optional<rfid::TidInfo> tid = bytes ? rfid::decodeTid(*bytes) : std::nullopt;
    m_tidInfo->setText(tid ? tid->toText() : QString());
    m_tidInfo->setAccessibleName(QStringLiteral("TID decoded"));
    m_tidInfo->setVisible(tid.has_value());
}

}  // namespace tagbench::ui
