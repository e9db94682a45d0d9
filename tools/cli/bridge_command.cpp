// bridge: many readers, one broker. Runs until SIGINT or SIGTERM.

#include <unistd.h>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>
#include "bridge_announcer.h"
#include "bridge_client_id.h"
#include "bridge_config.h"
#include "bridge_message.h"
#include "cli_session.h"
#include "commands.h"
#include "reader_bridge.h"
#include "signal_wait.h"

namespace tagbench::cli {

namespace {

// For all goodbyes to the broker together, after the readers stopped.
constexpr std::chrono::milliseconds kGoodbyeLimit{500};
// Another bridge took the client id over: a service manager should not start this one again.
constexpr int kTakenOverStatus = 3;

void sayTakenOver(const QString& clientId, const QByteArray& birth) {
    const nlohmann::json other = nlohmann::json::parse(birth.begin(), birth.end(), nullptr, false);
    const auto field = [&other](const char* key) {
        return QString::fromStdString(other.is_object() ? other.value(key, "?") : "?");
    };
    std::fputs(
        QStringLiteral("warning: another bridge took over client id %1 (host %2, started %3, "
                       "run %4); this one stops and leaves the broker to it\n")
            .arg(clientId, field("host"), field("started"), field("runId"))
            .toLocal8Bit()
            .constData(),
        stderr);
    std::fflush(stderr);
}

// SIGINT and SIGTERM as a Qt signal: the handler only writes a byte into a pipe that the event
// loop watches.
class StopRequest final : public QObject {
    Q_OBJECT
public:
    StopRequest() {
        if (::pipe(s_pipe) == 0) {
            m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
                char byte = 0;
                [[maybe_unused]] const auto got = ::read(s_pipe[0], &byte, 1);
                emit requested();
            });
            std::signal(SIGINT, &StopRequest::handle);
            std::signal(SIGTERM, &StopRequest::handle);
        }
    }
    ~StopRequest() override {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        m_notifier.reset();
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
    }

signals:
    void requested();

private:
    static void handle(int) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
    }

    static inline int s_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace

QCoro::Task<int> runBridge(CliSession& session, const Invocation& call) {
    const QString path = call.text(QStringLiteral("--config"));
    BridgeConfig config = loadBridgeConfig(path);
    if (config.broker.endpoint.clientId.isEmpty()) {
        config.broker.endpoint.clientId = keptClientId(path);
    }
    StopRequest stop;
    const QString runId = newRunId();
    QStringList names;
    for (const BridgeReader& reader : config.readers) {
        names.append(reader.name);
    }
    BridgeAnnouncer announcer(config.broker, runId, names);
    bool takenOver = false;
    QObject::connect(&announcer, &BridgeAnnouncer::takenOver, &stop,
                     [&takenOver, &stop, &config](const QByteArray& birth) {
                         takenOver = true;
                         sayTakenOver(config.broker.endpoint.clientId, birth);
                         emit stop.requested();
                     });
    announcer.start();
    std::vector<std::unique_ptr<ReaderBridge>> readers;
    for (const BridgeReader& reader : config.readers) {
        readers.push_back(
            std::make_unique<ReaderBridge>(reader, config.broker, runId, session.output()));
        readers.back()->start();
    }
    for (;;) {
        SignalWait stopped(&stop, &StopRequest::requested, std::chrono::hours(24));
        const bool signalled = co_await stopped;
        if (signalled) {
            break;
        }
    }
    // All readers at once: each is bounded, so the whole stop is too.
    std::vector<QCoro::Task<void>> stopping;
    for (const auto& reader : readers) {
        stopping.push_back(reader->stopReader());
    }
    for (const QCoro::Task<void>& task : stopping) {
        co_await task;
    }
    QElapsedTimer clock;
    clock.start();
    if (takenOver) {
        // Not a word on the topics: they are the other bridge's now.
        for (const auto& reader : readers) {
            reader->yieldPublisher();
        }
        announcer.yield();
        co_return kTakenOverStatus;
    }
    for (const auto& reader : readers) {
        const auto left = std::max<qint64>(kGoodbyeLimit.count() - clock.elapsed(), 10);
        reader->stopPublisher(std::chrono::milliseconds(left));
    }
    announcer.stop(
        std::chrono::milliseconds(std::max<qint64>(kGoodbyeLimit.count() - clock.elapsed(), 10)));
    co_return 0;
}

}  // namespace tagbench::cli

#include "bridge_command.moc"
