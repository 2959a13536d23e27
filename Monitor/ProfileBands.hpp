// The six gradient bands of the elevation profile, from downhill to steep (ProfileView's colours in
// Monitor/UI draw them); the riders table colours its grade texts by them too.
#pragma once

#include <cstddef>

namespace monitor {

inline constexpr std::size_t profileBandCount = 6;

// The band of a gradient in per cent: 0 below -2, 1 below 2, 2 below 4, 3 below 7, 4 below 10,
// 5 from 10 up. A value that is not a number fails every test and lands in the last band.
constexpr std::size_t profileBand(double grade) {
    if (grade < -2) return 0;
    if (grade < 2) return 1;
    if (grade < 4) return 2;
    if (grade < 7) return 3;
    if (grade < 10) return 4;
    return 5;
}

} // namespace monitor
