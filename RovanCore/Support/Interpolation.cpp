/*
 * Looks up piecewise-linear tables with a forward scan, and blends two values by a factor.
 */
#include "RovanCore/Support/Interpolation.hpp"

namespace rovancore {

double interpolate(double x, InterpolationTable table) {
    if (table.empty()) return 0;
    if (x <= table.front().first) return table.front().second;
    if (x >= table.back().first) return table.back().second;
    for (std::size_t i = 1; i < table.size(); ++i) {
        const auto& [xi, yi] = table[i];
        if (xi >= x) {
            const auto& [xp, yp] = table[i - 1];
            // Here xp < x <= xi, so the divisor stays positive even where the table repeats an x.
            return (yi - yp) * ((x - xp) / (xi - xp)) + yp;
        }
    }
    return table.back().second; // x is NaN: no comparison above held
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace rovancore
