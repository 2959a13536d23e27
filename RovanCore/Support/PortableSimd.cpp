// Every expression below relies on each product and sum rounding on its own: the build passes
// -ffp-contract=off, and tests/RovanCore/Support/PortableSimdBuildTests.cpp fails if it stops doing so.
#include "RovanCore/Support/PortableSimd.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

namespace rovancore {
namespace {

// The unsigned integer as wide as T, as bit_cast needs equal sizes.
template <class T> using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;

// Bit 31 for float, bit 63 for double.
template <class T> constexpr Bits<T> signBit = Bits<T>{1} << (sizeof(T) * 8 - 1);

// The top fraction bit, which is set in a quiet NaN and clear in a signalling one.
template <class T>
constexpr Bits<T> quietBit = std::is_same_v<T, float> ? Bits<T>{1} << 22 : Bits<T>{1} << 51;

// Infinity's exponent bits plus the quiet bit, with the sign clear: 0x7F800000 | 0x00400000 =
// 0x7FC00000 for float.
template <class T> T defaultNaN() {
    return std::bit_cast<T>(
        static_cast<Bits<T>>(std::bit_cast<Bits<T>>(std::numeric_limits<T>::infinity()) | quietBit<T>));
}

template <class T> bool isSignalling(T x) {
    return std::isnan(x) && (std::bit_cast<Bits<T>>(x) & quietBit<T>) == 0;
}

// Keeps the NaN's sign and its other fraction bits; only the quiet bit is added.
template <class T> T quieted(T x) {
    return std::bit_cast<T>(static_cast<Bits<T>>(std::bit_cast<Bits<T>>(x) | quietBit<T>));
}

// Flips the sign bit without arithmetic, so a NaN keeps its payload and a signalling one stays
// signalling.
template <class T> T negated(T x) {
    return std::bit_cast<T>(static_cast<Bits<T>>(std::bit_cast<Bits<T>>(x) ^ signBit<T>));
}

template <class T> T magnitude(T x) {
    return std::bit_cast<T>(static_cast<Bits<T>>(std::bit_cast<Bits<T>>(x) & ~signBit<T>));
}

// RecipSqrtEstimate over the scaled operand a (128 to 511): the smallest i from 513 with
// a'·i·i >= 2^28, halved, where a' is a in units of 1/512 (below 256) or 1/256, rounded to nearest.
constexpr std::array<std::uint16_t, 512> makeEstimates() {
    // Entries below 128 stay 0 and are not read, as rsqrtEstimate forms indexes from 128 to 511
    // only.
    std::array<std::uint16_t, 512> table{};
    for (std::uint64_t a = 128; a < 512; ++a) {
        // Takes the middle of the interval that a stands for. From 256 up the low bit is dropped,
        // so neighbours share an entry: 256 and 257 both give 514.
        std::uint64_t scaled = a < 256 ? a * 2 + 1 : ((a >> 1) << 1) * 2 + 2;
        std::uint64_t low = 513, high = 1024; // scaled·1024² >= 2^28 for every scaled >= 256
        // Binary search: the condition holds at high throughout and fails below low. For a = 128,
        // scaled is 257; 1022 falls just short of 2^28 and 1023 reaches it, so the entry is 1023 /
        // 2 = 511.
        while (low < high) {
            std::uint64_t mid = (low + high) / 2;
            if (scaled * mid * mid >= (std::uint64_t{1} << 28))
                high = mid;
            else
                low = mid + 1;
        }
        // With i from 513 to 1023 the entry lies between 256 and 511, so its ninth bit is always
        // set; rsqrtEstimate relies on that.
        table[a] = static_cast<std::uint16_t>(low / 2);
    }
    return table;
}

constexpr std::array<std::uint16_t, 512> estimates = makeEstimates();

} // namespace

template <class T> T PortableSimd::dot(Simd2<T> a, Simd2<T> b) {
    T px = a.x * b.x;
    T py = a.y * b.y;
    return px + py;
}

template <class T> T PortableSimd::dot(Simd3<T> a, Simd3<T> b) {
    T px = a.x * b.x;
    T py = a.y * b.y;
    T pz = a.z * b.z;
    // The order of the sums is part of the result: float products 1e8, -1e8 and 1 give 1 this way,
    // but 0 if the last two were added first.
    T sum = px + py;
    return sum + pz;
}

template <class T> T PortableSimd::lengthSquared(Simd2<T> v) {
    return dot(v, v);
}
template <class T> T PortableSimd::lengthSquared(Simd3<T> v) {
    return dot(v, v);
}
// The squares are not scaled beforehand, so a float component of 1e20 overflows to an infinite
// length.
template <class T> T PortableSimd::length(Simd2<T> v) {
    return std::sqrt(dot(v, v));
}
template <class T> T PortableSimd::length(Simd3<T> v) {
    return std::sqrt(dot(v, v));
}
template <class T> T PortableSimd::distanceSquared(Simd2<T> a, Simd2<T> b) {
    Simd2<T> d{a.x - b.x, a.y - b.y};
    return dot(d, d);
}
template <class T> T PortableSimd::distanceSquared(Simd3<T> a, Simd3<T> b) {
    Simd3<T> d{a.x - b.x, a.y - b.y, a.z - b.z};
    return dot(d, d);
}
template <class T> T PortableSimd::distance(Simd2<T> a, Simd2<T> b) {
    return std::sqrt(distanceSquared(a, b));
}
template <class T> T PortableSimd::distance(Simd3<T> a, Simd3<T> b) {
    return std::sqrt(distanceSquared(a, b));
}

// In each component one product is rounded first and the other enters the fused step exactly.
// Crossing a vector with itself therefore gives the rounding errors of the products, which need
// not be 0.
template <class T> Simd3<T> PortableSimd::cross(Simd3<T> a, Simd3<T> b) {
    T zy = a.z * b.y;
    T xz = a.x * b.z;
    T yx = a.y * b.x;
    return {std::fma(a.y, b.z, -zy), std::fma(a.z, b.x, -xz), std::fma(a.x, b.y, -yx)};
}

template <class T> Simd3<T> PortableSimd::cross(Simd2<T> a, Simd2<T> b) {
    T yx = a.y * b.x;
    return {T(0), T(0), std::fma(a.x, b.y, -yx)};
}

// Each component has its own t, which is not clamped. With finite differences t = 0 gives a, but t
// = 1 can miss b, because b - a is rounded: for floats a = 1e8 and b = 1 the result is 0.
template <class T> Simd2<T> PortableSimd::mix(Simd2<T> a, Simd2<T> b, Simd2<T> t) {
    T dx = b.x - a.x;
    T dy = b.y - a.y;
    return {std::fma(t.x, dx, a.x), std::fma(t.y, dy, a.y)};
}

template <class T> Simd3<T> PortableSimd::mix(Simd3<T> a, Simd3<T> b, Simd3<T> t) {
    T dx = b.x - a.x;
    T dy = b.y - a.y;
    T dz = b.z - a.z;
    return {std::fma(t.x, dx, a.x), std::fma(t.y, dy, a.y), std::fma(t.z, dz, a.z)};
}

namespace {
// 1 / sqrt(s): the software estimate and step for float, the exact division for double.
template <class T> T inverseLength(T s) {
    // Float and double take different routes, so a normalized float vector is not simply the
    // rounded double one.
    if constexpr (std::is_same_v<T, float>) {
        return PortableSimd::rsqrt(s);
    } else {
        T root = std::sqrt(s);
        return T(1) / root;
    }
}
} // namespace

// A zero vector gives NaN components: r is infinite, and 0 times infinity is NaN.
template <class T> Simd2<T> PortableSimd::normalize(Simd2<T> v) {
    const T r = inverseLength(dot(v, v));
    return {v.x * r, v.y * r};
}

template <class T> Simd3<T> PortableSimd::normalize(Simd3<T> v) {
    const T r = inverseLength(dot(v, v));
    return {v.x * r, v.y * r, v.z * r};
}

float PortableSimd::rsqrtEstimate(float x) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    // The order of these tests matters. NaN goes first, since one with its sign bit set would
    // otherwise lose its payload to the default NaN below; zero goes before the sign test, so that
    // -0 gives minus infinity.
    if (std::isnan(x)) return quieted(x);
    if ((bits & 0x7FFFFFFFu) == 0)
        return (bits & signBit<float>) ? -std::numeric_limits<float>::infinity()
                                       : std::numeric_limits<float>::infinity();
    if (bits & signBit<float>) return defaultNaN<float>();
    if (bits == 0x7F800000u) return 0.0f;
    int exponent = static_cast<int>(bits >> 23 & 0xFF);
    std::uint32_t fraction = bits & 0x7FFFFFu;
    // A subnormal is shifted up until its leading one reaches the top fraction bit, lowering the
    // exponent at each step; the last shift drops that bit, which a normal number only implies.
    // Zero has already returned, so the loop ends. The smallest subnormal, fraction 1, takes 22
    // shifts and ends with exponent -22.
    if (exponent == 0) {
        while ((fraction & 0x400000u) == 0) {
            fraction = (fraction << 1) & 0x7FFFFFu;
            --exponent;
        }
        fraction = (fraction << 1) & 0x7FFFFFu;
    }
    // The parity of a negative exponent is that of its two's-complement low bit.
    std::uint32_t scaled = (exponent & 1) == 0 ? 256 + (fraction >> 15) : 128 + (fraction >> 16);
    std::uint32_t estimate = estimates[scaled];
    // Halves and negates the exponent. For x = 4 the exponent is 129, the index 128 and the entry
    // 511; (380 - 129) / 2 = 125 then gives 2^-2 · (1 + 255/256), about 0.49902 for a true 0.5.
    // Exponents from -22 to 254 give 201 down to 63, so the result is a normal number.
    std::uint32_t resultExponent = static_cast<std::uint32_t>((380 - exponent) / 2); // 380 - exponent > 0
    // The mask drops the entry's ninth bit, the one a normal float implies; the other eight become
    // the top of the fraction.
    return std::bit_cast<float>((resultExponent & 0xFF) << 23 | (estimate & 0xFF) << 15);
}

// Computes (3 - a·b) / 2, the correction factor of a Newton step towards 1 / sqrt.
float PortableSimd::rsqrtStep(float a, float b) {
    // A signalling NaN takes precedence over a quiet one, and a over b within each kind. A NaN
    // from a returns with its sign flipped, one from b keeps its sign.
    if (std::isnan(a) || std::isnan(b)) {
        if (isSignalling(a)) return quieted(negated(a));
        if (isSignalling(b)) return quieted(b);
        if (std::isnan(a)) return negated(a);
        return b;
    }
    const bool infA = std::isinf(a), infB = std::isinf(b);
    // Zero times infinity counts as 0 here, not NaN. This lets rsqrt(0) stay infinite and
    // rsqrt(infinity) stay 0 through both steps.
    if ((infA && b == 0) || (a == 0 && infB)) return 1.5f;
    if (infA || infB)
        return std::signbit(a) == std::signbit(b) ? -std::numeric_limits<float>::infinity()
                                                  : std::numeric_limits<float>::infinity();
    // (3 - a·b)/2 = 1.5 + (-0.5·p)·q exactly, with -0.5·p exact for the larger operand p, so one
    // fused step rounds the exact result once.
    const bool aLarger = magnitude(a) >= magnitude(b);
    const float p = aLarger ? a : b;
    const float q = aLarger ? b : a;
    // Halving can lose a bit only when the result is subnormal. As p is the larger operand, q is
    // then tiny too, and the product is too small to change 1.5.
    const float half = -0.5f * p;
    float result = std::fma(half, q, 1.5f);
    // A zero result, as when a·b is exactly 3, is returned as +0 whatever its sign.
    return result == 0 ? 0.0f : result;
}

float PortableSimd::rsqrt(float x) {
    // A NaN meets other NaNs in the products below, and which one a product keeps depends on the
    // operand order the compiler picks; Arm's sequence gives x, quieted.
    if (std::isnan(x)) return quieted(x);
    // Two Newton steps refine the estimate, each multiplying it by (3 - x·e²) / 2. For x = 4 the
    // values run from about 0.49902 to 0.499997 and then to 0.5 within float rounding. The squares
    // are rounded before each step, so regrouping the factors could change the last bits.
    float e0 = rsqrtEstimate(x);
    float e0Squared = e0 * e0;
    float e1 = e0 * rsqrtStep(x, e0Squared);
    float e1Squared = e1 * e1;
    return e1 * rsqrtStep(x, e1Squared);
}

// A quiet NaN loses to a number, while a signalling NaN on either side gives the default NaN. With
// two quiet NaNs, b is returned.
template <class T> T PortableSimd::minNumber(T a, T b) {
    if (isSignalling(a) || isSignalling(b)) return defaultNaN<T>();
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    // Zeros of unlike sign compare equal, so the sign bit decides: the minimum of +0 and -0 is -0.
    if (a == b) return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

template <class T> T PortableSimd::maxNumber(T a, T b) {
    if (isSignalling(a) || isSignalling(b)) return defaultNaN<T>();
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    // The mirror case: of +0 and -0 the maximum is +0.
    if (a == b) return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

template <class T> Simd2<T> PortableSimd::min(Simd2<T> a, Simd2<T> b) {
    return {minNumber(a.x, b.x), minNumber(a.y, b.y)};
}
template <class T> Simd3<T> PortableSimd::min(Simd3<T> a, Simd3<T> b) {
    return {minNumber(a.x, b.x), minNumber(a.y, b.y), minNumber(a.z, b.z)};
}
template <class T> Simd2<T> PortableSimd::max(Simd2<T> a, Simd2<T> b) {
    return {maxNumber(a.x, b.x), maxNumber(a.y, b.y)};
}
template <class T> Simd3<T> PortableSimd::max(Simd3<T> a, Simd3<T> b) {
    return {maxNumber(a.x, b.x), maxNumber(a.y, b.y), maxNumber(a.z, b.z)};
}

template <class T> T PortableSimd::reduceMin(Simd2<T> v) {
    // For two doubles a NaN on either side gives the default NaN; two floats go straight to
    // minNumber, which passes over a quiet NaN.
    if constexpr (std::is_same_v<T, double>)
        if (std::isnan(v.x) || std::isnan(v.y)) return defaultNaN<T>();
    return minNumber(v.x, v.y);
}
template <class T> T PortableSimd::reduceMin(Simd3<T> v) {
    // Pairing x with z first shows with signalling NaNs: one in x or z becomes a quiet NaN that a
    // number in y then replaces, while one in y makes the result NaN.
    return minNumber(minNumber(v.x, v.z), v.y);
}
template <class T> T PortableSimd::reduceMax(Simd2<T> v) {
    // The same split between double and float as in reduceMin.
    if constexpr (std::is_same_v<T, double>)
        if (std::isnan(v.x) || std::isnan(v.y)) return defaultNaN<T>();
    return maxNumber(v.x, v.y);
}
template <class T> T PortableSimd::reduceMax(Simd3<T> v) {
    return maxNumber(maxNumber(v.x, v.z), v.y);
}
// Clears sign bits only, so -0 becomes +0 and a NaN keeps its payload.
template <class T> Simd2<T> PortableSimd::abs(Simd2<T> v) {
    return {magnitude(v.x), magnitude(v.y)};
}
template <class T> Simd3<T> PortableSimd::abs(Simd3<T> v) {
    return {magnitude(v.x), magnitude(v.y), magnitude(v.z)};
}

// The template bodies are in this source file, so other files can link only to the instantiations
// listed here; a new template method needs its line too.
#define ROVAN_PORTABLE_SIMD_FOR(T)                                                                           \
    template T PortableSimd::dot<T>(Simd2<T>, Simd2<T>);                                                     \
    template T PortableSimd::dot<T>(Simd3<T>, Simd3<T>);                                                     \
    template T PortableSimd::lengthSquared<T>(Simd2<T>);                                                     \
    template T PortableSimd::lengthSquared<T>(Simd3<T>);                                                     \
    template T PortableSimd::length<T>(Simd2<T>);                                                            \
    template T PortableSimd::length<T>(Simd3<T>);                                                            \
    template T PortableSimd::distanceSquared<T>(Simd2<T>, Simd2<T>);                                         \
    template T PortableSimd::distanceSquared<T>(Simd3<T>, Simd3<T>);                                         \
    template T PortableSimd::distance<T>(Simd2<T>, Simd2<T>);                                                \
    template T PortableSimd::distance<T>(Simd3<T>, Simd3<T>);                                                \
    template Simd3<T> PortableSimd::cross<T>(Simd3<T>, Simd3<T>);                                            \
    template Simd3<T> PortableSimd::cross<T>(Simd2<T>, Simd2<T>);                                            \
    template Simd2<T> PortableSimd::mix<T>(Simd2<T>, Simd2<T>, Simd2<T>);                                    \
    template Simd3<T> PortableSimd::mix<T>(Simd3<T>, Simd3<T>, Simd3<T>);                                    \
    template Simd2<T> PortableSimd::normalize<T>(Simd2<T>);                                                  \
    template Simd3<T> PortableSimd::normalize<T>(Simd3<T>);                                                  \
    template T PortableSimd::minNumber<T>(T, T);                                                             \
    template T PortableSimd::maxNumber<T>(T, T);                                                             \
    template Simd2<T> PortableSimd::min<T>(Simd2<T>, Simd2<T>);                                              \
    template Simd3<T> PortableSimd::min<T>(Simd3<T>, Simd3<T>);                                              \
    template Simd2<T> PortableSimd::max<T>(Simd2<T>, Simd2<T>);                                              \
    template Simd3<T> PortableSimd::max<T>(Simd3<T>, Simd3<T>);                                              \
    template T PortableSimd::reduceMin<T>(Simd2<T>);                                                         \
    template T PortableSimd::reduceMin<T>(Simd3<T>);                                                         \
    template T PortableSimd::reduceMax<T>(Simd2<T>);                                                         \
    template T PortableSimd::reduceMax<T>(Simd3<T>);                                                         \
    template Simd2<T> PortableSimd::abs<T>(Simd2<T>);                                                        \
    template Simd3<T> PortableSimd::abs<T>(Simd3<T>);

// The bit helpers fit just these two types: Bits and quietBit treat whatever is not float as a
// 64-bit double.
ROVAN_PORTABLE_SIMD_FOR(float)
ROVAN_PORTABLE_SIMD_FOR(double)

} // namespace rovancore
