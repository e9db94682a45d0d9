/*
 * Builds the power-on state of one simulated reader from its model and options, and turns tags,
 * pins and elapsed time into the values that commands print. The constructor sizes the per-antenna
 * and per-pin lists that later calls index. Report lines grow in layers: signal level, tag part,
 * antenna suffix. Input levels move with the number of queries, while a high-on-tag output depends
 * on the time since the last sighting.
 */
#include "uhf_reader_state.h"

namespace tagbench::sim {

UhfReaderState::UhfReaderState(const ModelInfo& model, const SimOptions& options)
    : model(model),
      region(model.regions.value(0, "ETSI")),
      inputToggles(options.inputToggles),
      ownPopulation(options.sharedUhfTags ? 0 : options.tags, model.antennas, options.seed,
                    options.epcMemoryBits, {}, options.field),
      population(options.sharedUhfTags ? *options.sharedUhfTags : ownPopulation),
      writeLog(options.writeLog) {
    for (int antenna = 1; antenna <= model.antennas; ++antenna) {
        power.append(model.maxPower);
        muxSequence.append(antenna);
        multiplexer.append(0);
    }
    // With a shared field this writes into the shared tags, so other states bound to them see the
    // same levels.
    for (const auto& [index, level] : options.tagRssi) {
        population.tags()[index].rssi = level;
    }
    QRandomGenerator random(options.seed ^ 0x1f2e3du);
    for (int pin = 0; pin < model.pins; ++pin) {
        outputs.append(false);
        inputs.append(random.bounded(2) == 1);
    }
    if (options.hostileCounts > 0) {
        power.resize(options.hostileCounts, model.maxPower);
        multiplexer.resize(options.hostileCounts, 0);
        outputs.resize(options.hostileCounts, false);
        inputs.resize(options.hostileCounts, false);
    }
}

int UhfReaderState::rssiOf(const UhfTag& tag, int antenna, QRandomGenerator& random) const {
    const int level = power.value(antenna - 1, model.maxPower);
    // With a maximum of 30, a level of 27 and a tag at -60, the result lies between -65 and -61.
    return tag.rssi - (model.maxPower - level) + static_cast<int>(random.bounded(5)) - 2;
}

QByteArray UhfReaderState::tagLine(const UhfTag& tag, int antenna, QRandomGenerator& random) const {
    QByteArray line = tag.epcHex;
    if (switches.tid) {
        line.append(',').append(tag.tidHex);
    }
    if (switches.rssi) {
        line.append(',').append(QByteArray::number(rssiOf(tag, antenna, random)));
    }
    return line;
}

QByteArray UhfReaderState::reportLine(const UhfTag& tag, int antenna,
                                      QRandomGenerator& random) const {
    return tagLine(tag, antenna, random) + ',' + QByteArray::number(antenna);
}

void UhfReaderState::noteInputQuery() {
    // Answers 1 to N show the first levels, N + 1 to 2N the flipped ones, and so on.
    for (const auto& [pin, period] : inputToggles) {
        // The count is tested before it rises: with period 3, the flip comes on the fourth query.
        if (inputQueries > 0 && inputQueries % period == 0 && pin <= inputs.size()) {
            inputs[pin - 1] = !inputs[pin - 1];
        }
    }
    ++inputQueries;
}

bool UhfReaderState::outputHigh(int index) const {
    if (outputs.value(index)) {
        return true;
    }
    // The high-on-tag pin stays up for its duration after the last sighting.
    return highOnTag && index == highOnTagPin - 1 && lastSighting.isValid() &&
           lastSighting.elapsed() < highOnTagDuration;
}

}  // namespace tagbench::sim
