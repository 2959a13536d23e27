// Two- and three-component vector maths with every rounding fixed, so the same inputs give the same
// bits on every processor; the single-precision reciprocal square root is a software rendering of
// Arm's FRSQRTE and FRSQRTS. Stateless. The definitions live in PortableSimd.cpp, compiled with
// floating-point contraction off (a test checks the build's flags), for float and double only.
#pragma once

#include <cstdint>

namespace rovancore {

template <class T> struct Simd2 {
    T x{}, y{};
    bool operator==(const Simd2&) const = default;
};

template <class T> struct Simd3 {
    T x{}, y{}, z{};
    bool operator==(const Simd3&) const = default;
};

struct PortableSimd final {
    PortableSimd() = delete;

    // Products rounded each, summed from the left: (x + y) + z.
    template <class T> static T dot(Simd2<T> a, Simd2<T> b);
    template <class T> static T dot(Simd3<T> a, Simd3<T> b);
    template <class T> static T lengthSquared(Simd2<T> v);
    template <class T> static T lengthSquared(Simd3<T> v);
    template <class T> static T length(Simd2<T> v);
    template <class T> static T length(Simd3<T> v);
    template <class T> static T distanceSquared(Simd2<T> a, Simd2<T> b);
    template <class T> static T distanceSquared(Simd3<T> a, Simd3<T> b);
    template <class T> static T distance(Simd2<T> a, Simd2<T> b);
    template <class T> static T distance(Simd3<T> a, Simd3<T> b);

    // Each component is one fused multiply-add over the other, rounded, product.
    template <class T> static Simd3<T> cross(Simd3<T> a, Simd3<T> b);
    template <class T> static Simd3<T> cross(Simd2<T> a, Simd2<T> b);
    // a + t(b - a) per component, the addition fused: t = 1 need not give b exactly.
    template <class T> static Simd2<T> mix(Simd2<T> a, Simd2<T> b, Simd2<T> t);
    template <class T> static Simd3<T> mix(Simd3<T> a, Simd3<T> b, Simd3<T> t);

    // Doubles divide by the correctly rounded square root; floats multiply by rsqrt(). A zero
    // vector gives NaN components.
    template <class T> static Simd2<T> normalize(Simd2<T> v);
    template <class T> static Simd3<T> normalize(Simd3<T> v);

    // FRSQRTE: 1/sqrt(x) to 8 significant bits.
    static float rsqrtEstimate(float x);
    // FRSQRTS: (3 - a*b) / 2 with one rounding.
    static float rsqrtStep(float a, float b);
    // The estimate refined by two steps, as Arm code computes 1/sqrt(x); a NaN gives itself, quieted.
    static float rsqrt(float x);

    // FMINNM/FMAXNM-like: a quiet NaN loses to a number, a signalling NaN gives the default NaN,
    // -0 is below +0.
    template <class T> static T minNumber(T a, T b);
    template <class T> static T maxNumber(T a, T b);
    template <class T> static Simd2<T> min(Simd2<T> a, Simd2<T> b);
    template <class T> static Simd3<T> min(Simd3<T> a, Simd3<T> b);
    template <class T> static Simd2<T> max(Simd2<T> a, Simd2<T> b);
    template <class T> static Simd3<T> max(Simd3<T> a, Simd3<T> b);
    // Two doubles give the default NaN when either is NaN; two floats and three of either follow
    // minNumber/maxNumber, three as (x against z) against y.
    template <class T> static T reduceMin(Simd2<T> v);
    template <class T> static T reduceMin(Simd3<T> v);
    template <class T> static T reduceMax(Simd2<T> v);
    template <class T> static T reduceMax(Simd3<T> v);
    template <class T> static Simd2<T> abs(Simd2<T> v);
    template <class T> static Simd3<T> abs(Simd3<T> v);
};

} // namespace rovancore
