#include "reader/parser/parser.h"

namespace tagbench::reader {

namespace {

const QString okLine = QStringLiteral("OK");
const QString errorLine = QStringLiteral("ERROR");

}  // namespace

ParserAt::ParserAt(device::CommInterface* transport, QObject* parent)
    : Parser(transport, QStringLiteral("\r"), parent) {}

void ParserAt::handleRxLine(const QString& line) {
    for (const ParserResponse& event : events()) {
        if (line.startsWith(event.prefix)) {
            event.handler(line);
            return;
        }
    }
    if (line == okLine) {
        finishCommand(CmdExitCode::ok);
        return;
    }
    if (line == errorLine) {
        finishCommand(CmdExitCode::error);
        return;
    }
    const QList<ParserResponse>* pending = pendingResponses();
    if (pending == nullptr || !admitAnswerLine(line)) {
        return;
    }
    // A copy (shared, not deep): a handler may finish the command and free the original.
    const QList<ParserResponse> responses = *pending;
    for (const ParserResponse& response : responses) {
        if (!line.startsWith(response.prefix)) {
            continue;
        }
        const QString marker = response.prefix + QStringLiteral(": ");
        const qsizetype at = line.indexOf(marker);
        response.handler(at < 0 ? line : QString(line).remove(at, marker.size()));
    }
}

}  // namespace tagbench::reader
