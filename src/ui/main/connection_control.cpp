/*
 * Shows a button that opens the connection dialog and, while connected, an icon and a line of text
 * about the connection. Everything visible is derived in refresh, which runs at the end of
 * construction, on the connector's changed signal and on a palette change. The control keeps no
 * copy of the connection state, so the connector must stay alive for as long as refresh can run. A
 * click starts the dialog as a detached coroutine, which lets the click handler return while the
 * dialog is still open.
 */
#include "ui/main/connection_control.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "rfid/detached_task.h"
#include "services/connection/reader_device_connector.h"
#include "services/service_registry.h"
#include "ui/connection/direct_connection_popup.h"
#include "ui/controls/icons.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

namespace {

constexpr int kButtonWidth = 140;
constexpr int kTextMaxWidth = 220;
constexpr int kIconSize = 20;

// One line, cut with a fading end rather than an ellipsis when it does not fit.
class FadingLabel : public QLabel {
public:
    // Plain like every other label: its size and accessible text follow the text as it stands.
    explicit FadingLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

protected:
    // Replaces QLabel's own painting, so only the plain text is drawn and the label's alignment
    // setting has no effect here. Text that fits is finished after the first draw.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect box = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        if (fontMetrics().horizontalAdvance(text()) <= box.width()) {
            return;
        }
        // The fade is never wider than the box. For a box 220 wide that starts at x 0, right() is
        // 219 and the gradient runs from 195 to 219.
        const int fade = std::min(24, box.width());
        QLinearGradient gradient(box.right() - fade, 0, box.right(), 0);
        // Both stops use the colour behind the label and differ only in alpha, from clear to
        // opaque. Painted over the finished text, this makes its end dissolve, so it has to come
        // after drawText.
        QColor background = palette().color(backgroundRole());
        background.setAlpha(0);
        gradient.setColorAt(0, background);
        background.setAlpha(255);
        gradient.setColorAt(1, background);
        painter.fillRect(QRect(box.right() - fade, box.top(), fade, box.height()), gradient);
    }
};

// A serial connection gives its port name, or an empty text if none is set. Anything else gives
// address, colon and port, where a missing part is left empty but the colon stays.
QString describeConnection(const std::optional<services::ConnectionSettings>& settings) {
    if (settings && settings->connType == device::ConnectionType::serial) {
        return settings->serialPort.value_or(QString());
    }
    const QString address = settings ? settings->ipAddr.value_or(QString()) : QString();
    const QString port =
        settings && settings->ipPort ? QString::number(*settings->ipPort) : QString();
    return address + QLatin1Char(':') + port;
}

}  // namespace

// The provider is dereferenced unchecked, so the registry must already hold a connector.
ConnectionControl::ConnectionControl(services::ServiceRegistry& services, QWidget* parent)
    : ConnectionControl(services, *services.connectionProvider(), parent) {}

ConnectionControl::ConnectionControl(services::ServiceRegistry& services,
                                     services::ReaderDeviceConnector& connector, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_connector(connector),
      m_button(new QPushButton(this)),
      m_icon(plainLabel(this)),
      m_text(new FadingLabel(this)) {
    m_button->setFixedWidth(kButtonWidth);
    QFont small = m_text->font();
    small.setPixelSize(12);
    m_text->setFont(small);
    m_text->setMaximumWidth(kTextMaxWidth);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);

    connect(m_button, &QPushButton::clicked, this, [this] {
        rfid::startDetached(openConnectionDialog(), QStringLiteral("connection dialog"));
    });
    connect(&m_connector, &services::ReaderDeviceConnector::changed, this,
            &ConnectionControl::refresh);
    // The signal reports later changes only, so the state at construction has to be read here.
    refresh();
}

// Nothing after the await touches the control. Code added there would have to allow for the
// control being destroyed while the dialog was open.
QCoro::Task<void> ConnectionControl::openConnectionDialog() {
    auto* popup = new DirectConnectionPopup(m_connector, *m_services.serialPortListProvider(),
                                            *m_services.networkDeviceProvider(), kDefaultTcpPort,
                                            device::Baudrate::b115200);
    auto shown = showScaffoldDialog(this, popup);
    co_await shown;
}

void ConnectionControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icon is drawn in the text colour of the theme in force.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

void ConnectionControl::refresh() {
    // Read once, so that the caption, the enabled state and the visibility below all follow the
    // same state.
    const services::DeviceConnectionState state = m_connector.connectionState();
    switch (state) {
        case services::DeviceConnectionState::connecting:
            m_button->setText(QStringLiteral("Connecting..."));
            break;
        case services::DeviceConnectionState::disconnecting:
            m_button->setText(QStringLiteral("Disconnecting..."));
            break;
        // Also taken while connected: the button then still offers the choice of a device.
        default:
            m_button->setText(QStringLiteral("Select Device"));
            break;
    }
    // Disabled during a transition, which also stops Ctrl+K, since that shortcut presses the
    // button only while it is enabled.
    m_button->setEnabled(state != services::DeviceConnectionState::connecting &&
                         state != services::DeviceConnectionState::disconnecting);

    const bool connected = state == services::DeviceConnectionState::connected;
    m_icon->setVisible(connected);
    m_text->setVisible(connected);
    // The hidden labels keep their old content, which the next connected refresh overwrites.
    if (!connected) {
        return;
    }
    const auto& settings = m_connector.connectionSettings();
    // Missing settings count as a network connection.
    const bool serial = settings && settings->connType == device::ConnectionType::serial;
    const QColor ink = palette().color(QPalette::WindowText);
    m_icon->setPixmap((serial ? icons::usb(ink) : icons::networkCable(ink)).pixmap(kIconSize));
    m_icon->setToolTip(serial ? QStringLiteral("USB") : QStringLiteral("Network"));
    m_text->setText(describeConnection(settings));
}

}  // namespace tagbench::ui
