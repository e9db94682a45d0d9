#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace tagbench::cli {

// Waits between attempts to reach a peer that went away: doubling from the first delay up to the
// limit, each stretched by a random share of up to `jitter`, so that many clients cut off
// together do not all come back in the same instant. Never shorter than the first delay nor
// longer than the limit.
class RetryBackoff {
public:
    using Clock = std::chrono::milliseconds;
    // Uniform in [0, 1).
    using Random = std::function<double()>;

    RetryBackoff(Clock first, Clock limit, double jitter, Random random)
        : m_first(first), m_limit(limit), m_jitter(jitter), m_random(std::move(random)) {}

    Clock next() {
        const double base =
            std::min(double(m_limit.count()), double(m_first.count()) * double(1LL << m_step));
        if (base < double(m_limit.count())) {
            ++m_step;
        }
        ++m_attempts;
        const double stretched = base * (1.0 + m_jitter * m_random());
        return Clock(std::llround(std::min(stretched, double(m_limit.count()))));
    }

    void reset() {
        m_step = 0;
        m_attempts = 0;
    }

    // Delays handed out since the last reset.
    int attempts() const { return m_attempts; }

private:
    Clock m_first;
    Clock m_limit;
    double m_jitter;
    Random m_random;
    int m_step = 0;
    int m_attempts = 0;
};

}  // namespace tagbench::cli
