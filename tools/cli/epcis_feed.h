#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <vector>

#include "epcis_document.h"
#include "epcis_settings.h"

namespace tagbench::cli {

// Turns a reader's sightings into the observations that become events. The bridge hands it
// every sighting and tells it when an interval ends; after either it takes what is due. Any
// source of sightings (a reader's batches, an aggregator's reports) may feed it.
class EpcisFeed {
public:
    virtual ~EpcisFeed() = default;
    virtual void observe(const EpcisSighting& sighting) = 0;
    virtual void intervalEnded() = 0;
    // What is due now, in the order it became due; the feed lets go of it.
    virtual std::vector<EpcisSighting> takeReady() = 0;
    // Tags not taken because the feed held its limit of them.
    virtual quint64 dropped() const = 0;
};

// `limit` bounds the tags one feed keeps at a time (an interval's tags, or the tags present).
std::unique_ptr<EpcisFeed> makeEpcisFeed(EpcisPer per, std::size_t limit);

}  // namespace tagbench::cli
