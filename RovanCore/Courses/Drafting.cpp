// The order of operations below is part of the game: peers must get the same bits. The lane draft
// of the race simulator computes a similar shelter in another order and differs in the last bit,
// so neither is rewritten in terms of the other.
#include "RovanCore/Courses/Drafting.hpp"

#include <algorithm>

namespace rovancore {

double Drafting::factor(double gap, double reach) {
    if (gap > 0.3 && gap < reach) {
        double x = (gap - 1.5) / (reach - 1.5);
        if (x < 0) x = 0;
        return (1 - x) * -maxSaving + 1;
    }
    return 1;
}

double Drafting::drag(std::string_view id, double distance, std::span<const RiderPosition> riders,
                      double reach, double boost) {
    double best = 1;
    for (const auto& rider : riders) {
        const double gap = rider.distance - distance;
        // The ids are compared only for wheels within reach: the same riders count, and the text
        // comparison stays off the path of the many pairs far apart.
        if (gap > 0.3 && gap < reach && rider.id != id) {
            const double saving = 1 - factor(gap, reach);
            best = std::min(best, 1 - saving * boost);
        }
    }
    return std::max(0.45, best);
}

} // namespace rovancore
