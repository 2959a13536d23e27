/*
 * Checks PortableSimd against results worked out in advance, so it needs no reference program.
 * Values go through bitsOf where a NaN's payload or a zero's sign matters, because == takes +0 for
 * -0 and finds no NaN equal to itself; floatOf and doubleOf build such inputs from their bits. The
 * cases go from the reciprocal square root to the vector products, then to normalize, which uses
 * that root in single precision, and on to minimum, maximum and absolute value. The tests share
 * only constants, so their order doesn't matter.
 */
#include "RovanCore/Support/PortableSimd.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace rovancore;
using S = PortableSimd;

namespace {

std::uint32_t bitsOf(float x) {
    return std::bit_cast<std::uint32_t>(x);
}
std::uint64_t bitsOf(double x) {
    return std::bit_cast<std::uint64_t>(x);
}
float floatOf(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}
double doubleOf(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

constexpr float finf = std::numeric_limits<float>::infinity();
const float fqnan = floatOf(0x7FC00000u);
// Signalling, because the top fraction bit is clear; fqnan has it set. The double pair below
// differs in the same way.
const float fsnan = floatOf(0x7F800001u);
const double dqnan = doubleOf(0x7FF8000000000000ull);
const double dsnan = doubleOf(0x7FF0000000000001ull);

} // namespace

TEST(PortableSimd, RsqrtEstimate) {
    struct Case {
        float x;
        float expected;
    } cases[] = {
        {1.0f, 0.998046875f},
        {2.0f, 0.705078125f},
        {4.0f, 0.4990234375f},
        {0.25f, 1.99609375f},
        {100.0f, 0.099853515625f},
        {floatOf(1), std::ldexp(0.705078125f, 75)}, // 2^-149
        {std::numeric_limits<float>::max(), std::ldexp(1.0f, -64)},
        {0.0f, finf},
        {-0.0f, -finf},
        {finf, 0.0f},
    };
    // The finite estimates carry few bits: 1.0 gives 511/512 rather than 1, and 2.0 gives 361/512.
    // The smallest subnormal is 2 * 2^-150, so its estimate is that of 2.0 scaled by 2^75.
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(S::rsqrtEstimate(c.x)), bitsOf(c.expected)) << c.x;
    EXPECT_EQ(bitsOf(S::rsqrtEstimate(-1.0f)), 0x7FC00000u);
    EXPECT_EQ(bitsOf(S::rsqrtEstimate(-finf)), 0x7FC00000u);
    EXPECT_EQ(bitsOf(S::rsqrtEstimate(floatOf(0x7F800123u))),
              0x7FC00123u); // signalling: quieted, payload kept
    EXPECT_EQ(bitsOf(S::rsqrtEstimate(floatOf(0xFFC00456u))), 0xFFC00456u); // sign kept
}

TEST(PortableSimd, RsqrtStepAndRsqrt) {
    EXPECT_EQ(S::rsqrtStep(2.0f, 0.5f), 1.0f);
    EXPECT_EQ(S::rsqrtStep(finf, 0.0f), 1.5f);
    EXPECT_EQ(S::rsqrtStep(0.0f, -finf), 1.5f);
    // An infinite product gives an infinity of the opposite sign, from (3 - a * b) / 2. Only
    // infinity times zero is special: it counts as a zero product, hence 1.5 above.
    EXPECT_EQ(S::rsqrtStep(finf, 2.0f), -finf);
    EXPECT_EQ(S::rsqrtStep(-finf, 2.0f), finf);
    EXPECT_EQ(bitsOf(S::rsqrtStep(3.0f, 1.0f)), bitsOf(0.0f)); // exact zero is +0
    EXPECT_EQ(bitsOf(S::rsqrtStep(-3.0f, -1.0f)), bitsOf(0.0f));
    // One rounding: (3 - a·b)/2 where a·b alone would round.
    const float a = 1.0000001f, b = 2.9999998f;
    // The product of two 24-bit significands fits a double exactly, and so does its difference
    // from 3, being so close to it. The cast to float below is then the only rounding.
    const double exact = (3.0 - static_cast<double>(a) * b) / 2;
    EXPECT_EQ(S::rsqrtStep(a, b), static_cast<float>(exact));
    // NaN operands, in the order of the checks.
    EXPECT_EQ(bitsOf(S::rsqrtStep(floatOf(0x7F800001u), floatOf(0x7F800002u))), 0xFFC00001u);
    // A signalling NaN goes before a quiet one, and the first operand before the second. A NaN
    // from the first operand comes out with its sign flipped, one from the second keeps its sign.
    EXPECT_EQ(bitsOf(S::rsqrtStep(floatOf(0x7FC00001u), floatOf(0x7F800002u))), 0x7FC00002u);
    EXPECT_EQ(bitsOf(S::rsqrtStep(floatOf(0x7FC00001u), floatOf(0x7FC00002u))), 0xFFC00001u);
    EXPECT_EQ(bitsOf(S::rsqrtStep(1.0f, floatOf(0xFFC00002u))), 0xFFC00002u);

    EXPECT_EQ(S::rsqrt(1.0f), 1.0f);
    EXPECT_EQ(S::rsqrt(4.0f), 0.5f);
    const float correct = static_cast<float>(1 / std::sqrt(2.0));
    // Pins the error of the refined result: a correctly rounded root would fail here, because the
    // value has to match the refinement steps and not the true quotient.
    EXPECT_EQ(bitsOf(S::rsqrt(2.0f)), bitsOf(correct) + 1); // one unit in the last place above
    EXPECT_EQ(bitsOf(S::rsqrt(floatOf(0xFF812345u))),
              0xFFC12345u); // a NaN comes out quieted, whatever the compiler
    EXPECT_EQ(bitsOf(S::rsqrt(-2.0f)), 0x7FC00000u);
    EXPECT_EQ(S::rsqrt(-0.0f), -finf);
    EXPECT_EQ(bitsOf(S::rsqrt(finf)), 0u);
}

TEST(PortableSimd, ProductsInAFixedOrder) {
    EXPECT_EQ(S::dot(Simd3<double>{1e16, 1, -1e16}, Simd3<double>{1, 1, 1}), 0.0); // (1e16 + 1) - 1e16
    // Together the two sums allow only (x + y) + z: adding x and z first would give 1 in the line
    // above, and adding y and z first would give 0 here.
    EXPECT_EQ(S::dot(Simd3<double>{1e16, -1e16, 1}, Simd3<double>{1, 1, 1}), 1.0);
    EXPECT_EQ(S::length(Simd2<double>{3, 4}), 5.0);
    EXPECT_EQ(S::lengthSquared(Simd3<float>{1, 2, 2}), 9.0f);
    EXPECT_EQ(S::distance(Simd3<double>{1, 2, 3}, Simd3<double>{1, 5, 7}), 5.0);
    EXPECT_EQ(S::distanceSquared(Simd2<float>{1, 1}, Simd2<float>{4, 5}), 25.0f);

    EXPECT_EQ(S::cross(Simd3<double>{1, 0, 0}, Simd3<double>{0, 1, 0}), (Simd3<double>{0, 0, 1}));
    EXPECT_EQ(S::cross(Simd2<float>{1, 0}, Simd2<float>{0, 1}), (Simd3<float>{0, 0, 1}));
    // The added product enters the fused step unrounded: x = a.y·b.z - a.z·b.y with a.y·b.z inexact.
    const double e = std::ldexp(1.0, -30);
    Simd3<double> u{0, 1 + e, 1}, v{0, 1 + e, 1 + e};
    // (1 + e)^2 is 1 + 2^-29 + 2^-60, whose last term a double near 1 can't hold. Fused, the
    // result is 2^-30 + 2^-60; rounded separately it is 2^-30.
    double fused = std::fma(1 + e, 1 + e, -(1.0 * (1 + e)));
    EXPECT_EQ(S::cross(u, v).x, fused);
    EXPECT_NE(fused, (1 + e) * (1 + e) - (1 + e));

    Simd2<double> a{3, -7}, b{1e-16, 1e300};
    EXPECT_EQ(S::mix(a, b, Simd2<double>{0, 0}), a);
    // For x, 1e-16 - 3 rounds to -3, and 3 + -3 is 0.
    EXPECT_EQ(S::mix(a, b, Simd2<double>{1, 1}), (Simd2<double>{0, 1e300})); // a + (b - a) need not be b
    EXPECT_EQ(S::mix(Simd3<float>{1, 2, 3}, Simd3<float>{3, 6, 11}, Simd3<float>{0.5f, 0.25f, 1}),
              (Simd3<float>{2, 3, 11}));
}

TEST(PortableSimd, Normalize) {
    auto d = S::normalize(Simd2<double>{3, 4});
    // 3 / 5 would give 0.6. The last digit shows that the components are multiplied by the
    // reciprocal of the length, 0.2.
    EXPECT_EQ(d.x, 0.6000000000000001);
    EXPECT_EQ(d.y, 0.8);
    // The reciprocal of a zero length is infinite, and zero times infinity is NaN. A zero vector
    // is not returned unchanged.
    auto zero = S::normalize(Simd3<double>{0, 0, 0});
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
    auto zeroF = S::normalize(Simd2<float>{0, 0});
    EXPECT_TRUE(std::isnan(zeroF.x) && std::isnan(zeroF.y));
    // In single precision the factor is rsqrt of the squared length, 9 + 16 = 25, so its
    // approximation error carries over into the expected components.
    float r = S::rsqrt(25.0f);
    auto f = S::normalize(Simd3<float>{3, 4, 0});
    EXPECT_EQ(f, (Simd3<float>{3 * r, 4 * r, 0}));
}

TEST(PortableSimd, MinAndMaxNumbers) {
    EXPECT_EQ(S::minNumber(std::numeric_limits<double>::quiet_NaN(), 3.0), 3.0);
    EXPECT_EQ(S::minNumber(3.0f, fqnan), 3.0f);
    EXPECT_EQ(S::maxNumber(dqnan, -3.0), -3.0);
    EXPECT_EQ(bitsOf(S::minNumber(0.0f, -0.0f)), bitsOf(-0.0f));
    EXPECT_EQ(bitsOf(S::minNumber(-0.0, 0.0)), bitsOf(-0.0));
    EXPECT_EQ(bitsOf(S::maxNumber(-0.0f, 0.0f)), bitsOf(0.0f));
    EXPECT_EQ(bitsOf(S::maxNumber(0.0, -0.0)), bitsOf(0.0));
    // A signalling NaN isn't passed over like a quiet one: it turns the result into the default
    // NaN, on either side and without its payload.
    EXPECT_EQ(bitsOf(S::minNumber(fsnan, 1.0f)), 0x7FC00000u);
    EXPECT_EQ(bitsOf(S::maxNumber(1.0f, fsnan)), 0x7FC00000u);
    EXPECT_EQ(bitsOf(S::minNumber(1.0, dsnan)), 0x7FF8000000000000ull);
    EXPECT_EQ(bitsOf(S::minNumber(floatOf(0x7FC00001u), floatOf(0xFFC00002u))), 0xFFC00002u); // both quiet: b
    EXPECT_EQ(S::minNumber(-finf, 1.0f), -finf);
    EXPECT_EQ(S::maxNumber(-1.0, 2.0), 2.0);

    EXPECT_EQ(S::min(Simd2<float>{1, fqnan}, Simd2<float>{2, 5}), (Simd2<float>{1, 5}));
    EXPECT_EQ(S::max(Simd3<double>{1, -2, 3}, Simd3<double>{0, 5, 3}), (Simd3<double>{1, 5, 3}));

    // With two components the reductions depend on the type: in double a quiet NaN wins, in float
    // the other number does.
    EXPECT_TRUE(std::isnan(S::reduceMin(Simd2<double>{dqnan, 1})));
    EXPECT_EQ(bitsOf(S::reduceMax(Simd2<double>{2, dqnan})), 0x7FF8000000000000ull);
    EXPECT_EQ(S::reduceMin(Simd2<float>{fqnan, 1}), 1.0f);
    EXPECT_EQ(S::reduceMax(Simd2<float>{fqnan, 1}), 1.0f);
    EXPECT_EQ(S::reduceMin(Simd3<float>{3, 1, 2}), 1.0f);
    EXPECT_EQ(S::reduceMax(Simd3<double>{3, 1, 2}), 3.0);
    // Three components: (x against z) against y, so a signalling NaN in y still gives the default NaN.
    EXPECT_EQ(bitsOf(S::reduceMin(Simd3<float>{1, fsnan, 2})), 0x7FC00000u);
    EXPECT_EQ(bitsOf(S::reduceMin(Simd3<float>{0.0f, -0.0f, 0.0f})), bitsOf(-0.0f));
}

TEST(PortableSimd, AbsClearsOnlyTheSign) {
    auto v = S::abs(Simd3<float>{-0.0f, -finf, floatOf(0xFFC00042u)});
    EXPECT_EQ(bitsOf(v.x), 0u);
    EXPECT_EQ(v.y, finf);
    // The NaN keeps its payload 0x42 and loses only the sign bit.
    EXPECT_EQ(bitsOf(v.z), 0x7FC00042u);
    EXPECT_EQ(S::abs(Simd2<double>{-2, 3}), (Simd2<double>{2, 3}));
}
