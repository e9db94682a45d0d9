/*
 * Picks a round axis step by trying ever larger ones until few enough cover the maximum.
 */
#include "services/inventory/read_rate_scale.h"

namespace tagbench::services {

RateScale rateScaleFor(int maximum) {
    if (maximum <= 0) {
        return {};
    }
    // 1, 2, 5, 10, 20, 50, ...: the first step whose kMaxRateSteps multiples reach the maximum.
    constexpr int kMantissas[] = {1, 2, 5};
    for (qint64 power = 1;; power *= 10) {
        for (int mantissa : kMantissas) {
            const qint64 step = mantissa * power;
            // Rounded up: for 9, step 1 needs 9 and step 2 needs 5, so step 5 with top 10 wins.
            const qint64 steps = (maximum + step - 1) / step;
            if (steps <= kMaxRateSteps) {
                return {step, steps * step};
            }
        }
    }
}

}  // namespace tagbench::services
