// Generators set up to give a chosen next output, for tests that pin what a seeded draw does with
// one particular output (an edge of a bounded draw, a retry).
#pragma once

#include "RovanCore/Support/SeededRNG.hpp"

#include <cstdint>

namespace rovantest {

namespace seededoutputs {

inline std::uint64_t inverse(std::uint64_t odd) {
    std::uint64_t x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

inline std::uint64_t unshift(std::uint64_t y, int shift) {
    std::uint64_t x = y;
    for (int s = shift; s < 64; s += shift)
        x ^= y >> s;
    return x;
}

} // namespace seededoutputs

// A generator whose next output is z: the SplitMix64 mixer is a bijection, so the state that
// gives z is found by running the mixer backwards.
inline rovancore::SeededRNG givingNext(std::uint64_t z) {
    using namespace seededoutputs;
    std::uint64_t x = unshift(z, 31);
    x = unshift(x * inverse(0x94D049BB133111EBULL), 27);
    x = unshift(x * inverse(0xBF58476D1CE4E5B9ULL), 30);
    return rovancore::SeededRNG(x - 2 * rovancore::SeededRNG::increment);
}

} // namespace rovantest
