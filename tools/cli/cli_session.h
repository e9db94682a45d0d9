#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "json_output.h"
#include "rfid/inventory_result.h"
#include "services/connection/connection_settings.h"
#include "stderr_message_area.h"

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::cli {

// The services of one run of the tool, with its output channels. Everything the commands do
// goes through the registry's services, exactly as the window would call them.
class CliSession {
public:
    CliSession(services::ServiceRegistry& services, StderrMessageArea& messages,
               JsonOutput& output);

    services::ServiceRegistry& services() { return m_services; }
    JsonOutput& output() { return m_output; }

    // Connects with settings that are used for this run only (never saved) and waits until the
    // inventory service has loaded the reader's configuration. False when the reader is not
    // connected afterwards.
    QCoro::Task<bool> connect(const services::ConnectionSettings& settings);
    QCoro::Task<void> disconnect();

    // The row of that EPC or UID after one fresh inventory; nullptr (reported) when there is none
    // or the inventory failed.
    QCoro::Task<rfid::InventoryResultPtr> findTag(const QString& tagKey);

    // A failure no service reports itself: one line on standard error.
    void fail(const QString& text);
    // 1 once any failure was shown, else 0.
    int exitStatus() const { return m_messages.errorShown() ? 1 : 0; }

    // Learnt from the device while it identified itself: the window does not show it, so the
    // device info service does not keep it.
    const std::optional<QString>& serialNumber() const { return m_serialNumber; }
    // The connected device as `identify` shows it.
    nlohmann::ordered_json deviceDescription();

private:
    QCoro::Task<void> waitForInventoryActions();

    services::ServiceRegistry& m_services;
    StderrMessageArea& m_messages;
    JsonOutput& m_output;
    std::optional<QString> m_serialNumber;
};

}  // namespace tagbench::cli
