#pragma once

#include <QtGlobal>

namespace tagbench::services {

// The rate axis of the read-rate chart: ticks every `step` from 0 to `top`, the step a round
// number (1, 2 or 5 times a power of ten) and the top the first tick at or above the data's
// maximum, so that the scale reads in plain figures and the highest value stays inside it.
struct RateScale {
    qint64 step = 1;
    qint64 top = 1;

    bool operator==(const RateScale&) const = default;
};

// At most this many steps between 0 and the top, so that the labels stay apart in a short plot.
inline constexpr int kMaxRateSteps = 4;

// The smallest round step that reaches `maximum` within kMaxRateSteps; 0 and less get 0..1.
RateScale rateScaleFor(int maximum);

}  // namespace tagbench::services
