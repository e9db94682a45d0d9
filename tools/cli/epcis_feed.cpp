#include "epcis_feed.h"

#include <QHash>

namespace tagbench::cli {

namespace {

// Each tag once per interval, with its first time in it; due when the interval ends.
class IntervalFeed final : public EpcisFeed {
public:
    explicit IntervalFeed(std::size_t limit) : m_limit(limit) {}

    void observe(const EpcisSighting& sighting) override {
        if (m_seen.contains(sighting.epc)) {
            return;
        }
        if (std::size_t(m_seen.size()) >= m_limit) {
            ++m_dropped;
            return;
        }
        m_seen.insert(sighting.epc, true);
        m_current.push_back(sighting);
    }

    void intervalEnded() override {
        m_ready.insert(m_ready.end(), m_current.begin(), m_current.end());
        m_current.clear();
        m_seen.clear();
    }

    std::vector<EpcisSighting> takeReady() override { return std::exchange(m_ready, {}); }

    quint64 dropped() const override { return m_dropped; }

private:
    std::size_t m_limit;
    QHash<QString, bool> m_seen;
    std::vector<EpcisSighting> m_current;
    std::vector<EpcisSighting> m_ready;
    quint64 m_dropped = 0;
};

// A tag's first sighting since it was last unseen for a whole interval; due at once.
class ArrivalFeed final : public EpcisFeed {
public:
    explicit ArrivalFeed(std::size_t limit) : m_limit(limit) {}

    void observe(const EpcisSighting& sighting) override {
        const auto present = m_present.find(sighting.epc);
        if (present != m_present.end()) {
            present.value() = true;
            return;
        }
        if (std::size_t(m_present.size()) >= m_limit) {
            ++m_dropped;
            return;
        }
        m_present.insert(sighting.epc, true);
        m_ready.push_back(sighting);
    }

    void intervalEnded() override {
        // Unseen through the interval that ended: the tag has left, its next sighting arrives.
        for (auto it = m_present.begin(); it != m_present.end();) {
            if (!it.value()) {
                it = m_present.erase(it);
            } else {
                it.value() = false;
                ++it;
            }
        }
    }

    std::vector<EpcisSighting> takeReady() override { return std::exchange(m_ready, {}); }

    quint64 dropped() const override { return m_dropped; }

private:
    std::size_t m_limit;
    // Seen in the interval under way.
    QHash<QString, bool> m_present;
    std::vector<EpcisSighting> m_ready;
    quint64 m_dropped = 0;
};

}  // namespace

std::unique_ptr<EpcisFeed> makeEpcisFeed(EpcisPer per, std::size_t limit) {
    if (per == EpcisPer::arrival) {
        return std::make_unique<ArrivalFeed>(limit);
    }
    return std::make_unique<IntervalFeed>(limit);
}

}  // namespace tagbench::cli
