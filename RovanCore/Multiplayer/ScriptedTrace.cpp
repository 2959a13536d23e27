#include "RovanCore/Multiplayer/ScriptedTrace.hpp"

#include "RovanCore/Courses/Physics.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

constexpr double mark = 10;          // metres between entries
constexpr double tick = 0.25;        // seconds per integration step
constexpr double longest = 21'600;   // seconds: six hours
constexpr double startSpeed = 0.5;   // m/s: a rolling start, so the first marks come in time
constexpr double slowestMark = 0.1;  // m/s at least when a mark's moment is interpolated back
constexpr double shortestGap = 1e-6; // seconds at least between two entries when reading

} // namespace

double ScriptedTrace::distance() const {
    return times.empty() ? 0 : step * static_cast<double>(times.size() - 1);
}

ScriptedTrace ScriptedTrace::build(const MapLap& lap, double distance, double mass, const Power& power) {
    std::vector<double> times{0};
    if (!(distance > 0)) return ScriptedTrace(std::move(times));
    const double length = lap.length();
    double ridden = 0, t = 0, v = startSpeed, nextMark = mark;
    while (t < longest) {
        // A lap of no length has no place on it but its start.
        const double pos = length > 0 ? std::fmod(ridden, length) : 0;
        const double g = lap.course().grade(pos);
        v = Physics::step(v, power(ridden, pos, g), g, mass, tick, 1);
        ridden += v * tick;
        t += tick;
        while (ridden >= nextMark && distance >= nextMark) {
            times.push_back(t - (ridden - nextMark) / std::max(slowestMark, v));
            nextMark += mark;
        }
        if (ridden >= distance) break;
    }
    return ScriptedTrace(std::move(times));
}

ScriptedTrace::Reading ScriptedTrace::at(double t) const {
    const std::size_t n = times.size();
    // A moment that is not a number reads as before the start.
    if (n < 2 || !(t > 0)) return {};
    if (t >= times.back()) return {step * static_cast<double>(n - 1), 0};
    std::size_t lo = 0, hi = n - 1;
    while (lo < hi - 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (t >= times[mid])
            lo = mid;
        else
            hi = mid;
    }
    const double d = std::max(shortestGap, times[hi] - times[lo]);
    return {step * (static_cast<double>(lo) + (t - times[lo]) / d), step / d};
}

} // namespace rovancore
