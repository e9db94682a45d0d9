/*
 * Builds the write screen and starts one detached write per click. The field rules let only whole
 * words through: an even start byte and data in groups of four hex digits. writeData() applies
 * those rules first, then passes on the bank, the start byte mirrored in m_startByte and the data
 * text exactly as typed.
 */
#include "ui/tag_operations/uhf_write_operation.h"

#include <QFormLayout>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

// Tags are written in words of two bytes, four hex digits.
constexpr int kWordDigits = 4;

}  // namespace

UhfWriteOperation::UhfWriteOperation(Operations operations, QList<rfid::Membank> membanks,
                                     QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_startByteField(digitsField(QStringLiteral("Enter start byte"), QStringLiteral("0"), this)),
      m_dataField(hexField(QStringLiteral("Enter data"), 0, this)),
      m_writeButton(new QPushButton(QStringLiteral("Write Data"), this)) {
    // Enter in any field of the screen presses it.
    m_writeButton->setDefault(true);
    auto* layout = new QFormLayout(this);
    // The box exists only if there are banks to choose from; otherwise m_membank stays null and
    // writeData() passes no bank.
    if (!membanks.isEmpty()) {
        m_membank = new MembankComboBox(std::move(membanks), this);
        layout->addRow(QStringLiteral("Membank:"), m_membank);
    }
    layout->addRow(QStringLiteral("Start byte:"), m_startByteField);
    layout->addRow(QStringLiteral("Data:"), m_dataField);
    layout->addRow(m_writeButton);

    m_startByteField->setRule([](const QString& text) -> std::optional<QString> {
        const std::optional<int> start = decimalValue(text);
        if (!start) {
            return QStringLiteral("Start byte must be a number");
        }
        // A word starts at every second byte, so 4 is accepted and 5, with remainder 1, is
        // refused.
        if (*start % 2 != 0) {
            return QStringLiteral("Start byte must be even");
        }
        return std::nullopt;
    });
    m_dataField->setRule([](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QStringLiteral("Please enter data");
        }
        // Eight digits make two words and pass; six leave a remainder of 2 and are refused, since
        // half a word cannot be written.
        if (text.size() % kWordDigits != 0) {
            return QStringLiteral("Data length must be a multiple of 4");
        }
        return std::nullopt;
    });
    // Connected after the field was built, so its initial text is not seen here; m_startByte
    // starts at 0 to match it.
    connect(m_startByteField, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_startByte = decimalValue(text).value_or(0); });
    connect(m_writeButton, &QPushButton::clicked, this, &UhfWriteOperation::writeData);
}

void UhfWriteOperation::writeData() {
    if (!validateAll({m_startByteField, m_dataField})) {
        return;
    }
    // A missing box and a box without a selection both give nullopt. Unlike the read screen, this
    // does not stop the operation: the function in Operations receives the empty optional and has
    // to deal with it.
    const std::optional<rfid::Membank> membank =
        m_membank ? m_membank->selectedBank() : std::nullopt;
    rfid::startDetached(m_operations.writeUhfTagData(membank, m_startByte, m_dataField->text()),
                        QStringLiteral("writing UHF tag memory"));
}

}  // namespace tagbench::ui
