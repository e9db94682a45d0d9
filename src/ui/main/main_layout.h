#pragma once

#include <QWidget>

namespace tagbench {

class ConnectionControl;
class ServiceRegistry;
class StatusBar;

// The program's one page: connection and logo on top, the inventory and the device actions in
// the middle, the status bar at the bottom.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kActionsWidth = 250;

    explicit MainLayout(ServiceRegistry& services, QWidget* parent = nullptr);

    ConnectionControl* connectionControl() const { return m_connectionControl; }
    StatusBar* statusBar() const { return m_statusBar; }

private:
    ConnectionControl* m_connectionControl;
    StatusBar* m_statusBar;
};

}  // namespace tagbench
