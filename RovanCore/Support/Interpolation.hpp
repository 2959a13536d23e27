// Piecewise-linear table look-up, linear blending and clamping, in the fixed order of operations
// that the ride physics, course generation and the bots rely on for equal results on every peer.
// Pure functions; any thread may call them.
#pragma once

#include <algorithm>
#include <span>
#include <utility>

namespace rovancore {

// A table of (x, y) points in ascending x; keeping them in order is the caller's duty.
using InterpolationTable = std::span<const std::pair<double, double>>;

// The table's piecewise-linear value at x: 0 for an empty table, the end values outside it (no
// extrapolation).
double interpolate(double x, InterpolationTable table);

// a + (b - a) * t; t is not clamped, so values outside [0, 1] extrapolate.
double lerp(double a, double b, double t);

// min(max(value, lo), hi): hi when lo > hi.
template <class T> constexpr T clamped(const T& value, const T& lo, const T& hi) {
    return std::min(std::max(value, lo), hi);
}

} // namespace rovancore
