#include "reader/uhf_reader.h"

namespace tagbench {

UhfReader::UhfReader(CommInterface* transport, std::unique_ptr<UhfReaderSettings> settings,
                     QObject* parent)
    : Reader(transport, std::move(settings), parent) {}

QCoro::Task<void> UhfReader::loadDeviceSettings() {
    co_await getOutputPower();
    co_await getQ();
    co_await getRegion();
    if (settings().antennaCount > 1) {
        co_await getInvAntenna();
        co_await getMuxAntenna();
    }
}

}  // namespace tagbench
