#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

#include "hf_mifare_access.h"
#include "hf_tag_population.h"
#include "model_catalogue.h"
#include "reply.h"
#include "sim_options.h"

namespace tagbench::sim {

class ReaderContext;

struct MfcAuthentication {
    int sector;
    MfcKey key;
};

// The settings, the tag field and the session with the selected tag of one simulated HF AT
// reader, at power-on values.
struct HfReaderState {
    HfReaderState(const ModelInfo& model, const SimOptions& options, ReaderContext& context);

    const ModelInfo& model;
    ReaderContext& context;
    QByteArray mode = "AUTO";
    int afi = 0;  // inventory filter for ISO 15693 tags; 0 lets every tag answer
    QByteArray subcarrier = "SINGLE";
    int modulation = 100;
    // Per connection, or shared by all connections of the process with --keep-tags.
    std::shared_ptr<HfTagPopulation> populationHolder;
    HfTagPopulation& population;

    // Everything below belongs to the selected tag and ends with its selection.
    std::optional<int> selected;
    std::optional<MfcAuthentication> mfcAuthentication;
    std::optional<MfcValue> transferBuffer;
    bool passwordVerified = false;
    bool counterCounted = false;

    // Whether the tag takes part in the current mode.
    bool reachable(const HfTag& tag) const;
    // Whether it answers an inventory: reachable and, for ISO 15693, passing the AFI filter.
    bool answersInventory(const HfTag& tag) const;
    void select(int index);
    void deselect();

    // The selected tag, when a tag command may run on it: no continuous inventory, a selected
    // tag and, when given, the memory kind the command needs. Otherwise answers why and gives
    // nullptr.
    HfTag* tagFor(const QByteArray& name, Reply& reply,
                  std::optional<HfMemory> memory = std::nullopt);
    // Refuses with "<INVENTORY RUNNING>" while a continuous inventory runs.
    bool busy(const QByteArray& name, Reply& reply) const;
};

}  // namespace tagbench::sim
