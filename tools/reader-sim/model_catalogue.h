#pragma once

#include <QByteArray>
#include <QList>

namespace tagbench::sim {

enum class Protocol { At, Ascii };
enum class Band { Uhf, Hf };

// What a simulated model can do. Power, regions, antennas and pins matter to UHF models only.
struct ModelInfo {
    QByteArray hardwareName;
    Protocol protocol;
    Band band;
    int antennas;
    int minPower;
    int maxPower;
    QList<QByteArray> regions;
    bool beeper;
    int pins;  // inputs and outputs each
};

class ModelCatalogue {
public:
    static const QList<ModelInfo>& models();
    // Matches case-insensitively; nullptr when the name is not a known model.
    static const ModelInfo* find(const QByteArray& name);
};

}  // namespace tagbench::sim
