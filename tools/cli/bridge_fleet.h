#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "bridge_announcer.h"
#include "bridge_config.h"
#include "reader_bridge.h"

namespace tagbench::cli {

class JsonOutput;

// The readers of one bridge run and its announcement, as the configuration file has them: started
// together, read again on SIGHUP (readers added, removed or changed, the others untouched) and
// stopped together within a bounded time.
class BridgeFleet final : public QObject {
    Q_OBJECT
public:
    BridgeFleet(QString path, BridgeConfig config, JsonOutput& output);
    ~BridgeFleet() override;

    void start();
    // Reads the file again; a file that is refused keeps the running configuration, told in one
    // line.
    QCoro::Task<void> reload();
    // The exit status: 0, or kTakenOverStatus when another bridge took the client id over.
    QCoro::Task<int> stop();

    static constexpr int kTakenOverStatus = 3;

signals:
    // Another bridge took the client id over; the fleet should be stopped.
    void takenOver();

private:
    using Readers = std::vector<std::unique_ptr<ReaderBridge>>;

    void startAnnouncer();
    void startReader(const BridgeReader& reader);
    // Stops them together, each bounded, and says goodbye for them.
    QCoro::Task<void> stopReaders(Readers readers, bool publish);
    QStringList names() const;

    QString m_path;
    BridgeConfig m_config;
    JsonOutput& m_output;
    QString m_runId;
    std::unique_ptr<BridgeAnnouncer> m_announcer;
    std::map<QString, std::unique_ptr<ReaderBridge>> m_readers;
    // Sequence numbers go on across a reader's restart by a reload: the run is the same.
    std::map<QString, quint64> m_sequences;
    bool m_takenOver = false;
};

}  // namespace tagbench::cli
