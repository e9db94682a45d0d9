#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "rfid/mfc_key_type.h"

class QComboBox;
class QFormLayout;
class QWidget;

namespace tagbench::ui {

class ValidatedTextField;

// The "Auth Key:" and "Key Type:" rows of the HF screens on a Mifare Classic tag: the key that
// opens the block's sector before the block is read or written.
class MfcAuthFields {
public:
    // Adds both rows to the layout; the widgets belong to `parent`.
    MfcAuthFields(QFormLayout* layout, QWidget* parent);

    using Authenticate =
        std::function<QCoro::Task<bool>(int block, QString authKey, rfid::MfcKeyType keyType)>;

    // Validates both fields, then opens the block's sector with their key. False when a field is
    // invalid or the tag refused the key. Nothing of this object is touched once the call is under
    // way, so the screen may go away meanwhile.
    QCoro::Task<bool> authenticate(int block, const Authenticate& call);

    bool validate();
    QString authKey() const;
    rfid::MfcKeyType keyType() const;

    ValidatedTextField* keyField() const { return m_key; }
    QComboBox* keyTypeBox() const { return m_keyType; }

private:
    ValidatedTextField* m_key;
    QComboBox* m_keyType;
};

}  // namespace tagbench::ui
