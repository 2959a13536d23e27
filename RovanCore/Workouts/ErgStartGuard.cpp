/*
 * Runs a small state machine, advanced by each call with a time that must not run backwards. Low
 * pedalling sets under_, then stopped_; the first call without it clears both and sets resumedAt_,
 * which times the ramp.
 */
#include "RovanCore/Workouts/ErgStartGuard.hpp"

#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>

namespace rovancore {

std::int64_t ErgStartGuard::watts(std::int64_t target, double cadence, std::optional<double> power,
                                  double now) {
    // A missing power reading leaves the cadence to decide. At a target of 250 W the power must be
    // under 75 W.
    const double threshold = std::max(0.3 * static_cast<double>(target), static_cast<double>(rest));
    const bool low = cadence < stoppedRPM && (!power || *power < threshold);
    const std::int64_t held = std::min(target, rest);
    if (low) {
        if (!under_) under_ = now;
        if (now - *under_ >= stopDelay) {
            stopped_ = true;
            resumedAt_.reset();
            return held;
        }
        if (stopped_) return held;
    } else {
        under_.reset();
        if (stopped_) {
            stopped_ = false;
            resumedAt_ = now;
        }
    }
    if (!resumedAt_) return target;
    const double x = (now - *resumedAt_) / restartSeconds;
    if (x >= 1) {
        resumedAt_.reset();
        return target;
    }
    const double span = target < rest ? 0 : static_cast<double>(target - rest);
    // At 200 W, 3 s into the ramp: 40 + 0.5 × 160 = 120 W. The min keeps a 30 W target at 30.
    return std::min(target, voveravu::rounded<std::int64_t>(static_cast<double>(rest) + x * span));
}

} // namespace rovancore
