/*
 * Builds the read screen and runs one read per click of its button. Typing keeps m_startByte and
 * m_length in step with the two number fields, and readData() validates the fields, copies the
 * values, awaits the read and puts the answer into m_result. The button handler starts that
 * coroutine detached, so the widget may be gone by the time the answer arrives.
 */
#include "ui/tag_operations/uhf_read_operation.h"

#include <QFormLayout>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/tag_operation_fields.h"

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
      m_result(new ResultView(this)) {
    // Enter in any field of the screen presses it.
    m_readButton->setDefault(true);
    auto* layout = new QFormLayout(this);
    // Without banks there is no combo box and m_membank stays null, which readData() has to check
    // before using it.
    if (!membanks.isEmpty()) {
        m_membank = new MembankComboBox(std::move(membanks), this);
        layout->addRow(QStringLiteral("Membank:"), m_membank);
    }
    layout->addRow(QStringLiteral("Start byte:"), m_startByteField);
    layout->addRow(QStringLiteral("Length:"), m_lengthField);
    layout->addRow(m_readButton);
    layout->addRow(QStringLiteral("Result:"), m_result);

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
        // Both ends are allowed: 0 and 16 pass, 17 is refused.
        if (*length < 0 || *length > kMaxLength) {
            return QStringLiteral("Length must be between 0 and 16");
        }
        return std::nullopt;
    });
    // These handlers are connected after the fields were built, so they do not see the initial
    // texts. The members' own starting values, 0 and 12, therefore have to match the texts given
    // to digitsField. A text without a value is stored as 0.
    connect(m_startByteField, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_startByte = decimalValue(text).value_or(0); });
    connect(m_lengthField, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_length = decimalValue(text).value_or(0); });
    connect(m_readButton, &QPushButton::clicked, this,
            [this] { rfid::startDetached(readData(), QStringLiteral("reading UHF tag memory")); });
}

QCoro::Task<void> UhfReadOperation::readData() {
    // The null check must come before selectedBank(). With no box or no selected bank the click
    // ends here and m_result keeps its text.
    if (!validateAll({m_startByteField, m_lengthField}) || !m_membank ||
        !m_membank->selectedBank()) {
        co_return;
    }
    // The inputs are copied before the wait, so later edits on the screen do not affect this read.
    const rfid::Membank membank = *m_membank->selectedBank();
    const int startByte = m_startByte;
    const int length = m_length;
    m_result->setText(QStringLiteral("Reading..."));
    // The widget can be destroyed while the coroutine is suspended. QPointer then turns null, and
    // the check after co_await keeps m_result from being touched.
    const QPointer<UhfReadOperation> self(this);
    auto read = m_operations.readUhfTag(membank, startByte, length);
    const QStringList texts = co_await read;
    if (self) {
        m_result->setText(texts.join(QLatin1Char('\n')));
    }
}

}  // namespace tagbench::ui
