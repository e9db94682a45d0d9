#pragma once

#include <QWidget>

namespace tagbench {

class ConnectionControl;
class DeviceActionsCard;
class InventoryControl;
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
    InventoryControl* inventoryControl() const { return m_inventory; }
    DeviceActionsCard* deviceActions() const { return m_actions; }

private:
    void bindShortcuts();

    ConnectionControl* m_connectionControl;
    InventoryControl* m_inventory;
    DeviceActionsCard* m_actions;
    StatusBar* m_statusBar;
};

}  // namespace tagbench
