/*
 * Runs one invocation of the tool from its arguments to its exit status. Arguments are parsed
 * first, so a usage error, the help and the version are answered before any service is built. A
 * command then gets its own registry, session and optional trace, and runs as a coroutine that
 * runCli waits for. Problems that reach this level go to standard error as one line each.
 */
#include "cli_app.h"

#include <QtGlobal>
#include <cstdio>
#include <exception>

#include "argument_parser.h"
#include "cli_session.h"
#include "command_table.h"
#include "services/connection/reader_device_connector.h"
#include "services/console/protocol_trace_writer.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/service_registry.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

constexpr int kUsageStatus = 2;

void printError(const QString& line) {
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}

// Standard error carries the operator's messages and nothing else, so a script can show them
// as they are; the program's log stays silent.
void silenceLog(QtMsgType, const QMessageLogContext&, const QString&) {}

// Turns whatever the command throws into one printed line and a status: 2 for a UsageError, 1 for
// anything else. The handlers only note the problem, because co_await is not allowed inside a
// catch block, and the disconnect below has to run after a failure as well.
QCoro::Task<int> runCommand(const CommandSpec& spec, CliSession& session, const Invocation& call) {
    int status = 1;
    bool usage = false;
    QString problem;
    try {
        status = co_await spec.run(session, call);
    } catch (const UsageError& error) {
        usage = true;
        problem = error.message();
    } catch (const std::exception& error) {
        problem = QString::fromStdString(error.what());
    } catch (...) {
        problem = QStringLiteral("Unexpected failure");
    }
    if (!problem.isEmpty()) {
        printError(problem);
        status = usage ? kUsageStatus : 1;
    }
    co_await session.disconnect();
    co_return status;
}

}  // namespace

int runCli(const QStringList& arguments) {
    JsonOutput output;
    Invocation call;
    try {
        call = parseArguments(arguments);
    } catch (const UsageError& error) {
        printError(error.message());
        return kUsageStatus;
    }
    switch (call.request) {
        case Invocation::Request::help:
            output.printLine(usageText().chopped(1));
            return 0;
        case Invocation::Request::version:
            output.printLine(QStringLiteral("tagbench-cli " TAGBENCH_VERSION));
            return 0;
        case Invocation::Request::command:
            break;
    }

    services::LoggingNotifier::installFilter();
    qInstallMessageHandler(&silenceLog);
    services::ServiceRegistry services;
    StderrMessageArea messages(*services.snackBarProvider());
    CliSession session(services, messages, output);
    services::ProtocolTraceWriter trace(QStringLiteral("tagbench-cli"));
    // Told when it happens; the command goes on without the trace, and ends with status 1.
    bool traceFailed = false;
    QObject::connect(&trace, &services::ProtocolTraceWriter::failed, &trace,
                     [&traceFailed](const QString& problem) {
                         traceFailed = true;
                         printError(problem);
                     });
    // Opened and attached before the command runs, so that the trace is in place when the command
    // connects. A file that cannot be opened ends the run before the reader is contacted.
    if (call.traceFile) {
        if (const QString problem = trace.open(*call.traceFile); !problem.isEmpty()) {
            printError(problem);
            return 1;
        }
        trace.follow(*services.connectionProvider());
    }
    // The pointer is used unchecked: findCommand returns nullptr for a name outside the table, so
    // parseArguments must have accepted the name.
    const int status = QCoro::waitFor(runCommand(*findCommand(call.command), session, call));
    trace.close();
    // A failed trace only turns success into 1; a command that ended with 2 still returns 2.
    return status == 0 && traceFailed ? 1 : status;
}

}  // namespace tagbench::cli
