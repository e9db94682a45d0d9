#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace tagbench::services {
class ReaderDeviceConnector;
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

// The connection button that opens the connection dialog, and while connected the kind of
// connection with its port or address.
class ConnectionControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultTcpPort = 10001;

    explicit ConnectionControl(services::ServiceRegistry& services, QWidget* parent = nullptr);
    // Follows and drives the given connector instead of the registry's.
    ConnectionControl(services::ServiceRegistry& services,
                      services::ReaderDeviceConnector& connector, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    // Shows the kind of connection; its tool tip names it ("USB" or "Network").
    QLabel* connectionIcon() const { return m_icon; }
    QLabel* connectionText() const { return m_text; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> openConnectionDialog();
    void refresh();

    services::ServiceRegistry& m_services;
    services::ReaderDeviceConnector& m_connector;
    QPushButton* m_button;
    QLabel* m_icon;
    QLabel* m_text;
};

}  // namespace tagbench::ui
