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

// The most one command's answer may hold. The largest real answers are inventories that list
// every tag in the field once (the simulator's 100,000-tag population gives 100,000 lines of
// some 70 bytes); the caps leave a wide margin over that and keep a reader that never ends its
// answer from taking all memory.
struct AnswerLimits {
    static constexpr qsizetype kMaxLines = 500'000;
    static constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;
    qsizetype lines = kMaxLines;
    qsizetype bytes = kMaxBytes;
};

// The command engine: turns received bytes into lines, hands event lines to their handlers and
// completes the one command in flight on its terminating line or time-out.
class Parser : public QObject {
    Q_OBJECT
public:
    Parser(device::CommInterface* transport, QString terminator, QObject* parent = nullptr);
    ~Parser() override;

    QCoro::Task<bool> connect(device::ErrorCallback onError = {});
    QCoro::Task<void> disconnect();
    // Throws ParserException when a command is pending or the write fails, and ReaderException
    // when the answer passes its limits (the command then ends at once).
    QCoro::Task<CmdExitCode> sendCommand(const QString& command, int timeoutMs,
                                         QList<ParserResponse> responses);
    void finishCommand(CmdExitCode code);
    void registerEvent(ParserResponse event);
    virtual void handleRxLine(const QString& line) = 0;

    bool hasPendingCommand() const;
    device::CommInterface* transport() const { return m_transport; }
    void setAnswerLimits(AnswerLimits limits) { m_limits = limits; }

protected:
    const QList<ParserResponse>& events() const { return m_events; }
    // Responses of the pending command, or nullptr when nothing is pending.
    const QList<ParserResponse>* pendingResponses() const;
    // Counts a line of the pending command's answer. Past the limits the command fails, and this
    // and every later line of its answer go nowhere: false.
    bool admitAnswerLine(const QString& line);

private:
    void onLine(const QString& line);
    void failCommand(const QString& message);

    device::CommInterface* m_transport;
    QString m_terminator;
    QList<ParserResponse> m_events;
    AnswerLimits m_limits;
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
