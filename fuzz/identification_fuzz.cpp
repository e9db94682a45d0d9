// The identification dialogue against a device that answers every command with arbitrary lines,
// long ones up to past the line limit among them. The dialogue must end, with or without an
// identity, leave nothing running behind, and send each kind of stop at most once however many
// inventory lines the device streams.
#include <QHash>
#include <QSet>

#include "device/generic_device.h"
#include "fuzz_support.h"

using namespace tagbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::FuzzInput input(data, size);
    // One answer per command, answers separated by 0xFF; the rest goes unanswered (silence).
    QList<QByteArray> answers;
    while (!input.atEnd() && answers.size() < 16) {
        answers << input.until('\xff');
    }
    fuzz::FuzzTransport transport;
    // Writes other than the eight probes, by their bytes.
    QHash<QByteArray, int> replies;
    const QSet<QByteArray> probes{"WAK 5E70\r", "WAK\r", "BRK 9977\r", "BRK\r",
                                  "ATI\r",      "RFW\r", "RHW\r",      "REV\r"};
    transport.onWrite = [&transport, &answers, &replies, &probes](const QByteArray& bytes) {
        if (!probes.contains(bytes)) {
            ++replies[bytes];
        }
        if (!answers.isEmpty()) {
            transport.inject(answers.takeFirst());
        }
    };
    auto device = std::make_unique<device::GenericDevice>(&transport);
    // Answers arrive as each command is written: the dialogue's order of waits is kept, at a
    // pace that runs many inputs a second.
    device->setPace({1, 4, 0, 0});
    FUZZ_REQUIRE(QCoro::waitFor(device->connect()));
    const bool identified = QCoro::waitFor(device->identify());
    const device::DeviceInfo info = device->deviceInfo();
    FUZZ_REQUIRE(!identified || (info.firmwareName && info.firmwareVersion && info.hardwareName &&
                                 info.hardwareVersion));
    FUZZ_REQUIRE(!device->isIdentifying());
    // +CINV and +CMINV each stop with AT+BINV, CCE and DNS each acknowledge with COF.
    FUZZ_REQUIRE(replies.value("AT+BINV\r") <= 2);
    FUZZ_REQUIRE(replies.value("AT+BINVR\r") <= 1);
    FUZZ_REQUIRE(replies.value("COF 4F5E\r") <= 2);
    QCoro::waitFor(device->disconnect());
    device.reset();
    return 0;
}
