/*
 * Joins the console's log, its trace writer and the connected reader for the operator. The log and
 * the trace each listen to the connector's line tap, so a raw command needs no recording of its
 * own here. Errors go to the snack bar, and changed() tells listeners to read the state again.
 */
#include "services/console/protocol_console.h"

#include <QPointer>
#include <exception>

#include "reader/reader.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::services {

ProtocolConsole::ProtocolConsole(ReaderDeviceConnector& connector, SnackBarStateNotifier& snackBar,
                                 QObject* parent)
    : QObject(parent),
      m_connector(connector),
      m_snackBar(snackBar),
      m_trace(QStringLiteral("TagBench 3")) {
    m_log.attach(connector.lineTap());
    m_trace.follow(connector);
    connect(&m_trace, &ProtocolTraceWriter::failed, this, [this](const QString& problem) {
        m_snackBar.showError(problem);
        emit changed();
    });
}

ProtocolConsole::~ProtocolConsole() = default;

bool ProtocolConsole::startTrace(const QString& path) {
    const QString problem = m_trace.open(path);
    if (!problem.isEmpty()) {
        m_snackBar.showError(problem);
    }
    // Emitted on failure too: open() ends a running trace before it tries the new file, so
    // tracing() may have changed either way.
    emit changed();
    return problem.isEmpty();
}

void ProtocolConsole::stopTrace() {
    m_trace.close();
    emit changed();
}

// The command is taken by value because the coroutine needs its own copy once it suspends.
QCoro::Task<void> ProtocolConsole::sendRawCommand(QString command) {
    if (command.isEmpty()) {
        co_return;
    }
    if (!reader::Reader::isPrintableAscii(command)) {
        m_snackBar.showError(QStringLiteral("Only printable ASCII characters can be sent"));
        co_return;
    }
    const std::shared_ptr<reader::Reader> reader = m_connector.reader();
    if (!reader || m_connector.connectionState() != DeviceConnectionState::connected) {
        m_snackBar.showError(QStringLiteral("Not connected to a reader"));
        co_return;
    }
    // Cleared only after all the checks, so a refused command leaves the warning standing.
    m_rawWarningPending = false;
    m_sending = true;
    emit changed();
    // The console may be destroyed while the command is awaited; no member may be touched after
    // that without testing this pointer.
    const QPointer<ProtocolConsole> self(this);
    QString problem;
    try {
        const reader::CmdExitCode code =
            co_await reader->sendCommand(command, kRawCommandTimeoutMs, {});
        // Other exit codes are not reported here.
        if (code == reader::CmdExitCode::timeout) {
            problem = QStringLiteral("Command timed out!");
        }
    } catch (...) {
        problem = reader::Reader::errorText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    m_sending = false;
    if (!problem.isEmpty()) {
        m_snackBar.showError(problem);
    }
    emit changed();
}

}  // namespace tagbench::services
