// The AT command parser against a reader that sends arbitrary bytes in arbitrary chunks (up to
// past the line limit), while commands are sent, time out, fail to write, run into their
// answer's limits, get finished by hand, and the parser is dropped with a command in flight.
// Every command a caller sent must end, no handler may see a line of an answer past its limits,
// and nothing may leak.
#include <QElapsedTimer>
#include <QThread>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "reader/parser/parser.h"
#include "reader/reader_exceptions.h"

using namespace tagbench;

namespace {

// Awaits one command the way a reader operation does, counting the callers that came back.
QCoro::Task<void> runCommand(reader::Parser& parser, int timeoutMs,
                             QList<reader::ParserResponse> responses,
                             std::shared_ptr<int> finished) {
    try {
        (void)co_await parser.sendCommand(QStringLiteral("AT+INV"), timeoutMs,
                                          std::move(responses));
    } catch (const reader::ParserException&) {
    } catch (const reader::ReaderException&) {
    }
    ++*finished;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::FuzzInput input(data, size);
    fuzz::FuzzTransport transport;
    auto parser = std::make_unique<reader::ParserAt>(&transport);
    auto started = 0;
    auto finished = std::make_shared<int>(0);
    std::vector<QCoro::Task<void>> callers;
    int eventLines = 0;
    parser->registerEvent({QStringLiteral("+HBT"), [](const QString&) {}});
    parser->registerEvent(
        {QStringLiteral("+CINV"), [&eventLines](const QString&) { ++eventLines; }});
    // Limits small enough for the inputs to pass them, and the usual ones.
    reader::AnswerLimits limits;
    if (input.byte() % 2) {
        limits.lines = input.byte() % 16 + 1;
        limits.bytes = input.byte() << 8;
        limits.bytes += input.byte() + 1;
    }
    const auto withLimits = [&limits](reader::ParserAt& p) { p.setAnswerLimits(limits); };
    withLimits(*parser);
    (void)QCoro::waitFor(parser->connect());

    for (int step = 0; step < 64 && !input.atEnd(); ++step) {
        switch (input.byte() % 8) {
            case 0:
            case 1: {
                // Response handlers that throw now and then: the parser must carry on.
                const bool throwing = input.byte() % 4 == 0;
                auto seen = std::make_shared<qsizetype>(0);
                QList<reader::ParserResponse> responses{
                    {QStringLiteral("+INV"),
                     [throwing, seen, lines = limits.lines](const QString& line) {
                         FUZZ_REQUIRE(++*seen <= lines);
                         if (throwing && line.size() % 2) {
                             throw std::runtime_error("handler failed");
                         }
                     }}};
                const int timeoutMs = input.byte() % 3;  // none, or one that runs out at once
                transport.failWrites = input.byte() % 8 == 0;
                ++started;
                callers.push_back(runCommand(*parser, timeoutMs, std::move(responses), finished));
                break;
            }
            case 2:
            case 3:
                transport.inject(input.bytes(input.byte() % 32));
                break;
            case 4: {
                // A long run, beyond the line limit when the input is long enough.
                std::size_t size = std::size_t(input.byte()) << 10;
                size += input.byte();
                transport.inject(input.bytes(size));
                break;
            }
            case 5:
                QCoreApplication::processEvents();
                break;
            case 6:
                parser->finishCommand(static_cast<reader::CmdExitCode>(input.byte() % 3));
                break;
            case 7:
                // The owner goes away mid-command; a new parser takes the link over.
                parser = std::make_unique<reader::ParserAt>(&transport);
                withLimits(*parser);
                (void)QCoro::waitFor(transport.disconnect());
                (void)QCoro::waitFor(parser->connect());
                break;
        }
    }
    parser.reset();
    // Resumptions and timers of at most 2 ms are all that can still be due.
    QElapsedTimer clock;
    clock.start();
    while (*finished < started && clock.elapsed() < 1000) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    FUZZ_REQUIRE(*finished == started);
    return 0;
}
