#pragma once

#include "device_identity.h"
#include "family.h"

namespace tagbench::sim {

// Readers of the older ASCII family. They tell who they are and otherwise stay quiet: the
// program recognises them but drives nothing on them.
class AsciiFamily final : public Family {
public:
    explicit AsciiFamily(ReaderContext& context);

    void handleLine(const QByteArray& line, Reply& reply) override;
    QByteArray heartbeatLine() const override { return "HBT"; }

private:
    DeviceIdentity m_identity;
};

}  // namespace tagbench::sim
