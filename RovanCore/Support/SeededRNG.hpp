// The seeded generator behind every placement, choice and simulated rider that must come out the
// same on every peer and every run: the mesh's SplitMix64, seeded one step ahead, and the bounded
// draws built on it. The draws are exact recipes (full-width products, separate rounding of each
// floating-point operation); another equally uniform method would give other worlds for a seed.
// A plain value: a copy replays the same stream. Each owner draws from its own, on one thread.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>

namespace rovancore {

class SeededRNG {
public:
    // The SplitMix64 increment, added once more at seeding: the first output for a seed is the
    // published sequence's second.
    static constexpr std::uint64_t increment = voveravu::SplitMix64::increment;

    explicit SeededRNG(std::uint64_t seed) : source_(seed + increment) {}

    std::uint64_t state() const { return source_.state; }

    // One SplitMix64 step.
    std::uint64_t next() { return source_.next(); }

    // Every draw below consumes whole outputs of next(), in order, and allocates nothing. An
    // argument outside a draw's domain (a bound of 0, an empty range, a width that is not finite)
    // throws std::invalid_argument before anything is drawn.

    // A value in 0 ..< upperBound, by Lemire's nearly divisionless multiply-and-reject method on
    // the full 128-bit product.
    std::uint64_t next(std::uint64_t upperBound);
    // The same on the low 32 bits of each output, with a 64-bit product.
    std::uint32_t next32(std::uint32_t upperBound);

    // An integer in lo ..< hi and in lo ... hi, on the two's-complement bit patterns. The closed
    // range of every 64-bit integer takes one raw output.
    std::int64_t inRange(std::int64_t lo, std::int64_t hi);
    std::int64_t inClosedRange(std::int64_t lo, std::int64_t hi);
    // An index below count (a word-sized draw, never the 32-bit one), and an element of a list.
    std::size_t index(std::size_t count) { return static_cast<std::size_t>(next(std::uint64_t{count})); }
    template <class List> decltype(auto) element(List& list) { return list[index(list.size())]; }

    // A double in [0, 1): the top 53 bits of one output times 2^-53.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    // A double in [lo, hi) from the low 53 bits of an output, drawn again while rounding gives hi.
    double uniform(double lo, double hi);
    // A double in [lo, hi]: a draw below 2^53 + 1, where 2^53 gives hi itself.
    double uniformClosed(double lo, double hi);
    // A single-precision number in [lo, hi) from the low 24 bits of an output.
    float uniformFloat(float lo, float hi);
    // A single-precision number in [lo, hi]: a 32-bit draw below 2^24 + 1, where 2^24 gives hi
    // itself, else (hi - lo) * (draw * 2^-24) + lo.
    float uniformClosedFloat(float lo, float hi);

private:
    voveravu::SplitMix64 source_;
};

} // namespace rovancore
