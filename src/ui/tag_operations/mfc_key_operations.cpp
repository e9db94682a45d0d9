#include "ui/tag_operations/mfc_key_operations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/icons.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/question_dialog.h"
#include "ui/controls/separator.h"
#include "ui/tag_operations/mfc_block_field.h"
#include "ui/tag_operations/mfc_key_rights.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

constexpr int kKeyLength = 12;
// Lets the check boxes and the bits share one index. The order must match the C1, C2, C3 captions
// in the constructor, or a box would change another bit.
constexpr std::array<bool rfid::MfcAccessBits::*, 3> kBits{
    &rfid::MfcAccessBits::c1, &rfid::MfcAccessBits::c2, &rfid::MfcAccessBits::c3};

// `spoken` tells the fields of key A and key B apart for a screen reader; both show one hint.
ValidatedTextField* sectorKeyField(QWidget* parent, const QString& name, const QString& spoken) {
    auto* field = hexField(QStringLiteral("Enter key"), kKeyLength, parent);
    field->setObjectName(name);
    field->lineEdit()->setAccessibleName(spoken);
    field->setRule(exactLengthRule(QStringLiteral("Please enter a sector key"), kKeyLength,
                                   QStringLiteral("The sector key must be 12 characters long")));
    return field;
}

ValidatedTextField* repeatKeyField(QWidget* parent, const ValidatedTextField* original,
                                   const QString& name, const QString& spoken) {
    auto* field = hexField(QStringLiteral("Repeat key"), kKeyLength, parent);
    field->setObjectName(name);
    field->lineEdit()->setAccessibleName(spoken);
    field->setRule(sameAsRule(original, QStringLiteral("Please repeat the sector key"),
                              QStringLiteral("The sector keys do not match")));
    return field;
}

// What the access bits read last allow, in the operator's words.
QString rightsNote(const std::optional<rfid::MfcAccessBits>& current) {
    // No bits means no read has succeeded yet, or a write has just made the last read stale.
    if (!current) {
        return QStringLiteral(
            "Authenticate first: the access bits read from the sector decide what may be changed.");
    }
    const MfcKeyRights rights = mfcKeyRights(*current);
    const QString keys = rights.keysWriter ? QStringLiteral("Key %1 may write the sector keys.")
                                                 .arg(rfid::enumName(*rights.keysWriter))
                                           : QStringLiteral("No key may write the sector keys.");
    const QString bits =
        rights.accessBitsWriter
            ? QStringLiteral("Key %1 may change the access bits.")
                  .arg(rfid::enumName(*rights.accessBitsWriter))
            : QStringLiteral(
                  "No key may change these access bits: the sector keeps them for good.");
    return keys + QLatin1Char(' ') + bits;
}

}  // namespace

MfcKeyOperations::MfcKeyOperations(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_block(mfcBlockField(this)),
      m_authenticate(new QPushButton(QStringLiteral("Authenticate"), this)),
      m_keyA(
          sectorKeyField(this, QStringLiteral("sectorKeyAField"), QStringLiteral("Sector key A"))),
      m_repeatKeyA(repeatKeyField(this, m_keyA, QStringLiteral("repeatSectorKeyAField"),
                                  QStringLiteral("Repeat sector key A"))),
      m_keyB(
          sectorKeyField(this, QStringLiteral("sectorKeyBField"), QStringLiteral("Sector key B"))),
      m_repeatKeyB(repeatKeyField(this, m_keyB, QStringLiteral("repeatSectorKeyBField"),
                                  QStringLiteral("Repeat sector key B"))),
      m_rightsNote(plainLabel(this)),
      m_write(new QPushButton(QStringLiteral("Write keys and access bits"), this)) {
    m_authenticate->setObjectName(QStringLiteral("authenticateButton"));
    m_write->setObjectName(QStringLiteral("writeKeysButton"));
    m_authenticate->setDefault(true);
    m_rightsNote->setObjectName(QStringLiteral("accessRightsNote"));
    m_rightsNote->setWordWrap(true);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Block:"), m_block);
    m_auth = std::make_unique<MfcAuthFields>(form, this);
    form->addRow(m_authenticate);
    form->addRow(horizontalSeparator(this));
    form->addRow(QStringLiteral("Sector Key A:"), m_keyA);
    form->addRow(QStringLiteral("Repeat Key A:"), m_repeatKeyA);
    form->addRow(QStringLiteral("Sector Key B:"), m_keyB);
    form->addRow(QStringLiteral("Repeat Key B:"), m_repeatKeyB);
    auto* bits = new QHBoxLayout;
    const QStringList names{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")};
    for (std::size_t i = 0; i < m_bits.size(); ++i) {
        m_bits[i] = new QCheckBox(names[int(i)], this);
        m_bits[i]->setObjectName(names[int(i)]);
        bits->addWidget(m_bits[i]);
        connect(m_bits[i], &QCheckBox::clicked, this, [this, i](bool on) { editBit(i, on); });
    }
    bits->addStretch();
    form->addRow(QStringLiteral("Access Bits:"), bits);
    form->addRow(m_rightsNote);
    form->addRow(m_write);

    connect(m_authenticate, &QPushButton::clicked, this, [this] {
        rfid::startDetached(authenticate(), QStringLiteral("Reading the access bits"));
    });
    connect(m_write, &QPushButton::clicked, this,
            [this] { rfid::startDetached(write(), QStringLiteral("Writing sector keys")); });
    refresh();
}

MfcKeyOperations::~MfcKeyOperations() = default;

void MfcKeyOperations::refresh() {
    const MfcKeyRights rights = m_trailer ? mfcKeyRights(*m_trailer) : MfcKeyRights{};
    const bool keysWritable = m_trailer && rights.keysWriter;
    const bool bitsWritable = m_trailer && rights.accessBitsWriter;

    m_authenticate->setEnabled(bool(m_operations.getMfcAccessBits));
    for (ValidatedTextField* key : {m_keyA, m_repeatKeyA, m_keyB, m_repeatKeyB}) {
        key->setEnabled(keysWritable);
    }
    m_rightsNote->setText(rightsNote(m_trailer));
    const std::optional<rfid::MfcAccessBits>& shown = m_edited ? m_edited : m_current;
    for (std::size_t i = 0; i < m_bits.size(); ++i) {
        m_bits[i]->setEnabled(bitsWritable);
        m_bits[i]->setChecked(shown && (*shown).*kBits[i]);
    }
    // The write authenticates with the key that may write the keys; when the current bits give
    // that right to no key, there is nothing to write with.
    m_write->setEnabled(keysWritable && m_operations.setMfcKeysAndAccessBits);
}

// The first edit starts from the bits read, so the two untouched ones keep their values. With 001
// read, clearing C3 gives 000, a setting under which no key may change the bits again, and write()
// will ask before sending it.
void MfcKeyOperations::editBit(std::size_t index, bool on) {
    if (!m_edited) {
        m_edited = m_current.value_or(rfid::MfcAccessBits{});
    }
    (*m_edited).*kBits[index] = on;
    refresh();
}

// Both checks run before they are combined; a direct && would skip the block's message whenever
// the key is wrong.
bool MfcKeyOperations::validateAuthentication() {
    const bool keyValid = m_auth->validate();
    const bool blockValid = m_block->validate();
    return keyValid && blockValid;
}

QCoro::Task<void> MfcKeyOperations::authenticate() {
    if (!validateAuthentication()) {
        co_return;
    }
    QPointer<MfcKeyOperations> self(this);
    const int block = mfcBlock(m_block);
    const int trailer = mfcTrailerBlock(block);
    const QString authKey = m_auth->authKey();
    const rfid::MfcKeyType keyType = m_auth->keyType();
    auto reading = m_operations.getMfcAccessBits(block, authKey, keyType);
    const std::optional<rfid::MfcAccessBits> bits = co_await reading;
    if (!self || !bits) {
        co_return;
    }
    // A data block's own bits say what its data allows; who may change them is the trailer's.
    std::optional<rfid::MfcAccessBits> conditions = bits;
    if (trailer != block) {
        auto readingTrailer = m_operations.getMfcAccessBits(trailer, authKey, keyType);
        conditions = co_await readingTrailer;
        if (!self || !conditions) {
            co_return;
        }
    }
    m_current = bits;
    m_trailer = conditions;
    refresh();
}

// The answer travels through a local that the button's action captures by reference. Waiting for
// the dialog keeps that local alive in the coroutine frame; if the action never runs, the result
// stays false and nothing is written.
QCoro::Task<bool> MfcKeyOperations::confirmLockingAccessBits() {
    bool confirmed = false;
    const PressAction lock{[&confirmed] { confirmed = true; }, QStringLiteral("Lock"),
                           icons::lock()};
    const QString message =
        QStringLiteral("You are about to lock the access bits.\nThis action is irreversible!");
    auto asking = askBeforeIrreversible(this, lock, message);
    co_await asking;
    co_return confirmed;
}

QCoro::Task<void> MfcKeyOperations::write() {
    const bool authValid = validateAuthentication();
    const bool keysValid = validateAll({m_keyA, m_repeatKeyA, m_keyB, m_repeatKeyB});
    if (!authValid || !keysValid || !m_trailer) {
        co_return;
    }
    const std::optional<rfid::MfcKeyType> writer = mfcKeyRights(*m_trailer).keysWriter;
    if (!writer) {
        co_return;
    }
    QPointer<MfcKeyOperations> self(this);
    const int block = mfcBlock(m_block);
    const QString authKey = m_auth->authKey();
    const QString keyA = m_keyA->text();
    const QString keyB = m_keyB->text();
    const std::optional<rfid::MfcAccessBits> accessBits = m_edited;
    // Only the trailer's own conditions can lock the access bits; a data block's cannot.
    const bool lockable = mfcTrailerBlock(block) == block;
    if (lockable && accessBits && !keepsAccessBitsWritable(*accessBits)) {
        auto asking = confirmLockingAccessBits();
        const bool confirmed = co_await asking;
        if (!self || !confirmed) {
            co_return;
        }
    }
    auto writing =
        m_operations.setMfcKeysAndAccessBits(block, authKey, *writer, keyA, keyB, accessBits);
    co_await writing;
    if (!self) {
        co_return;
    }
    // The trailer may have changed; the rights must be read again before the next write.
    m_current.reset();
    m_trailer.reset();
    refresh();
}

}  // namespace tagbench::ui
