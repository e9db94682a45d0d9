#include "ui/main/version_strings.h"

#include <QHBoxLayout>
#include <QLabel>

#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "ui/controls/plain_label.h"
#include "ui/main/busy_indicator.h"

namespace tagbench::ui {

namespace {

constexpr int kProgressSize = 18;

QString shown(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("Unknown"));
}

// A missing part doesn't hide the other: a name "A" without a version gives "A  /  Unknown".
QString nameAndVersion(const std::optional<QString>& name, const std::optional<QString>& version) {
    return shown(name) + QStringLiteral("  /  ") + shown(version);
}

// "FW: " or "HW: " followed by either the progress indicator or the text.
QWidget* group(const QString& caption, QLabel* text, QWidget* progress, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(plainLabel(caption, box));
    text->setParent(box);
    progress->setParent(box);
    layout->addWidget(progress);
    layout->addWidget(text);
    return box;
}

}  // namespace

VersionStrings::VersionStrings(services::ReaderDeviceConnector& connector,
                               services::DeviceInfoNotifier& deviceInfo, QWidget* parent)
    : QWidget(parent),
      m_connector(connector),
      m_deviceInfo(deviceInfo),
      m_firmware(plainLabel(this)),
      m_hardware(plainLabel(this)),
      m_serialNumber(plainLabel(this)),
      m_firmwareProgress(new BusyIndicator(kProgressSize, this)),
      m_hardwareProgress(new BusyIndicator(kProgressSize, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(25);
    layout->addWidget(group(QStringLiteral("FW: "), m_firmware, m_firmwareProgress, this), 0,
                      Qt::AlignCenter);
    layout->addWidget(group(QStringLiteral("HW: "), m_hardware, m_hardwareProgress, this), 0,
                      Qt::AlignCenter);
    auto* serial = new QWidget(this);
    auto* serialLayout = new QHBoxLayout(serial);
    serialLayout->setContentsMargins(0, 0, 0, 0);
    serialLayout->setSpacing(0);
    serialLayout->addWidget(plainLabel(QStringLiteral("SN: "), serial));
    m_serialNumber->setParent(serial);
    m_serialNumber->setObjectName(QStringLiteral("serialNumberText"));
    m_serialNumber->setAccessibleName(QStringLiteral("Serial number"));
    m_serialNumber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    serialLayout->addWidget(m_serialNumber);
    layout->addWidget(serial, 0, Qt::AlignCenter);
    connect(&connector, &services::ReaderDeviceConnector::changed, this, &VersionStrings::refresh);
    connect(&deviceInfo, &services::DeviceInfoNotifier::changed, this, &VersionStrings::refresh);
    refresh();
}

void VersionStrings::refresh() {
    const bool identifying = m_connector.isIdentifying();
    const device::DeviceInfo& info = m_deviceInfo.deviceInfo();
    m_firmwareProgress->setVisible(identifying);
    m_hardwareProgress->setVisible(identifying);
    m_firmware->setVisible(!identifying);
    m_hardware->setVisible(!identifying);
    m_serialNumber->setVisible(!identifying);
    m_firmware->setText(nameAndVersion(info.firmwareName, info.firmwareVersion));
    m_hardware->setText(nameAndVersion(info.hardwareName, info.hardwareVersion));
    m_serialNumber->setText(shown(info.serialNumber));
}

}  // namespace tagbench::ui
