#pragma once

#include <QWidget>

class QAbstractButton;

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

class ConnectionControl;
class ProtocolConsolePanel;
class DeviceActionsCard;
class InventoryControl;
class StatusBar;

// The program's one page: connection and logo on top, the inventory and the device actions in
// the middle, the status bar at the bottom.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kActionsWidth = 250;

    explicit MainLayout(services::ServiceRegistry& services, QWidget* parent = nullptr);

    ConnectionControl* connectionControl() const { return m_connectionControl; }
    StatusBar* statusBar() const { return m_statusBar; }
    ProtocolConsolePanel* consolePanel() const { return m_consolePanel; }
    QAbstractButton* consoleButton() const { return m_consoleButton; }
    // Shows or hides the protocol console (Ctrl+T and the status bar's "Console" button).
    void toggleConsole();
    InventoryControl* inventoryControl() const { return m_inventory; }
    DeviceActionsCard* deviceActions() const { return m_actions; }

private:
    void bindShortcuts();

    ConnectionControl* m_connectionControl;
    InventoryControl* m_inventory;
    DeviceActionsCard* m_actions;
    StatusBar* m_statusBar;
    ProtocolConsolePanel* m_consolePanel;
    QAbstractButton* m_consoleButton = nullptr;
};

}  // namespace tagbench::ui
