// A trace file handed to the simulator's replay: refused in one line naming the trace, or a
// dialogue whose commands and lines hold no line end.
#include <QBuffer>

#include "fuzz_support.h"
#include "replay_trace.h"

using namespace tagbench;

namespace {

bool hasLineEnd(const QByteArray& line) {
    return line.contains('\r') || line.contains('\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer source(&text);
    source.open(QIODevice::ReadOnly);
    QString error;
    const std::optional<sim::ReplayTrace> trace =
        sim::ReplayTrace::read(source, QStringLiteral("trace"), error);
    if (!trace) {
        FUZZ_REQUIRE(error.startsWith(QStringLiteral("trace")));
        FUZZ_REQUIRE(!error.contains(QLatin1Char('\n')));
        return 0;
    }
    for (const sim::TimedLine& line : trace->prologue) {
        FUZZ_REQUIRE(!hasLineEnd(line.line));
    }
    for (const sim::ReplayStep& step : trace->steps) {
        FUZZ_REQUIRE(!hasLineEnd(step.command));
        FUZZ_REQUIRE(step.matches(step.command));
        for (const QByteArray& line : step.answer) {
            FUZZ_REQUIRE(!hasLineEnd(line));
        }
        for (const sim::TimedLine& line : step.followers) {
            FUZZ_REQUIRE(!hasLineEnd(line.line));
        }
    }
    return 0;
}
