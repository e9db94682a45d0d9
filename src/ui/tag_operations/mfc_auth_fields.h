#pragma once

#include <QString>

#include "rfid/mfc_key_type.h"

class QComboBox;
class QFormLayout;
class QWidget;

namespace tagbench {

class ValidatedTextField;

// The "Auth Key:" and "Key Type:" rows of the HF screens on a Mifare Classic tag: the key that
// opens the block's sector before the block is read or written.
class MfcAuthFields {
public:
    // Adds both rows to the layout; the widgets belong to `parent`.
    MfcAuthFields(QFormLayout* layout, QWidget* parent);

    bool validate();
    QString authKey() const;
    MfcKeyType keyType() const;

    ValidatedTextField* keyField() const { return m_key; }
    QComboBox* keyTypeBox() const { return m_keyType; }

private:
    ValidatedTextField* m_key;
    QComboBox* m_keyType;
};

}  // namespace tagbench
