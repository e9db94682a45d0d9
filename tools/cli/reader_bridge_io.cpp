// The pins of a bridged reader on the broker: its inputs on the io topic, and the commands that
// read them, drive an output and read the configuration back.

#include <QPointer>

#include "bridge_message.h"
#include "json_output.h"
#include "reader_bridge.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"

namespace tagbench::cli {

void ReaderBridge::restartInputWatch() {
    const std::shared_ptr<reader::Reader> reader = m_services.connectionProvider()->reader();
    const bool hasInputs =
        reader && reader->offers(reader::ReaderFeature::inputs) && reader->settings().hasInputs();
    m_inputs.restart(hasInputs);
    if (m_config.inputPoll.count() > 0 && !hasInputs) {
        say(QStringLiteral("the reader has no inputs; io is not polled"));
    }
}

QCoro::Task<QString> ReaderBridge::readInputs() {
    const QPointer<ReaderBridge> self(this);
    const int generation = m_generation;
    const int errorsBefore = m_messages.errorCount();
    // A poll that keeps failing the same way is told once: the next ones are only counted.
    m_messages.setHushed(m_inputs.failure());
    m_inputs.reading();
    services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    const bool read = co_await config->readInputStates();
    if (!self) {
        co_return QString();
    }
    m_messages.setHushed(QString());
    if (generation != m_generation) {
        // The reader went meanwhile; whoever took over decides what is told.
        co_return QStringLiteral("Reader is not connected");
    }
    const QString error =
        read ? QString() : newErrorSince(errorsBefore, QStringLiteral("Failed to read inputs"));
    if (m_inputs.noteOutcome(error)) {
        say(QStringLiteral("inputs read again"));
    }
    if (!read) {
        co_return error;
    }
    const QList<bool> inputs = config->inputStates();
    if (const std::optional<QStringList> changed = m_inputs.note(inputs)) {
        m_publisher.setInputs(
            inputMessage(m_config.name, m_runId, bridgeTimeNow(), inputs, *changed));
    }
    co_return QString();
}

QCoro::Task<nlohmann::ordered_json> ReaderBridge::runGetInputs(const Request&) {
    const QPointer<ReaderBridge> self(this);
    const QString error = co_await readInputs();
    if (!self) {
        co_return nlohmann::ordered_json();
    }
    if (!error.isEmpty()) {
        throw CommandFailure(error);
    }
    co_return nlohmann::ordered_json{
        {"inputs", pinLevelsJson(m_services.readerConfigProvider()->inputStates())}};
}

QCoro::Task<nlohmann::ordered_json> ReaderBridge::runSetOutput(const Request& request) {
    const QPointer<ReaderBridge> self(this);
    services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    const OutputLevel output = parseOutputLevel(request.body, int(config->outputStates().size()));
    const int errorsBefore = m_messages.errorCount();
    const bool taken = co_await config->setOutputState(output.index, output.high);
    if (!self) {
        co_return nlohmann::ordered_json();
    }
    if (!taken) {
        throw CommandFailure(newErrorSince(errorsBefore, QStringLiteral("Failed to set output")));
    }
    co_return nlohmann::ordered_json{{"pin", output.index + 1},
                                     {"level", output.high ? 1 : 0},
                                     {"outputs", pinLevelsJson(config->outputStates())}};
}

QCoro::Task<nlohmann::ordered_json> ReaderBridge::runGetSettings(const Request&) {
    // The elements as the settings command prints them: built from what the reader told at
    // connect and took since.
    co_return nlohmann::ordered_json{
        {"settings", configJson(m_services.readerConfigProvider()->config())}};
}

}  // namespace tagbench::cli
