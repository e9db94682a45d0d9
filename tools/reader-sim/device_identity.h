#pragma once

#include <QByteArray>

#include "model_catalogue.h"

namespace tagbench::sim {

// The names and versions a simulated reader reports about itself.
struct DeviceIdentity {
    QByteArray firmwareName;
    QByteArray firmwareVersion;
    QByteArray hardwareName;
    QByteArray hardwareVersion;
    QByteArray serialNumber;

    static DeviceIdentity of(const ModelInfo& model, quint32 seed);
};

}  // namespace tagbench::sim
