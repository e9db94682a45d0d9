#include "reader/parser/parser.h"

#include <utility>

#include "reader/parser/parser_log.h"
#include "reader/parser/parser_response_entry.h"
#include "reader/reader_exceptions.h"
#include "rfid/detached_task.h"
#include "rfid/signal_or_end.h"

namespace tagbench::reader {

Parser::Parser(device::CommInterface* transport, QString terminator, QObject* parent)
    : QObject(parent),
      m_transport(transport),
      m_terminator(std::move(terminator)),
      m_lines([this](const QString& line) { onLine(line); }) {
    m_timer.setSingleShot(true);
    // A time-out never ends a command early (a coarse timer may fire up to 5 % early).
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this,
                     [this] { finishCommand(CmdExitCode::timeout); });
}

namespace {

// The command's name as messages show it: no arguments, and not more of a raw command than names
// it.
QString commandName(const QString& command) {
    constexpr qsizetype kMaxNameLength = 32;
    return command.section(QLatin1Char('='), 0, 0).left(kMaxNameLength);
}

}  // namespace

// A command still pending ends as timed out, as its timer would have ended it: left waiting, its
// caller's coroutine frames could never be freed. Its caller resumes from the event loop, not
// from inside line handling: it may send the next command or drop this parser, neither of which
// is safe halfway through a chunk; the caller's frame touches nothing of the parser afterwards.
Parser::~Parser() {
    if (const std::shared_ptr<ParserResponseEntry> entry = std::exchange(m_pending, nullptr)) {
        entry->result = CmdExitCode::timeout;
        rfid::resumeFromEventLoop(std::exchange(entry->waiter, {}));
    }
}

QCoro::Task<bool> Parser::connect(device::ErrorCallback onError) {
    if (m_transport->isConnected()) {
        throw ParserException(QStringLiteral("Already connected"));
    }
    m_transport->setOnSocketException(onError);
    const bool connected = co_await m_transport->connect(onError);
    if (!connected) {
        co_return false;
    }
    m_lines.reset();
    m_subscription = QObject::connect(m_transport, &device::CommInterface::bytesReceived, this,
                                      [this](const QByteArray& chunk) { m_lines.feed(chunk); });
    co_return true;
}

QCoro::Task<void> Parser::disconnect() {
    QObject::disconnect(std::exchange(m_subscription, {}));
    co_await m_transport->disconnect();
}

void Parser::onLine(const QString& line) {
    if (device::LineTap* tap = m_transport->lineTap()) {
        tap->noteReceived(line);
    }
    // A handler that fails on one line must not take the receive path (and the program) down.
    try {
        handleRxLine(line);
    } catch (...) {
        qCWarning(lcParser).noquote() << "A line handler failed on" << line.left(80) << "-"
                                      << rfid::describeException(std::current_exception());
    }
}

QCoro::Task<CmdExitCode> Parser::sendCommand(const QString& command, int timeoutMs,
                                             QList<ParserResponse> responses) {
    // Thrown before the first suspension, so the caller sees it at once.
    if (m_pending) {
        throw ParserException(QStringLiteral("Another command is already running!"));
    }
    auto entry = std::make_shared<ParserResponseEntry>(commandName(command), std::move(responses));
    m_pending = entry;

    const QString text = command + m_terminator;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        bytes[i] = static_cast<char>(text.at(i).unicode() & 0xFF);
    }
    bool written = false;
    try {
        written = m_transport->write(bytes);
    } catch (...) {
        if (m_pending == entry) {
            m_pending.reset();
        }
        throw;
    }
    if (!written) {
        if (m_pending == entry) {
            m_pending.reset();
        }
        throw ParserException(QStringLiteral("Sending command failed!"));
    }
    if (device::LineTap* tap = m_transport->lineTap()) {
        tap->noteSent(command);
    }
    // A reply handled while writing has already completed the command: no timer for it.
    if (timeoutMs > 0 && !entry->result) {
        m_timer.start(timeoutMs);
    }
    // Awaited by name: g++ 12 destroys a temporary awaiter twice, which would release the entry
    // twice (HACKING.md, "Coroutines").
    ParserResponseEntry::Awaiter awaiter{entry};
    const CmdExitCode code = co_await awaiter;
    if (!entry->failure.isEmpty()) {
        throw ReaderException(entry->failure);
    }
    co_return code;
}

void Parser::finishCommand(CmdExitCode code) {
    m_timer.stop();
    const std::shared_ptr<ParserResponseEntry> entry = std::exchange(m_pending, nullptr);
    if (!entry) {
        return;
    }
    entry->result = code;
    rfid::resumeFromEventLoop(std::exchange(entry->waiter, {}));
}

bool Parser::admitAnswerLine(const QString& line) {
    if (!m_pending) {
        return false;
    }
    ParserResponseEntry& entry = *m_pending;
    ++entry.lines;
    entry.bytes += line.size();
    if (entry.lines > m_limits.lines) {
        failCommand(QStringLiteral("Answer to %1 too long: more than %2 lines")
                        .arg(entry.name)
                        .arg(m_limits.lines));
        return false;
    }
    if (entry.bytes > m_limits.bytes) {
        failCommand(QStringLiteral("Answer to %1 too long: more than %2 bytes")
                        .arg(entry.name)
                        .arg(m_limits.bytes));
        return false;
    }
    return true;
}

// Ends the pending command at once with `message`: what else its answer brings finds no command
// and is dropped, so memory stays flat however long the reader goes on.
void Parser::failCommand(const QString& message) {
    qCWarning(lcParser).noquote() << message;
    m_timer.stop();
    const std::shared_ptr<ParserResponseEntry> entry = std::exchange(m_pending, nullptr);
    entry->failure = message;
    entry->result = CmdExitCode::error;
    rfid::resumeFromEventLoop(std::exchange(entry->waiter, {}));
}

void Parser::registerEvent(ParserResponse event) {
    m_events.append(std::move(event));
}

bool Parser::hasPendingCommand() const {
    return m_pending != nullptr;
}

const QList<ParserResponse>* Parser::pendingResponses() const {
    return m_pending ? &m_pending->responses : nullptr;
}

}  // namespace tagbench::reader
