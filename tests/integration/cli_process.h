#pragma once

// Runs the built tagbench-cli as a script would: arguments in, exit status, standard output and
// standard error lines out. Every run gets a home folder of its own, so that a settings file the
// tool must not write would show up there.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace tagbench::clitest {

inline constexpr int kCliWaitMs = 30000;

struct CliResult {
    int status = -1;
    QByteArray out;
    QByteArray err;

    QList<QByteArray> outLines() const { return lines(out); }
    QStringList errLines() const {
        QStringList texts;
        for (const QByteArray& line : lines(err)) {
            texts << QString::fromUtf8(line);
        }
        return texts;
    }
    // Every standard output line as JSON; a line that is not JSON fails the test.
    std::vector<nlohmann::json> json() const {
        std::vector<nlohmann::json> values;
        for (const QByteArray& line : outLines()) {
            values.push_back(nlohmann::json::parse(line.toStdString(), nullptr, false));
            EXPECT_FALSE(values.back().is_discarded()) << "not JSON: " << line.toStdString();
        }
        return values;
    }
    std::string describe() const {
        return "status " + std::to_string(status) + "\nstdout:\n" + out.toStdString() +
               "stderr:\n" + err.toStdString();
    }

private:
    static QList<QByteArray> lines(const QByteArray& text) {
        QList<QByteArray> result = text.split('\n');
        if (!result.isEmpty() && result.last().isEmpty()) {
            result.removeLast();
        }
        return result;
    }
};

class CliRunner {
public:
    static QString program() { return qEnvironmentVariable("TAGBENCH_CLI"); }

    CliResult run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + "/.config");
        process.setProcessEnvironment(environment);
        process.start(program(), arguments);
        CliResult result;
        if (!process.waitForFinished(kCliWaitMs)) {
            ADD_FAILURE() << "tagbench-cli did not finish: " << process.errorString().toStdString();
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Every file the runs left below the home folder.
    QStringList filesInHome() const {
        QStringList files;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        return files;
    }

    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
};

// The largest resident size, in kilobytes, that any finished child of this test program reached:
// memory counted, not time.
inline long peakChildResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

inline QString text(const nlohmann::json& value) {
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace tagbench::clitest
