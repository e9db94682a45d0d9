#pragma once

namespace tagbench::services {

// Tags per second of a continuous inventory, counted per wall-clock second (0..59): the rate is
// the sum of the sightings of the last second in which batches arrived before the current one.
// It changes only when a batch arrives, so a second without batches is not counted as 0.
class TagRateCounter {
public:
    void reset() {
        m_currentSecond = -1;
        m_inCurrentSecond = 0;
    }

    void add(int second, int sightings) {
        if (second != m_currentSecond) {
            m_lastSecondRate = m_inCurrentSecond;
            m_inCurrentSecond = 0;
            m_currentSecond = second;
        }
        m_inCurrentSecond += sightings;
    }

    int tagsPerSecond() const { return m_currentSecond == -1 ? 0 : m_lastSecondRate; }

private:
    int m_currentSecond = -1;
    int m_inCurrentSecond = 0;
    int m_lastSecondRate = 0;
};

}  // namespace tagbench::services
