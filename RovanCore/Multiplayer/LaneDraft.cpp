// The shelter formula keeps its own order of operations (1 - 0.32 * (1 - f)); the road draft of
// the ride physics computes the same shape in another order and differs in the last bit, so the
// two are never folded into one. Contraction is off in the build (a test checks it).
#include "RovanCore/Multiplayer/LaneDraft.hpp"

#include <algorithm>

namespace rovancore {

int LaneDraft::pocket(int lane, double crosswind) {
    // Compared before stepping, so no lane number can overflow.
    if (crosswind > 4) return lane > lanes.front() ? lane - 1 : lanes.front();
    if (crosswind < -4) return lane < lanes.back() ? lane + 1 : lanes.back();
    return lane;
}

double LaneDraft::drag(double s, int lane, std::span<const Rider> others, double crosswind,
                       std::optional<double> lapLength) {
    double factor = 1;
    for (const auto& other : others) {
        if (pocket(other.lane, crosswind) != lane) continue;
        double gap = other.s - s;
        if (lapLength && *lapLength > 0) {
            if (gap < -*lapLength / 2)
                gap += *lapLength;
            else if (gap > *lapLength / 2)
                gap -= *lapLength;
        }
        if (gap > 0.3 && gap < 9) {
            const double f = std::max(0.0, (gap - 1.5) / 7.5);
            factor = std::min(factor, 1 - 0.32 * (1 - f));
        }
    }
    return std::max(factor, 0.45);
}

} // namespace rovancore
