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

    // With markup, the free texts carry HTML tags; the hardware name stays the model's, which
    // is how a client tells the models apart.
    static DeviceIdentity of(const ModelInfo& model, quint32 seed, bool markup);
};

}  // namespace tagbench::sim
