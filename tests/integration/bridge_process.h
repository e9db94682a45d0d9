#pragma once

// The bridge as a test runs it (a process with its own configuration file) and the spool file as
// the bridge leaves it, for the tests that drive the bridge against a real broker.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "integration/cli_process.h"

namespace tagbench::bridgetest {

using Json = nlohmann::json;

// The bridge as an operator runs it; stopped with SIGTERM like a service.
class BridgeProcess {
public:
    ~BridgeProcess() { stop(); }

    bool start(const Json& config) {
        rewrite(QByteArray::fromStdString(config.dump(2)));
        const QFile file(m_dir.filePath(QStringLiteral("bridge.json")));
        m_process.start(clitest::CliRunner::program(),
                        {QStringLiteral("bridge"), QStringLiteral("--config"), file.fileName()});
        return m_process.waitForStarted(5000);
    }

    // Standard error of the whole run. SIGTERM must end the bridge promptly, whatever it is
    // doing: the bound is two seconds, checked here generously so a loaded machine passes.
    QString stop() {
        if (m_process.state() != QProcess::NotRunning) {
            QElapsedTimer clock;
            clock.start();
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                ADD_FAILURE() << "bridge did not stop on SIGTERM";
                m_process.kill();
                m_process.waitForFinished(5000);
            }
            EXPECT_LT(clock.elapsed(), 5000) << "SIGTERM took too long";
        }
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_err;
    }

    // SIGKILL: no goodbye and no last write of the spool. Standard error of the run.
    QString kill() {
        m_process.kill();
        m_process.waitForFinished(5000);
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_err;
    }

    // Waits until standard error holds the text (or the limit passes); everything read so far is
    // kept for stop().
    bool waitForErr(const QString& text, std::chrono::milliseconds limit) {
        QElapsedTimer clock;
        clock.start();
        while (!m_err.contains(text) && clock.elapsed() < limit.count() &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return m_err.contains(text);
    }

    // Whether standard error holds the text yet, without waiting: for a test that runs the event
    // loop itself.
    bool saidSoFar(const QString& text) {
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_err.contains(text);
    }

    // The configuration file as the next SIGHUP finds it.
    void rewrite(const QByteArray& content) {
        QFile file(m_dir.filePath(QStringLiteral("bridge.json")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }
    void hangUp() { ::kill(pid_t(m_process.processId()), SIGHUP); }

    QProcess& process() { return m_process; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_err;
};

// The batches a spool file holds, by run and sequence, as the bridge wrote them ("B <order>
// <bytes>" then the message; "G <order>" once it is gone).
inline std::map<std::pair<std::string, std::uint64_t>, std::string> spooled(const QString& path) {
    QFile file(path);
    std::map<std::uint64_t, std::string> live;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype end = text.indexOf('\n', at);
            if (end < 0) {
                break;
            }
            const QList<QByteArray> head = text.mid(at, end - at).split(' ');
            at = end + 1;
            if (head.size() == 2 && head[0] == "G") {
                live.erase(head[1].toULongLong());
            } else if (head.size() == 3 && head[0] == "B" &&
                       at + head[2].toLongLong() < text.size()) {
                live[head[1].toULongLong()] = text.mid(at, head[2].toLongLong()).toStdString();
                at += head[2].toLongLong() + 1;
            } else {
                break;
            }
        }
    }
    std::map<std::pair<std::string, std::uint64_t>, std::string> result;
    for (const auto& [order, message] : live) {
        const Json batch = Json::parse(message);
        result[{batch["runId"], batch["sequence"]}] = message;
    }
    return result;
}

}  // namespace tagbench::bridgetest
