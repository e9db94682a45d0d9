#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace tagbench::cli {

// SIGINT and SIGTERM (stop) and SIGHUP (read the configuration again) as Qt signals: the handler
// only writes the signal's number into a pipe that the event loop watches.
class BridgeSignals final : public QObject {
    Q_OBJECT
public:
    BridgeSignals();
    ~BridgeSignals() override;
    BridgeSignals(const BridgeSignals&) = delete;
    BridgeSignals& operator=(const BridgeSignals&) = delete;

    bool stopRequested() const { return m_stop; }
    // True once per SIGHUP received since the last call.
    bool takeReload();
    void requestStop();

signals:
    // Either of them arrived.
    void arrived();

private:
    static void handle(int signal);

    static inline int s_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_stop = false;
    int m_reloads = 0;
};

}  // namespace tagbench::cli
