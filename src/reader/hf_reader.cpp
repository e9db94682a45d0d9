#include "reader/hf_reader.h"

namespace tagbench {

HfReader::HfReader(CommInterface* transport, std::unique_ptr<HfReaderSettings> settings,
                   QObject* parent)
    : Reader(transport, std::move(settings), parent) {}

QCoro::Task<void> HfReader::loadDeviceSettings() {
    co_return;
}

}  // namespace tagbench
