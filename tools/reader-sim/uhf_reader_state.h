#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>

#include "model_catalogue.h"
#include "sim_options.h"
#include "uhf_tag_population.h"

namespace tagbench::sim {

struct UhfInventorySwitches {
    bool onlyNewTags = false;
    bool rssi = false;
    bool tid = false;
    bool fastStart = false;
};

// The settings and the tag field of one simulated UHF AT reader, at power-on values.
struct UhfReaderState {
    UhfReaderState(const ModelInfo& model, const SimOptions& options);

    const ModelInfo& model;
    QList<int> power;
    QByteArray region;
    int qStart = 4;
    int qMin = 0;
    int qMax = 15;
    int inventoryAntenna = 1;
    QList<int> muxSequence;
    QList<int> multiplexer;
    QByteArray session = "AUTO";
    int rfMode = 222;
    bool fastId = false;
    bool tagFocus = false;
    bool highOnTag = false;
    int highOnTagPin = 1;
    int highOnTagDuration = 200;
    QList<bool> outputs;
    QList<bool> inputs;
    // PIN:N pairs of --input-toggle, and the input queries answered so far.
    QList<QPair<int, int>> inputToggles;
    int inputQueries = 0;
    UhfInventorySwitches switches;
    // The connection's own tags, unless the options share one field between connections.
    UhfTagPopulation ownPopulation;
    UhfTagPopulation& population;
    QString writeLog;
    QElapsedTimer lastSighting;

    // Lower power means a weaker echo: one dB per power step below the maximum, plus noise.
    int rssiOf(const UhfTag& tag, int antenna, QRandomGenerator& random) const;
    // The tag part of an inventory line ("EPC[,TID][,RSSI]"), shaped by the switches.
    QByteArray tagLine(const UhfTag& tag, int antenna, QRandomGenerator& random) const;
    // The same with the antenna appended, as report lines carry it.
    QByteArray reportLine(const UhfTag& tag, int antenna, QRandomGenerator& random) const;
    bool outputHigh(int index) const;
    // Counts one input query and flips the inputs whose period has passed.
    void noteInputQuery();
    void noteSighting() { lastSighting.start(); }
};

}  // namespace tagbench::sim
