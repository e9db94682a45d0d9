#pragma once

#include <QWidget>

namespace tagbench::services {
class InventoryNotifier;
class ReaderConfigNotifier;
class ReaderDeviceConnector;
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

class IoCard;
class LedDisplay;
class VersionStrings;

// The bottom line of the window: connection and activity LEDs, the reader's inputs and outputs
// and the device's versions, wrapping onto more lines when the window is narrow.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(services::ServiceRegistry& services, QWidget* parent = nullptr);

    LedDisplay* connectedLed() const { return m_connected; }
    LedDisplay* rfOnLed() const { return m_rfOn; }
    LedDisplay* tagDetectLed() const { return m_tagDetect; }
    LedDisplay* errorLed() const { return m_error; }
    IoCard* ioCard() const { return m_ioCard; }
    // A control of another part of the window, placed after the status items.
    void addControl(QWidget* control);

private:
    void refreshLeds();
    void refreshIo();

    services::ReaderDeviceConnector& m_connector;
    services::InventoryNotifier& m_inventory;
    services::ReaderConfigNotifier& m_config;
    LedDisplay* m_connected;
    LedDisplay* m_rfOn;
    LedDisplay* m_tagDetect;
    LedDisplay* m_error;
    IoCard* m_ioCard;
    VersionStrings* m_versions;
};

}  // namespace tagbench::ui
