/*
 * Fills a combo box with bank names and turns each index change into a selected bank and a signal.
 */
#include "ui/tag_operations/membank_combo_box.h"

namespace tagbench::ui {

MembankComboBox::MembankComboBox(QList<rfid::Membank> banks, QWidget* parent)
    : QComboBox(parent), m_banks(std::move(banks)) {
    for (rfid::Membank bank : std::as_const(m_banks)) {
        addItem(rfid::displayText(bank));
    }
    // Set by hand because the signal is connected only below, so no bankChanged goes out during
    // construction.
    if (!m_banks.isEmpty()) {
        m_selected = m_banks.first();
    }
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_selected = index >= 0 && index < m_banks.size() ? m_banks[index] : rfid::Membank::user;
        emit bankChanged();
    });
}

}  // namespace tagbench::ui
