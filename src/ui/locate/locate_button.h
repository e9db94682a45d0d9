#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

// "Locate": opens the locate view for the EPC of the selected UHF row. Enabled while connected
// to a UHF reader whose inventory switches (RSSI among them) are known, no inventory runs and a
// UHF row is selected. Locating starts as the view opens and stops, with the reader's switches
// put back, once it is closed.
class LocateButton : public QPushButton {
    Q_OBJECT
public:
    explicit LocateButton(services::ServiceRegistry& services, QWidget* parent = nullptr);

    // The whole sequence of one press; ends when the view is closed and locating has ended.
    QCoro::Task<void> openLocate();

private:
    void refresh();

    services::ServiceRegistry& m_services;
    bool m_running = false;
};

}  // namespace tagbench::ui
