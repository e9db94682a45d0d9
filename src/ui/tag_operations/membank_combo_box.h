#pragma once

#include <QComboBox>
#include <QList>
#include <optional>

#include "rfid/membank.h"

namespace tagbench::ui {

// The memory banks a reader offers, by their display texts. The first bank is chosen at the
// start; without banks nothing is chosen. A cleared choice stands for the user bank.
class MembankComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit MembankComboBox(QList<rfid::Membank> banks, QWidget* parent = nullptr);

    std::optional<rfid::Membank> selectedBank() const { return m_selected; }

signals:
    void bankChanged();

private:
    QList<rfid::Membank> m_banks;
    std::optional<rfid::Membank> m_selected;
};

}  // namespace tagbench::ui
