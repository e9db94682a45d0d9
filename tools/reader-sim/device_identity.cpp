#include "device_identity.h"

#include <QRandomGenerator>

namespace tagbench::sim {

DeviceIdentity DeviceIdentity::of(const ModelInfo& model, quint32 seed, bool markup) {
    QRandomGenerator random(seed ^ 0x5e71a1u);
    DeviceIdentity identity;
    identity.firmwareName = model.hardwareName + "_FW";
    identity.firmwareVersion = model.protocol == Protocol::At ? "0312" : "0107";
    identity.hardwareName = model.hardwareName;
    identity.hardwareVersion = "0201";
    identity.serialNumber = "SIM" + QByteArray::number(random.bounded(10000000u, 99999999u));
    if (markup) {
        // No blanks: a client splits these lines at blanks. A version keeps its four digits
        // last; what comes before them is the variant.
        identity.firmwareName = "<b>" + identity.firmwareName + "</b>";
        identity.firmwareVersion = "<i>fw</i>" + identity.firmwareVersion;
        identity.hardwareVersion = "<u>hw</u>" + identity.hardwareVersion;
        identity.serialNumber = "<b>" + identity.serialNumber + "</b>";
    }
    return identity;
}

}  // namespace tagbench::sim
