#include "ui/tag_operations/membank_combo_box.h"

namespace tagbench {

MembankComboBox::MembankComboBox(QList<Membank> banks, QWidget* parent)
    : QComboBox(parent), m_banks(std::move(banks)) {
    for (Membank bank : std::as_const(m_banks)) {
        addItem(displayText(bank));
    }
    if (!m_banks.isEmpty()) {
        m_selected = m_banks.first();
    }
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_selected = index >= 0 && index < m_banks.size() ? m_banks[index] : Membank::user;
        emit bankChanged();
    });
}

}  // namespace tagbench
