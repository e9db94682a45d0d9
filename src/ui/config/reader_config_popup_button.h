#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

// "Config": opens the reader configuration dialog over the window. Enabled while a reader is
// connected whose configuration is known.
class ReaderConfigPopupButton : public QPushButton {
    Q_OBJECT
public:
    explicit ReaderConfigPopupButton(services::ServiceRegistry& services,
                                     QWidget* parent = nullptr);

    // Opens the dialog with the configuration as it is now and completes when it is closed.
    QCoro::Task<void> openDialog();

private:
    void refresh();

    services::ServiceRegistry& m_services;
};

}  // namespace tagbench::ui
