/*
 * Pins how doubles become integers and how signed integers divide when the plain operators would
 * overflow or trap. One table runs each double through truncated, rounded, floored and ceiled;
 * later cases repeat the idea at the ends of unsigned and narrower types, where exactly must give
 * nullopt instead of a clamped value. The division helpers are compared with a floating-point
 * floor on small operands, then with hand-computed results at the ends of the 64-bit range and for
 * a zero divisor.
 */
#include "VoverAvu/Support/Numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace voveravu;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t u64max = std::numeric_limits<std::uint64_t>::max();
// Both powers of two are exact as doubles, while i64max and u64max are not: converted to double
// they round up to these values. A range check must therefore treat the constant itself as already
// too large.
constexpr double two63 = 9223372036854775808.0;
constexpr double two64 = 18446744073709551616.0;
} // namespace

TEST(Numeric, ConversionsNeverLeaveTheRange) {
    struct Case {
        double x;
        std::int64_t truncated, rounded, floored, ceiled;
    };
    const Case cases[] = {
        {notANumber, 0, 0, 0, 0},
        {inf, i64max, i64max, i64max, i64max},
        {-inf, i64min, i64min, i64min, i64min},
        {two63, i64max, i64max, i64max, i64max},  // first double above the range
        {-two63, i64min, i64min, i64min, i64min}, // the range's lower end itself
        {-two63 * 2, i64min, i64min, i64min, i64min},
        {9223372036854774784.0, 9223372036854774784, 9223372036854774784, 9223372036854774784,
         9223372036854774784}, // the largest double below 2^63
        {2.5, 2, 3, 2, 3},
        {-2.5, -2, -3, -3, -2}, // halves away from zero
        {-0.4, 0, 0, -1, 0},
        {-0.0, 0, 0, 0, 0},
        {1e300, i64max, i64max, i64max, i64max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(truncated<std::int64_t>(c.x), c.truncated);
        EXPECT_EQ(rounded<std::int64_t>(c.x), c.rounded);
        EXPECT_EQ(floored<std::int64_t>(c.x), c.floored);
        EXPECT_EQ(ceiled<std::int64_t>(c.x), c.ceiled);
    }
}

TEST(Numeric, UnsignedAndNarrowTypesStopAtTheirOwnEnds) {
    EXPECT_EQ(truncated<std::uint64_t>(-0.9), 0u);
    EXPECT_EQ(truncated<std::uint64_t>(-1), 0u);
    EXPECT_EQ(truncated<std::uint64_t>(-inf), 0u);
    EXPECT_EQ(truncated<std::uint64_t>(two64), u64max);
    // Doubles just below 2^64 lie 2048 apart, so this is the largest one that still fits and it
    // must come through unchanged.
    EXPECT_EQ(truncated<std::uint64_t>(18446744073709549568.0), 18446744073709549568u);
    EXPECT_EQ(truncated<std::uint64_t>(notANumber), 0u);
    EXPECT_EQ(rounded<std::int32_t>(3e9), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rounded<std::int32_t>(-3e9), std::numeric_limits<std::int32_t>::min());
    // 255.4 rounds to 255 and fits; 255.5 rounds to 256 and is held at 255; -0.5 rounds away from
    // zero to -1 and is held at 0.
    EXPECT_EQ(rounded<std::uint8_t>(255.4), 255);
    EXPECT_EQ(rounded<std::uint8_t>(255.5), 255);
    EXPECT_EQ(rounded<std::uint8_t>(-0.5), 0);
}

TEST(Numeric, ExactlyTakesOnlyWholeNumbersInRange) {
    EXPECT_EQ(exactly<std::int64_t>(-two63), i64min);
    EXPECT_EQ(exactly<std::int64_t>(two63), std::nullopt);
    EXPECT_EQ(exactly<std::int64_t>(-0.0), 0);
    EXPECT_EQ(exactly<std::int64_t>(2.5), std::nullopt);
    EXPECT_EQ(exactly<std::int64_t>(notANumber), std::nullopt);
    EXPECT_EQ(exactly<std::int64_t>(inf), std::nullopt);
    EXPECT_EQ(exactly<std::uint64_t>(-1), std::nullopt);
    EXPECT_EQ(exactly<std::uint64_t>(-0.0), 0u);
    EXPECT_EQ(exactly<std::uint64_t>(18446744073709549568.0), 18446744073709549568u);
    EXPECT_EQ(exactly<std::uint64_t>(two64), std::nullopt);
    // 2^31 is one past the largest int32, whereas -2^31 is the smallest and is accepted.
    EXPECT_EQ(exactly<std::int32_t>(2147483648.0), std::nullopt);
    EXPECT_EQ(exactly<std::int32_t>(-2147483648.0), std::numeric_limits<std::int32_t>::min());
}

TEST(Numeric, FloorDivisionAndModuloAgreeWithMathematics) {
    // Against the definitions, on every pair of a small range of both signs.
    for (std::int64_t a = -30; a <= 30; ++a)
        for (std::int64_t b = -7; b <= 7; ++b) {
            if (b == 0) continue;
            // The double quotient is reliable here because the operands are tiny: a quotient that
            // is not whole lies at least 1/7 from a whole number, so floor cannot slip. For -7 / 2
            // it takes -3.5 to -4, which leaves a modulus of 1.
            const auto q =
                static_cast<std::int64_t>(std::floor(static_cast<double>(a) / static_cast<double>(b)));
            EXPECT_EQ(floorDiv(a, b), q) << a << " / " << b;
            EXPECT_EQ(floorMod(a, b), a - q * b) << a << " mod " << b;
            // This remainder is non-negative whatever the divisor's sign: -7 by -2 gives 1 here,
            // while floorMod gives -1.
            const std::int64_t e = euclidMod(a, b);
            EXPECT_TRUE(e >= 0 && e < std::llabs(b) && (a - e) % b == 0) << a << " emod " << b;
        }
    // The ends of the range, where a plain a % b or -b overflows.
    EXPECT_EQ(floorDiv(i64min, -1), i64max);
    EXPECT_EQ(floorMod(i64min, -1), 0);
    EXPECT_EQ(euclidMod(i64min, -1), 0);
    EXPECT_EQ(euclidMod(-1, i64min), i64max);
    EXPECT_EQ(floorMod(-1, i64min), -1);
    EXPECT_EQ(floorDiv(i64min, 2), i64min / 2);
    // Half of -2^63 + 1 is -2^62 + 0.5, which floors to -2^62, the same as for i64min itself.
    EXPECT_EQ(floorDiv(i64min + 1, 2), i64min / 2);
    EXPECT_EQ(floorDiv(i64max, -1), -i64max);
    EXPECT_EQ(euclidMod(i64min, 7), 6); // -2^63 = -1317624576693539402 * 7 + 6
    // Division by zero has a result, not a trap.
    EXPECT_EQ(floorDiv(5, 0), 0);
    EXPECT_EQ(floorMod(5, 0), 0);
    EXPECT_EQ(euclidMod(5, 0), 0);
    // A slot counted from before 1970 stays within the period.
    EXPECT_EQ(floorDiv(-1, 600), -1);
    EXPECT_EQ(euclidMod(-1, 600), 599);
}
