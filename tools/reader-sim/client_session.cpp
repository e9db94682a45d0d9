#include "client_session.h"

#include <utility>

#include "at_command.h"
#include "hostile_streams.h"
#include "link.h"

namespace tagbench::sim {

namespace {

// A client that sends this much without a line end is not speaking the protocol; the bytes are
// taken as one (unknown) command so memory stays bounded.
constexpr qsizetype kMaxLine = 4096;

}  // namespace

ClientSession::ClientSession(Link* link, const SimOptions& options, const ModelInfo& model,
                             QObject* parent)
    : QObject(parent),
      m_options(options),
      m_model(model),
      m_link(link),
      m_random(options.seed ^ 0x51a7e5u),
      m_writer(*link, options, options.seed),
      m_run(options.rate, m_writer) {
    // As a child object the link is deleted after this class's members, so it outlives m_writer,
    // which refers to it.
    m_link->setParent(this);
    m_family = Family::create(*this);
    connect(m_link, &Link::received, this, &ClientSession::receive);
    connect(m_link, &Link::closed, this, &ClientSession::shutDown);

    if (m_options.heartbeatMs > 0 && !m_options.bootloader) {
        m_heartbeat.setInterval(m_options.heartbeatMs);
        connect(&m_heartbeat, &QTimer::timeout, this,
                [this] { m_writer.sendLines({m_family->heartbeatLine()}); });
        m_heartbeat.start();
    }
    // This line bypasses the queue: its reply is discarded and it does not count towards
    // dropAfter.
    if (!m_options.streamOnConnect.isEmpty() && !m_options.bootloader) {
        Reply ignored;
        m_family->handleLine(m_options.streamOnConnect, ignored);
    }
}

ClientSession::~ClientSession() {
    // The run's source may refer to the family; end it first.
    m_run.stop();
}

void ClientSession::startStream(std::unique_ptr<StreamSource> source, int startDelayMs) {
    if (m_options.endlessRound) {
        source = std::make_unique<WithoutRoundEnds>(std::move(source));
    }
    m_run.start(std::move(source), startDelayMs);
}

void ClientSession::stopStream() {
    m_run.stop();
}

void ClientSession::receive(const QByteArray& bytes) {
    if (m_closing) {
        return;
    }
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            // Either character ends a line, and empty lines are skipped, so "AT\r\n" queues a
            // single "AT". An unfinished line stays in m_inbox for the next call.
            if (!m_inbox.isEmpty()) {
                m_queue.append(std::exchange(m_inbox, {}));
            }
            continue;
        }
        m_inbox.append(c);
        if (m_inbox.size() >= kMaxLine) {
            m_queue.append(std::exchange(m_inbox, {}));
        }
    }
    pump();
}

void ClientSession::pump() {
    if (m_busy || m_closing || m_queue.isEmpty()) {
        return;
    }
    m_busy = true;
    const QByteArray line = m_queue.takeFirst();
    if (m_options.delayMs > 0) {
        QTimer::singleShot(m_options.delayMs, this, [this, line] { execute(line); });
    } else {
        execute(line);
    }
}

void ClientSession::execute(const QByteArray& line) {
    ++m_commands;
    Reply reply;
    if (m_options.silent) {
        // Heard, never answered.
    } else if (m_options.bootloader) {
        m_writer.sendBinary();
    } else if (forcedFailure(line)) {
        addFailureText(line, reply);
        reply.add("ERROR");
    } else if (m_options.endlessAnswer && line == "AT+INV") {
        // The answer's lines, without the final one, as a stream that never ends; the reader
        // takes further commands meanwhile, and AT+BINV ends the stream.
        m_family->handleLine(line, reply);
        reply.lines.removeLast();
        m_run.start(std::make_unique<EndlessAnswer>(std::exchange(reply.lines, {})), 0);
    } else {
        m_family->handleLine(line, reply);
    }
    if (reply.holdMs > 0) {
        QTimer::singleShot(reply.holdMs, this, [this, reply] { answer(reply); });
    } else {
        answer(reply);
    }
}

void ClientSession::answer(const Reply& reply) {
    m_writer.sendLines(reply.lines);
    // With dropAfter 3, the third reply is handed to the writer before closing begins. m_busy is
    // left set and pump() is not called, so queued lines stay unanswered.
    if (m_options.dropAfter > 0 && m_commands >= m_options.dropAfter) {
        m_closing = true;
        m_run.stop();
        m_heartbeat.stop();
        m_writer.closeWhenDrained();
        return;
    }
    m_busy = false;
    pump();
}

void ClientSession::addFailureText(const QByteArray& line, Reply& reply) const {
    if (!m_options.markup) {
        return;
    }
    // Under the command's own name, where a client takes the text of a failure from.
    if (const auto command = AtCommand::parse(line)) {
        reply.add("+" + command->name + ": <b>Refused</b> by the <i>reader</i>");
    }
}

bool ClientSession::forcedFailure(const QByteArray& line) const {
    for (const QByteArray& command : m_options.failCommands) {
        // "AT+PWR" fails every form, "AT+PWR?" the query only, "AT+PWR=" every setting.
        if (line == command || (command.endsWith('=') && line.startsWith(command))) {
            return true;
        }
        // The next character must end the name: "AT+PWR" matches "AT+PWR=5" but not "AT+PWRX=5".
        if (line.startsWith(command) && line.size() > command.size()) {
            const char next = line[command.size()];
            if (next == '=' || next == '?') {
                return true;
            }
        }
    }
    return false;
}

void ClientSession::shutDown() {
    m_closing = true;
    m_run.stop();
    m_heartbeat.stop();
    emit finished();
    // Deletion is deferred because this runs inside the link's signal, and the link is deleted
    // along with the session.
    deleteLater();
}

}  // namespace tagbench::sim
