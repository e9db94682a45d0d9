#pragma once

// A simulator process on a free loopback port and a line client for it. The tests talk to the
// simulator only over the wire, as the program does.

#include <gtest/gtest.h>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>

namespace tagbench::simtest {

inline constexpr int kWaitMs = 5000;

class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() { stop(); }

    // Starts the simulator on 127.0.0.1:0 unless the arguments name a listener themselves.
    // Returns false (with a test failure) when it does not come up.
    bool start(QStringList arguments = {}) {
        if (!arguments.contains(QStringLiteral("--tcp")) &&
            !arguments.contains(QStringLiteral("--serial"))) {
            arguments << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0");
        }
        m_process.start(program(), arguments);
        if (!m_process.waitForStarted(kWaitMs)) {
            ADD_FAILURE() << "simulator did not start: " << m_process.errorString().toStdString();
            return false;
        }
        const QByteArray first = readStdoutLine();
        const auto port = QRegularExpression(QStringLiteral("^Listening on .*:(\\d+)$"))
                              .match(QString::fromLatin1(first));
        if (port.hasMatch()) {
            m_port = static_cast<quint16>(port.captured(1).toUInt());
        }
        m_firstLine = first;
        if (first.isEmpty()) {
            ADD_FAILURE() << "simulator printed nothing; stderr: "
                          << m_process.readAllStandardError().toStdString();
        }
        return !first.isEmpty();
    }

    static QString program() { return qEnvironmentVariable("TAGBENCH_SIM"); }

    QByteArray readStdoutLine(int timeoutMs = kWaitMs) {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            const int left = timeoutMs - static_cast<int>(clock.elapsed());
            if (left <= 0 || m_process.state() != QProcess::Running) {
                return {};
            }
            m_process.waitForReadyRead(left);
        }
        return m_process.readLine().trimmed();
    }

    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    quint16 port() const { return m_port; }
    QByteArray firstLine() const { return m_firstLine; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_firstLine;
};

// Reads what the simulator sends, line by line (lines end with CR LF; the terminator is
// removed). The raw bytes stay available for the tests that inspect them.
class LineClient {
public:
    bool connectTo(quint16 port) {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket.waitForConnected(kWaitMs);
    }

    void send(const QByteArray& line) {
        m_socket.write(line + '\r');
        m_socket.flush();
    }

    // The next line, or nothing when none arrives in time or the connection ends.
    std::optional<QByteArray> nextLine(int timeoutMs = kWaitMs) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n", m_head);
            if (end >= 0) {
                QByteArray line = m_buffer.mid(m_head, end - m_head);
                m_head = end + 2;
                return line;
            }
            const int left = timeoutMs - static_cast<int>(clock.elapsed());
            if (left <= 0 || !fill(left)) {
                return std::nullopt;
            }
        }
    }

    // Lines up to and including the first "OK" or "ERROR".
    QList<QByteArray> command(const QByteArray& line) {
        send(line);
        return untilFinal();
    }

    QList<QByteArray> untilFinal(int timeoutMs = kWaitMs) {
        QList<QByteArray> lines;
        while (const auto next = nextLine(timeoutMs)) {
            lines.append(*next);
            if (*next == "OK" || *next == "ERROR") {
                break;
            }
        }
        return lines;
    }

    // Reads lines until one satisfies the predicate; returns everything read, that line last.
    QList<QByteArray> until(const std::function<bool(const QByteArray&)>& done,
                            int timeoutMs = kWaitMs) {
        QList<QByteArray> lines;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int left = timeoutMs - static_cast<int>(clock.elapsed());
            const auto next = left > 0 ? nextLine(left) : std::nullopt;
            if (!next) {
                ADD_FAILURE() << "expected line did not arrive; got " << lines.size() << " lines";
                return lines;
            }
            lines.append(*next);
            if (done(*next)) {
                return lines;
            }
        }
    }

    // Waits for more bytes; false on time-out or when the peer closed.
    bool fill(int timeoutMs) {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
        // Consumed lines are dropped in bulk; removing each from the front would make fast
        // streams quadratic.
        m_buffer.remove(0, m_head);
        m_head = 0;
        m_buffer.append(m_socket.readAll());
        ++m_chunks;
        return true;
    }

    // Bytes received and not yet taken as lines.
    QByteArray pending() const { return m_buffer.mid(m_head); }
    int chunks() const { return m_chunks; }
    QTcpSocket& socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    qsizetype m_head = 0;
    int m_chunks = 0;
};

// A running simulator with one connected client.
struct SimSession {
    SimProcess sim;
    LineClient client;

    bool open(const QStringList& arguments = {}) {
        return sim.start(arguments) && client.connectTo(sim.port());
    }
};

// The data part of "+NAME: data" lines.
inline QList<QByteArray> dataOf(const QList<QByteArray>& lines, const QByteArray& prefix) {
    QList<QByteArray> data;
    for (const QByteArray& line : lines) {
        if (line.startsWith(prefix + ": ")) {
            data.append(line.mid(prefix.size() + 2));
        }
    }
    return data;
}

}  // namespace tagbench::simtest
