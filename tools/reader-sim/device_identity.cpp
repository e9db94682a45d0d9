/*
 * Derives the identity a simulated reader reports from its model and a seed; the same model and
 * seed give the same result.
 */
#include "device_identity.h"

#include <QRandomGenerator>

namespace tagbench::sim {

DeviceIdentity DeviceIdentity::of(const ModelInfo& model, quint32 seed) {
    QRandomGenerator random(seed ^ 0x5e71a1u);
    DeviceIdentity identity;
    identity.firmwareName = model.hardwareName + "_FW";
    identity.firmwareVersion = model.protocol == Protocol::At ? "0312" : "0107";
    identity.hardwareName = model.hardwareName;
    identity.hardwareVersion = "0201";
    // The upper bound is exclusive, so the number always has eight digits.
    identity.serialNumber = "SIM" + QByteArray::number(random.bounded(10000000u, 99999999u));
    return identity;
}

}  // namespace tagbench::sim
