#pragma once

#include <memory>

#include "at_command_set.h"
#include "device_identity.h"
#include "family.h"

namespace tagbench::sim {

// AT readers of either band: "AT", "ATI" and the band's command set; anything else is ERROR,
// which is also how they answer the ASCII family's wake and break probes.
class AtFamily final : public Family {
public:
    explicit AtFamily(ReaderContext& context);

    void handleLine(const QByteArray& line, Reply& reply) override;
    QByteArray heartbeatLine() const override { return "+HBT"; }

private:
    DeviceIdentity m_identity;
    std::unique_ptr<AtCommandSet> m_commands;
};

}  // namespace tagbench::sim
