// The products and sums here must round one operation at a time: the build keeps floating-point
// contraction off, and a test fails when it stops doing so.
#include "RovanCore/Support/SeededRNG.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rovancore {
namespace {

// Masks for as many low bits as a double or a float holds exactly, so converting a masked draw to
// floating point never rounds.
constexpr std::uint64_t low53 = (std::uint64_t{1} << 53) - 1;
constexpr std::uint64_t low24 = (std::uint64_t{1} << 24) - 1;
constexpr double unit53 = 0x1p-53;
constexpr float unit24 = 0x1p-24f;

} // namespace

std::uint64_t SeededRNG::next(std::uint64_t upperBound) {
    if (upperBound == 0) throw std::invalid_argument("a bounded draw needs a bound of at least 1");
    return source_.nextBelow(upperBound);
}

std::uint32_t SeededRNG::next32(std::uint32_t upperBound) {
    if (upperBound == 0) throw std::invalid_argument("a bounded draw needs a bound of at least 1");
    // The high word of the product is the result and the low word decides rejection. For a bound
    // of 6 the threshold is 2^32 mod 6 = 4: a draw of 0x80000000 gives high 3, low 0 and is
    // redrawn, while 0x80000001 gives low 6 and returns 3.
    std::uint64_t product = (next() & 0xFFFFFFFFULL) * upperBound;
    // The threshold is below the bound, so a low word at or above the bound passes without the
    // division.
    if (static_cast<std::uint32_t>(product) < upperBound) {
        const std::uint32_t threshold = (0U - upperBound) % upperBound;
        while (static_cast<std::uint32_t>(product) < threshold)
            product = (next() & 0xFFFFFFFFULL) * upperBound;
    }
    return static_cast<std::uint32_t>(product >> 32);
}

std::int64_t SeededRNG::inRange(std::int64_t lo, std::int64_t hi) {
    if (!(lo < hi)) throw std::invalid_argument("an integer draw needs lo < hi");
    // Unsigned arithmetic wraps where signed would overflow. From -3 to 2 the width is 5, and a
    // draw of 4 wraps round to 1.
    const auto base = static_cast<std::uint64_t>(lo);
    return static_cast<std::int64_t>(base + next(static_cast<std::uint64_t>(hi) - base));
}

std::int64_t SeededRNG::inClosedRange(std::int64_t lo, std::int64_t hi) {
    if (!(lo <= hi)) throw std::invalid_argument("an integer draw needs lo <= hi");
    const auto base = static_cast<std::uint64_t>(lo);
    const std::uint64_t width = static_cast<std::uint64_t>(hi) - base;
    // Every 64-bit pattern is in range: width + 1 would wrap to a bound of 0.
    if (width == std::numeric_limits<std::uint64_t>::max()) return static_cast<std::int64_t>(next());
    return static_cast<std::int64_t>(base + next(width + 1));
}

double SeededRNG::uniform(double lo, double hi) {
    const double delta = hi - lo;
    // Written as a negation so that a NaN bound is refused too.
    if (!(lo < hi) || !std::isfinite(delta))
        throw std::invalid_argument("a draw in [lo, hi) needs lo < hi and a finite width");
    for (;;) {
        const double unit = static_cast<double>(next() & low53) * unit53;
        const double x = delta * unit + lo;
        // With lo = 1 and hi the next double up, each unit above 0.5 rounds to hi. Redraws make
        // the number of outputs consumed vary.
        if (x != hi) return x;
    }
}

double SeededRNG::uniformClosed(double lo, double hi) {
    const double delta = hi - lo;
    if (!(lo <= hi) || !std::isfinite(delta))
        throw std::invalid_argument("a draw in [lo, hi] needs lo <= hi and a finite width");
    const std::uint64_t r = next(low53 + 2);
    // Returned directly, since delta + lo may round to something other than hi.
    if (r == low53 + 1) return hi;
    return delta * (static_cast<double>(r) * unit53) + lo;
}

float SeededRNG::uniformFloat(float lo, float hi) {
    const float delta = hi - lo;
    if (!(lo < hi) || !std::isfinite(delta))
        throw std::invalid_argument("a draw in [lo, hi) needs lo < hi and a finite width");
    for (;;) {
        const float unit = static_cast<float>(next() & low24) * unit24;
        const float x = delta * unit + lo;
        if (x != hi) return x;
    }
}

float SeededRNG::uniformClosedFloat(float lo, float hi) {
    const float delta = hi - lo;
    if (!(lo <= hi) || !std::isfinite(delta))
        throw std::invalid_argument("a draw in [lo, hi] needs lo <= hi and a finite width");
    // The bound, 2^24 + 1, fits in 32 bits. Equal ends still consume a draw, which keeps the
    // stream moving.
    const std::uint32_t r = next32(low24 + 2);
    if (r == low24 + 1) return hi;
    return delta * (static_cast<float>(r) * unit24) + lo;
}

} // namespace rovancore
