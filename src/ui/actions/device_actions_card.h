#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tagbench::services {
class InventoryNotifier;
class ReaderConfigNotifier;
class ReaderDeviceConnector;
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

class CommissionPopupButton;
class FlowLayout;
class LabeledSwitch;
class LedDisplay;
class ReaderConfigPopupButton;

// The narrow panel beside the tag table: the tag count and rate, and every reader action that is
// not a tag operation (the inventory kinds, tag types, HF mode, the UHF TID and RSSI switches,
// the inventory antenna, the beeper, commissioning and the configuration dialogs). It keeps no
// state of its own: every refresh reads the connector, the inventory service and the configuration
// service, at most once per frame however often they notify.
class DeviceActionsCard : public QWidget {
    Q_OBJECT
public:
    explicit DeviceActionsCard(services::ServiceRegistry& services, QWidget* parent = nullptr);
    ~DeviceActionsCard() override;

    // The inventory buttons in the panel's order: "Inventory", "Cont. Inventory", "Mux
    // Inventory", "Cont. Mux Inventory", "Inventory Report", "Get Types".
    const QList<QPushButton*>& inventoryButtons() const { return m_inventoryButtons; }
    QLabel* countLabel() const { return m_count; }
    QFrame* countBox() const { return m_countBox; }
    QLabel* rateLabel() const { return m_rate; }
    QWidget* hfModeRow() const { return m_hfModeRow; }
    QComboBox* hfModeBox() const { return m_hfMode; }
    LabeledSwitch* tidSwitch() const { return m_tid; }
    LabeledSwitch* rssiSwitch() const { return m_rssi; }
    QWidget* antennaGroup() const { return m_antennaGroup; }
    const QList<LedDisplay*>& antennaLeds() const { return m_antennas; }
    QWidget* beeperRow() const { return m_beeperRow; }
    QPushButton* positiveFeedbackButton() const { return m_positive; }
    QPushButton* negativeFeedbackButton() const { return m_negative; }
    // Shown for UHF readers.
    CommissionPopupButton* commissionButton() const { return m_commissionButton; }
    ReaderConfigPopupButton* configButton() const { return m_configButton; }

    // Refreshes now instead of at the next frame.
    void rebuild();

protected:
    // The count box's border follows the theme.
    void changeEvent(QEvent* event) override;

private:
    void applyCountBoxStyle();
    void scheduleRebuild();
    void buildInventoryButtons(QWidget* list);
    void rebuildAntennas(int count);
    void refreshCount(int rows);

    services::ReaderDeviceConnector& m_connector;
    services::InventoryNotifier& m_inventory;
    services::ReaderConfigNotifier& m_config;
    QFrame* m_countBox;
    QLabel* m_count;
    QLabel* m_rate;
    QList<QPushButton*> m_inventoryButtons;
    QWidget* m_hfModeRow;
    QComboBox* m_hfMode;
    QWidget* m_switchRows;
    LabeledSwitch* m_tid;
    LabeledSwitch* m_rssi;
    QWidget* m_antennaGroup;
    FlowLayout* m_antennaLayout;
    QList<LedDisplay*> m_antennas;
    QWidget* m_beeperRow;
    QPushButton* m_positive;
    QPushButton* m_negative;
    CommissionPopupButton* m_commissionButton;
    ReaderConfigPopupButton* m_configButton;
    QTimer* m_rebuildTimer;
};

}  // namespace tagbench::ui
