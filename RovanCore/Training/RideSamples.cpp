/*
 * Scans the samples and, only if one is NaN or infinite, fills its own copy and views that
 * instead.
 */
#include "RovanCore/Training/RideSamples.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

RideSamples::RideSamples(std::span<const double> watts) : watts_(watts) {
    if (std::all_of(watts.begin(), watts.end(), [](double w) { return std::isfinite(w); })) return;
    cleaned_.reserve(watts.size());
    for (const double w : watts)
        cleaned_.push_back(std::isfinite(w) ? w : 0);
    // Set once the copy is full, because a span's length is fixed when it is made.
    watts_ = cleaned_;
}

} // namespace rovancore
