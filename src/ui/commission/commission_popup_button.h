#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

// "Commission": opens the commissioning view over the window. Enabled while a UHF reader is
// connected.
class CommissionPopupButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommissionPopupButton(services::ServiceRegistry& services, QWidget* parent = nullptr);

    // Opens the view and completes when it is closed.
    QCoro::Task<void> openDialog();

private:
    void refresh();

    services::ServiceRegistry& m_services;
};

}  // namespace tagbench::ui
