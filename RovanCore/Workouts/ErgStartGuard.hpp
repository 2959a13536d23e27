// Guards the start after a stop in erg mode: when the rider has pedalled too little for a second,
// the target drops to at most 40 W; when pedalling resumes it climbs back to the full target over
// 6 seconds. A plain value updated by its one owner; times are seconds on any steady clock.
#pragma once

#include <cstdint>
#include <optional>

namespace rovancore {

class ErgStartGuard {
public:
    static constexpr double stoppedRPM = 25.0;    // cadence below which the rider may count as stopped
    static constexpr double stopDelay = 1.0;      // s of low pedalling before the target drops
    static constexpr std::int64_t rest = 40;      // W: the lowered target and the power floor of the test
    static constexpr double restartSeconds = 6.0; // s of the ramp back to the full target

    ErgStartGuard() = default;

    // Takes the workout's target (W), the cadence (rpm), the power (W, none without a reading) and
    // the time now; gives the target to hold.
    std::int64_t watts(std::int64_t target, double cadence, std::optional<double> power, double now);

    // Holding the target down after a stop.
    bool stopped() const noexcept { return stopped_; }
    // When the current spell of low pedalling began.
    std::optional<double> under() const noexcept { return under_; }
    // When pedalling resumed after a stop: the start of the ramp back.
    std::optional<double> resumedAt() const noexcept { return resumedAt_; }

private:
    bool stopped_ = false;
    std::optional<double> under_;
    std::optional<double> resumedAt_;
};

} // namespace rovancore
