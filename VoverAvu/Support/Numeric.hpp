// Guarded conversions from doubles to integers, a saturating sum, and integer division that rounds
// down. A cast of NaN, an infinity or an out-of-range double to an integer is undefined behaviour in
// C++, so every conversion of outside data goes through these: NaN gives 0 and other values stop at
// the ends of the integer's range. Header-only and stateless.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace voveravu {

namespace numeric_detail {

// 2^digits: the first double above the integer type's range (exact, a power of two).
template <std::integral T> constexpr double upperBound() {
    double bound = 1;
    for (int i = 0; i < std::numeric_limits<T>::digits; ++i)
        bound *= 2;
    return bound;
}

} // namespace numeric_detail

// The integer part of x (rounded toward zero, as a cast does), held to T's range; NaN gives 0.
template <std::integral T> constexpr T truncated(double x) {
    constexpr double upper = numeric_detail::upperBound<T>();
    if (x != x) return 0;
    if (x >= upper) return std::numeric_limits<T>::max();
    if constexpr (std::is_signed_v<T>) {
        if (x <= -upper) return std::numeric_limits<T>::min();
    } else {
        if (x <= -1) return 0;
    }
    return static_cast<T>(x);
}

// x rounded to the nearest integer, halves away from zero, held to T's range; NaN gives 0.
template <std::integral T> T rounded(double x) {
    return truncated<T>(std::round(x));
}

// The largest integer not above x, held to T's range; NaN gives 0.
template <std::integral T> T floored(double x) {
    return truncated<T>(std::floor(x));
}

// The smallest integer not below x, held to T's range; NaN gives 0.
template <std::integral T> T ceiled(double x) {
    return truncated<T>(std::ceil(x));
}

// x as a T when it is a whole number within T's range; none otherwise (NaN, infinities and
// fractions included). -0.0 gives 0.
template <std::integral T> constexpr std::optional<T> exactly(double x) {
    constexpr double upper = numeric_detail::upperBound<T>();
    if (!(x < upper)) return std::nullopt;
    if constexpr (std::is_signed_v<T>) {
        if (!(x >= -upper)) return std::nullopt;
    } else {
        if (!(x > -1)) return std::nullopt;
    }
    const T whole = static_cast<T>(x);
    if (static_cast<double>(whole) != x) return std::nullopt;
    return whole;
}

// a + b held to the range of 64-bit whole numbers: a sum beyond it stops at the nearer end.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
        return std::numeric_limits<std::int64_t>::max();
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b)
        return std::numeric_limits<std::int64_t>::min();
    return a + b;
}

// a / b rounded toward negative infinity (-7 / 2 gives -4). Division by 0 gives 0, and the one
// quotient beyond the range (INT64_MIN / -1) stops at INT64_MAX.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    if (b == -1)
        return a == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -a;
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The remainder that goes with floorDiv: it takes the sign of b (-7 mod 2 gives 1, 7 mod -2
// gives -1). Modulo 0 gives 0.
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    if (b == 0 || b == -1) return 0;
    const std::int64_t r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// The Euclidean remainder: always in 0 ..< |b|, whatever the signs (-7 mod -2 gives 1). A slot
// counted from an instant before 1970 therefore never goes negative. Modulo 0 gives 0.
constexpr std::int64_t euclidMod(std::int64_t a, std::int64_t b) {
    if (b == 0 || b == -1) return 0;
    const std::int64_t r = a % b;
    if (r >= 0) return r;
    return b < 0 ? r - b : r + b;
}

} // namespace voveravu
