// The line tap sees every line the identification dialogue and the command engine send and
// receive, in order, as the lines they are; a failed write shows nothing.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include "device/generic_device.h"
#include "device/line_tap.h"
#include "reader/parser/parser.h"
#include "support/fake_transport.h"
#include "support/qstring_printer.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

using test::FakeTransport;

// "tx LINE" and "rx LINE" in the order the tap showed them.
struct TapRecord {
    // The connections hold the address of this object and have no context object to end them. It
    // must not be copied or moved, and has to exist for as long as the tap can emit.
    explicit TapRecord(device::LineTap& tap) {
        QObject::connect(&tap, &device::LineTap::lineSent,
                         [this](const QString& l) { lines << "tx " + l; });
        QObject::connect(&tap, &device::LineTap::lineReceived,
                         [this](const QString& l) { lines << "rx " + l; });
    }
    QStringList lines;
};

TEST(LineTapTest, TheCommandEngineShowsCommandsAnswersAndEvents) {
    FakeTransport transport;
    device::LineTap tap;
    TapRecord record(tap);
    transport.setLineTap(&tap);
    reader::ParserAt parser(&transport);
    // Registered before any line arrives, so the heartbeat is an event and not part of the
    // command's answer; the tap shows it either way.
    parser.registerEvent({QStringLiteral("+HBT"), [](const QString&) {}});
    ASSERT_TRUE(QCoro::waitFor(parser.connect()));

    auto task = parser.sendCommand(QStringLiteral("AT+INVS?"), 1000,
                                   {{QStringLiteral("+INVS"), [](const QString&) {}}});
    // The terminator of the blank line is split over two chunks. It must appear as one empty line,
    // neither lost nor doubled, before OK.
    transport.inject("+HBT\r\n+INVS: 1,0\r\n\r");
    transport.inject("\nOK\r\n");
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
    EXPECT_EQ(record.lines,
              (QStringList{"tx AT+INVS?", "rx +HBT", "rx +INVS: 1,0", "rx ", "rx OK"}));
}

TEST(LineTapTest, AFailedWriteShowsNothingAndNoTapCostsNothing) {
    FakeTransport transport;
    device::LineTap tap;
    TapRecord record(tap);
    reader::ParserAt parser(&transport);
    ASSERT_TRUE(QCoro::waitFor(parser.connect()));
    // Without a tap the lines pass as before.
    auto untapped = parser.sendCommand(QStringLiteral("AT"), 1000, {});
    transport.inject("OK\r\n");
    EXPECT_EQ(QCoro::waitFor(untapped), reader::CmdExitCode::ok);
    EXPECT_TRUE(record.lines.isEmpty());

    transport.setLineTap(&tap);
    // The tap is attached by now, so the empty record comes from the refused write alone. The
    // command ends with an exception and not with an exit code.
    transport.setWriteResult(false);
    auto failed = parser.sendCommand(QStringLiteral("AT+INV"), 1000, {});
    EXPECT_TRUE(test::failureOf(failed) != nullptr);
    EXPECT_TRUE(record.lines.isEmpty());
}

TEST(LineTapTest, TheIdentificationDialogueShowsProbesWithoutTheirTerminator) {
    FakeTransport transport;
    device::LineTap tap;
    TapRecord record(tap);
    transport.setLineTap(&tap);
    device::GenericDevice device(&transport);
    ASSERT_TRUE(QCoro::waitFor(device.connect({}, [](const QString&) {})));
    // One command ends in a carriage return, the other in carriage return and line feed. Both are
    // shown bare, so either ending has to be stripped for the tap.
    ASSERT_TRUE(device.sendRawCmd("WAK 5E70\r"));
    transport.inject("ERROR\r\n");
    ASSERT_TRUE(device.sendRawCmd("ATI\r\n"));
    EXPECT_EQ(record.lines, (QStringList{"tx WAK 5E70", "rx ERROR", "tx ATI"}));
}

}  // namespace
}  // namespace tagbench
