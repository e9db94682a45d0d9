#pragma once

#include <QComboBox>
#include <QList>
#include <optional>

#include "rfid/membank.h"

namespace tagbench {

// The memory banks a reader offers, by their display texts. The first bank is chosen at the
// start; without banks nothing is chosen. A cleared choice stands for the user bank.
class MembankComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit MembankComboBox(QList<Membank> banks, QWidget* parent = nullptr);

    std::optional<Membank> selectedBank() const { return m_selected; }

signals:
    void bankChanged();

private:
    QList<Membank> m_banks;
    std::optional<Membank> m_selected;
};

}  // namespace tagbench
