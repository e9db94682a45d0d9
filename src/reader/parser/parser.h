#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "device/comm/comm_interface.h"
#include "device/line_splitter.h"
#include "rfid/tagbench_error.h"

namespace tagbench::reader {

enum class CmdExitCode { ok, error, timeout };

// A line prefix and its handler; serves for a command's response lines and for events.
struct ParserResponse {
    QString prefix;
    std::function<void(const QString&)> handler;
};

// The parser's own failures ("Another command is already running!", "Sending command failed!",
// "Already connected"). Not a reader error; its text form is "Exception: " + message.
class ParserException : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
    QString toString() const { return QStringLiteral("Exception: ") + message(); }
};

struct ParserResponseEntry;

// The command engine: turns received bytes into lines, hands event lines to their handlers and
// completes the one command in flight on its terminating line or time-out.
class Parser : public QObject {
    Q_OBJECT
public:
    Parser(device::CommInterface* transport, QString terminator, QObject* parent = nullptr);
    ~Parser() override;

    QCoro::Task<bool> connect(device::ErrorCallback onError = {});
    QCoro::Task<void> disconnect();
    // Throws ParserException when a command is pending or the write fails.
    QCoro::Task<CmdExitCode> sendCommand(const QString& command, int timeoutMs,
                                         QList<ParserResponse> responses);
    void finishCommand(CmdExitCode code);
    void registerEvent(ParserResponse event);
    virtual void handleRxLine(const QString& line) = 0;

    bool hasPendingCommand() const;
    device::CommInterface* transport() const { return m_transport; }

protected:
    const QList<ParserResponse>& events() const { return m_events; }
    // Responses of the pending command, or nullptr when nothing is pending.
    const QList<ParserResponse>* pendingResponses() const;

private:
    void onLine(const QString& line);

    device::CommInterface* m_transport;
    QString m_terminator;
    QList<ParserResponse> m_events;
    std::shared_ptr<ParserResponseEntry> m_pending;
    QTimer m_timer;
    QMetaObject::Connection m_subscription;
    device::LineSplitter m_lines;
};

// The parser of the AT protocol.
class ParserAt final : public Parser {
    Q_OBJECT
public:
    ParserAt(device::CommInterface* transport, QObject* parent = nullptr);
    void handleRxLine(const QString& line) override;
};

}  // namespace tagbench::reader
