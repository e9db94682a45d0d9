// bridge: many readers, one broker. Runs until SIGINT or SIGTERM; SIGHUP reads the configuration
// again.

#include <chrono>

#include "bridge_client_id.h"
#include "bridge_config.h"
#include "bridge_fleet.h"
#include "bridge_signals.h"
#include "cli_session.h"
#include "comm_failure_watch.h"
#include "commands.h"
#include "signal_wait.h"

namespace tagbench::cli {

QCoro::Task<int> runBridge(CliSession& session, const Invocation& call) {
    const QString path = call.text(QStringLiteral("--config"));
    BridgeConfig config = loadBridgeConfig(path);
    if (config.broker.endpoint.clientId.isEmpty()) {
        config.broker.endpoint.clientId = keptClientId(path);
    }
    const CommFailureWatch causes;
    // Signals set flags in this object, and the loop below asks the flags again after every wait,
    // whatever ended it.
    BridgeSignals signals_;
    BridgeFleet fleet(path, std::move(config), session.output());
    // Connected before start(), so a takenOver emitted while the fleet is starting already counts
    // as a request to stop.
    QObject::connect(&fleet, &BridgeFleet::takenOver, &signals_, &BridgeSignals::requestStop);
    fleet.start();
    while (!signals_.stopRequested()) {
        SignalWait arrived(&signals_, &BridgeSignals::arrived, std::chrono::hours(24));
        co_await arrived;
        const bool reload = signals_.takeReload();
        // Stop wins over reload: when both have arrived by the time the wait ends, the
        // configuration is not read again and the loop ends.
        if (reload && !signals_.stopRequested()) {
            co_await fleet.reload();
        }
    }
    co_return co_await fleet.stop();
}

}  // namespace tagbench::cli
