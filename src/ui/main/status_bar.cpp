/*
 * Gathers LEDs, inputs and outputs, and versions in one wrapping row and keeps the first two
 * groups up to date. Changes in the connector or the inventory lead to refreshLeds, changes in the
 * connector or the reader configuration to refreshIo; both read the present values from the
 * services instead of taking them from the signal. The version strings follow their own services.
 * Actions run the other way, as detached tasks started by a click on an output or a tap on the
 * error LED.
 */
#include "ui/main/status_bar.h"

#include <QHBoxLayout>

#include "rfid/detached_task.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "ui/controls/led_display.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/inventory/flow_layout.h"
#include "ui/main/io_card.h"
#include "ui/main/message_history_view.h"
#include "ui/main/version_strings.h"

namespace tagbench::ui {

namespace {

const QColor kOff(128, 128, 128);

// Creates an LED that starts grey and ignores taps; the constructor makes the error LED tappable
// again.
LedDisplay* statusLed(const QString& label, QWidget* parent) {
    auto* led = new LedDisplay(label, kOff, LedDisplay::Direction::horizontal, parent);
    led->setTappable(false);
    return led;
}

}  // namespace

StatusBar::StatusBar(services::ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_connector(*services.connectionProvider()),
      m_inventory(*services.inventoryProvider()),
      m_config(*services.readerConfigProvider()),
      m_connected(statusLed(QStringLiteral("Connected"), this)),
      m_rfOn(statusLed(QStringLiteral("RF On"), this)),
      m_tagDetect(statusLed(QStringLiteral("Tag Detect"), this)),
      m_error(statusLed(QStringLiteral("Error"), this)),
      m_versions(new VersionStrings(*services.connectionProvider(), *services.deviceInfoProvider(),
                                    this)) {
    // A pointer local to the constructor lets the callback capture the notifier itself by value,
    // without going through this.
    services::ReaderConfigNotifier* config = &m_config;
    m_ioCard = new IoCard(
        config->outputStates(), config->inputStates(),
        [config](int index) {
            // The task is not awaited here. The card's colours change when the notifier or the
            // connector next signals and refreshIo runs.
            rfid::startDetached(config->toggleOutput(index), QStringLiteral("toggling an output"));
        },
        this);

    auto* leds = new QWidget(this);
    auto* ledRow = new QHBoxLayout(leds);
    ledRow->setContentsMargins(0, 0, 0, 0);
    ledRow->setSpacing(12);
    for (LedDisplay* led : {m_connected, m_rfOn, m_tagDetect, m_error}) {
        // The LEDs move into a common container, so the flow layout handles the four as one item
        // and can't break a line between them.
        led->setParent(leds);
        ledRow->addWidget(led);
    }

    auto* layout = new FlowLayout(this, 16, 16);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(leds);
    layout->addWidget(m_ioCard);
    layout->addWidget(m_versions);

    // The error LED stays grey; a tap on it opens the history of the operator messages.
    m_error->setTappable(true);
    m_error->setToolTip(QStringLiteral("Message history"));
    services::SnackBarStateNotifier* messages = services.snackBarProvider();
    connect(m_error, &LedDisplay::tapped, this, [this, messages] {
        // A new view is built for each tap; it takes its text from the notifier, so messages from
        // before it was opened are there too.
        rfid::startDetached(showScaffoldDialog(this, new MessageHistoryView(*messages)),
                            QStringLiteral("showing the message history"));
    });

    connect(&m_connector, &services::ReaderDeviceConnector::changed, this, &StatusBar::refreshLeds);
    connect(&m_inventory, &services::InventoryNotifier::changed, this, &StatusBar::refreshLeds);
    connect(&m_config, &services::ReaderConfigNotifier::changed, this, &StatusBar::refreshIo);
    // The reader's inputs and outputs also come and go with the connection.
    connect(&m_connector, &services::ReaderDeviceConnector::changed, this, &StatusBar::refreshIo);
    // Sets the LEDs' first colours and state texts. The IO card needs no such call, as it got its
    // states in its constructor.
    refreshLeds();
}

// Appends to the flow layout, so controls stand in the order of the calls. The status bar becomes
// the control's parent and deletes it with itself.
void StatusBar::addControl(QWidget* control) {
    control->setParent(this);
    layout()->addWidget(control);
}

void StatusBar::refreshLeds() {
    // Sets the state as text along with the colour, so that it doesn't depend on colour alone.
    const auto show = [](LedDisplay* led, bool on, const QColor& colour) {
        led->setColor(on ? colour : kOff);
        led->setStateText(on ? QStringLiteral("on") : QStringLiteral("off"));
    };
    show(m_connected, m_connector.connectionState() == services::DeviceConnectionState::connected,
         QColor(Qt::green));
    show(m_rfOn, m_inventory.rfOn(), QColor(Qt::yellow));
    show(m_tagDetect, m_inventory.tagDetected(), QColor(Qt::blue));
    // Nothing drives the error LED: it stays off.
    show(m_error, false, kOff);
}

void StatusBar::refreshIo() {
    // Can be called on every signal, even one that concerns something else: setStates returns
    // early when nothing has changed.
    m_ioCard->setStates(m_config.outputStates(), m_config.inputStates());
}

}  // namespace tagbench::ui
