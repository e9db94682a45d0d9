// The identification dialogue against a device that answers every command with arbitrary lines.
// The dialogue must end, with or without an identity, and leave nothing running behind.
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
    transport.onWrite = [&transport, &answers](const QByteArray&) {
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
    QCoro::waitFor(device->disconnect());
    device.reset();
    return 0;
}
