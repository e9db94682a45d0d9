/*
 * Puts a key field and a key type box into a form and hands their contents to the caller's
 * authentication function. The box is filled in the order of the key type list, and keyType()
 * relies on that order to turn the chosen row back into a value.
 */
#include "ui/tag_operations/mfc_auth_fields.h"

#include <QComboBox>
#include <QFormLayout>

#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

constexpr int kKeyLength = 12;

}  // namespace

MfcAuthFields::MfcAuthFields(QFormLayout* layout, QWidget* parent)
    : m_key(centred(hexField(QStringLiteral("Enter auth key"), kKeyLength, parent))),
      m_keyType(new QComboBox(parent)) {
    m_key->setRule(exactLengthRule(QStringLiteral("Please enter an auth key"), kKeyLength,
                                   QStringLiteral("The auth key must be 12 characters long")));
    for (const auto& entry : rfid::enumValues<rfid::MfcKeyType>()) {
        m_keyType->addItem(entry.text);
    }
    m_keyType->setAccessibleName(QStringLiteral("Key type"));
    // Named so that the screens' tests can reach them.
    m_key->setObjectName(QStringLiteral("authKeyField"));
    m_keyType->setObjectName(QStringLiteral("keyTypeBox"));
    layout->addRow(QStringLiteral("Auth Key:"), m_key);
    layout->addRow(QStringLiteral("Key Type:"), m_keyType);
}

// Only the key needs a check: the box offers nothing but the listed types.
bool MfcAuthFields::validate() {
    return m_key->validate();
}

QString MfcAuthFields::authKey() const {
    return m_key->text();
}

rfid::MfcKeyType MfcAuthFields::keyType() const {
    const auto& types = rfid::enumValues<rfid::MfcKeyType>();
    // An index of -1, meaning no choice, becomes a huge unsigned number, so the range test below
    // sends it to key A.
    const auto index = static_cast<std::size_t>(m_keyType->currentIndex());
    return index < types.size() ? types[index].value : rfid::MfcKeyType::A;
}

QCoro::Task<bool> MfcAuthFields::authenticate(int block, const Authenticate& call) {
    if (!validate()) {
        co_return false;
    }
    auto opening = call(block, authKey(), keyType());
    const bool opened = co_await opening;
    co_return opened;
}

}  // namespace tagbench::ui
