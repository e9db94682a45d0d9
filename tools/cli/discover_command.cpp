// discover: the serial ports of the maker's readers and the readers announced on the network.

#include <chrono>

#include "cli_session.h"
#include "commands.h"
#include "services/discovery/network_device_provider.h"
#include "services/discovery/serial_port_list.h"
#include "services/service_registry.h"
#include "signal_wait.h"

namespace tagbench::cli {

namespace {

// Used when --seconds is not given.
constexpr int kDefaultSeconds = 5;

// Shares the "kind" key with networkJson(), so a script can tell the two sorts of output apart.
// Keys keep the order in which they are set here.
nlohmann::ordered_json serialJson(const services::SerialPortInfo& port) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["kind"] = "serial";
    json["port"] = port.name.toStdString();
    json["description"] = port.description.toStdString();
    json["manufacturer"] = port.usbManufacturer.toStdString();
    json["product"] = port.usbProduct.toStdString();
    return json;
}

nlohmann::ordered_json networkJson(const services::LocalNetworkDevice& device) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["kind"] = "network";
    json["name"] = device.name.toStdString();
    json["ipAddress"] = device.ipAddress.toStdString();
    json["ipPort"] = device.ipPort;
    return json;
}

}  // namespace

// Needs no connected reader. It lets the network scan run until it finishes or time is up, then
// prints the serial ports followed by the network devices, one object each. Finding nothing is not
// an error: the status is 1 only if an error was shown.
QCoro::Task<int> runDiscover(CliSession& session, const Invocation& call) {
    const int seconds = call.has(QStringLiteral("--seconds"))
                            ? call.number(QStringLiteral("--seconds"), 1)
                            : kDefaultSeconds;
    // The serial list scans as it is made; the network provider starts browsing as it is made.
    services::SerialPortList* serialPorts = session.services().serialPortListProvider();
    services::NetworkDeviceProvider* network = session.services().networkDeviceProvider();
    // A fixed end point keeps repeated changes from extending the scan: with 5 seconds and a
    // change after 2, the next wait gets at most 3000 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (network->isScanning()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions of a millisecond, so a remainder below 1 ms counts as expired.
        if (left.count() <= 0) {
            break;
        }
        SignalWait change(network, &services::NetworkDeviceProvider::changed, left);
        const bool changed = co_await change;
        if (!changed) {
            break;
        }
    }
    for (const services::SerialPortInfo& port : serialPorts->ports()) {
        session.output().print(serialJson(port));
    }
    for (const services::LocalNetworkDevice& device : network->localNetworkDevices()) {
        session.output().print(networkJson(device));
    }
    co_return session.exitStatus();
}

}  // namespace tagbench::cli
