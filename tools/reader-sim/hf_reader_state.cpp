/*
 * Decides which tags of the simulated field can be reached and holds the session with the selected
 * one. tagFor() turns the selected index into a tag or writes the refusal itself, so a caller that
 * gets nullptr only has to stop. Authentication, password and counter state is valid for one
 * selection, and deselect() wipes it.
 */
#include "hf_reader_state.h"

#include "at_arguments.h"
#include "reader_context.h"

namespace tagbench::sim {

namespace {

std::shared_ptr<HfTagPopulation> populationFor(const SimOptions& options) {
    if (!options.keepTags) {
        return std::make_shared<HfTagPopulation>(options.tags, options.seed, options.mfcKeys,
                                                 options.field);
    }
    // One event loop serves every connection: the shared field needs no lock.
    static std::shared_ptr<HfTagPopulation> kept;
    // Only the first call builds the kept population; later connections share it, whatever tag
    // count or seed their own options carry.
    if (!kept) {
        kept = std::make_shared<HfTagPopulation>(options.tags, options.seed, options.mfcKeys,
                                                 options.field);
    }
    return kept;
}

}  // namespace

// The reference binds to *populationHolder, so the holder must stay declared before population:
// members are initialised in declaration order.
HfReaderState::HfReaderState(const ModelInfo& model, const SimOptions& options,
                             ReaderContext& context)
    : model(model),
      context(context),
      populationHolder(populationFor(options)),
      population(*populationHolder) {}

bool HfReaderState::reachable(const HfTag& tag) const {
    if (mode == "ISO15") {
        return tag.kind->standard == HfStandard::Iso15693;
    }
    if (mode == "ISO14A") {
        return tag.kind->standard == HfStandard::Iso14443a;
    }
    return true;
}

bool HfReaderState::answersInventory(const HfTag& tag) const {
    if (!reachable(tag)) {
        return false;
    }
    // With afi 7 in AUTO mode, an ISO 14443A tag still answers, while an ISO 15693 tag needs an
    // AFI of 7.
    return tag.kind->standard != HfStandard::Iso15693 || afi == 0 || tag.afi == afi;
}

void HfReaderState::select(int index) {
    // Selecting the same tag again also starts a new session, so earlier authentication is lost.
    deselect();
    selected = index;
}

void HfReaderState::deselect() {
    selected.reset();
    mfcAuthentication.reset();
    transferBuffer.reset();
    passwordVerified = false;
    counterCounted = false;
}

bool HfReaderState::busy(const QByteArray& name, Reply& reply) const {
    if (!context.streaming()) {
        return false;
    }
    refuse(reply, name, "INVENTORY RUNNING");
    return true;
}

HfTag* HfReaderState::tagFor(const QByteArray& name, Reply& reply, std::optional<HfMemory> memory) {
    if (busy(name, reply)) {
        return nullptr;
    }
    if (!selected) {
        refuse(reply, name, "NO TAG SELECTED");
        return nullptr;
    }
    HfTag& tag = population.tags()[*selected];
    if (memory && tag.kind->memory != *memory) {
        refuse(reply, name, "NOT SUPPORTED BY " + tag.kind->typeWord);
        return nullptr;
    }
    return &tag;
}

}  // namespace tagbench::sim
