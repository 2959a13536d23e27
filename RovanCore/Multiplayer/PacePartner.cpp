#include "RovanCore/Multiplayer/PacePartner.hpp"

#include "RovanCore/Support/LockedBox.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace rovancore {
namespace {

using Traces = std::map<std::string, std::shared_ptr<const ScriptedTrace>, std::less<>>;

LockedBox<Traces>& traces() {
    static LockedBox<Traces> box;
    return box;
}

// The laps since 1970 of a moment: floor(laps), held within the 64-bit range.
std::int64_t wholeLaps(double laps) {
    constexpr double limit = 9.2e18;
    if (std::isnan(laps)) return 0;
    return static_cast<std::int64_t>(std::floor(std::clamp(laps, -limit, limit)));
}

} // namespace

std::vector<PacePartner> PacePartner::all(const RouteDesign& design) {
    std::vector<PacePartner> out;
    out.reserve(crew.size());
    for (const Member& m : crew) {
        std::string botID(m.botID);
        out.push_back({"pace-" + design.id + "-" + botID, botID, std::string(m.name), m.wkg, design.id});
    }
    return out;
}

std::shared_ptr<const ScriptedTrace> PacePartner::lapTrace(const MapLap& lap) const {
    if (auto hit = traces().withLock([this](Traces& t) -> std::shared_ptr<const ScriptedTrace> {
            const auto found = t.find(id);
            return found == t.end() ? nullptr : found->second;
        }))
        return hit;
    const double watts = wkg * mass;
    // Harder on climbs and much easier downhill, as a rider holding a steady effort does.
    ScriptedTrace ride =
        ScriptedTrace::build(lap, 2 * lap.length(), riddenMass, [watts](double, double, double grade) {
            if (grade > 3) return watts * 1.08;
            if (grade < -3) return watts * 0.55;
            return watts;
        });
    // The first lap starts from standing; only the second, flying lap is kept.
    const double firstLap = std::floor(lap.length() / ride.step);
    const std::size_t skip = firstLap > 0 ? static_cast<std::size_t>(std::min(firstLap, 1e15)) : 0;
    std::vector<double> times;
    if (ride.times.size() > skip) {
        const double origin = ride.times[skip];
        times.reserve(ride.times.size() - skip);
        for (std::size_t k = skip; k < ride.times.size(); ++k)
            times.push_back(ride.times[k] - origin);
    }
    auto made = std::make_shared<const ScriptedTrace>(std::move(times));
    // Two threads may build the same trace at once; both are equal, and the later store stays.
    traces().withLock([&](Traces& t) { t[id] = made; });
    return made;
}

PacePartner::Position PacePartner::position(const MapLap& lap, double at) const {
    const auto trace = lapTrace(lap);
    const double period = std::max(1.0, trace->duration());
    // Each partner keeps its own fixed offset along the lap.
    const double phase = static_cast<double>(voveravu::hashValueStable(id) % 10'000) / 10'000 * period;
    const double x = at + phase;
    const std::int64_t k = wholeLaps(x / period);
    const ScriptedTrace::Reading r = trace->at(x - period * static_cast<double>(k));
    return {std::max(0.0, std::min(lap.length() - 0.01, r.distance)), k, r.speed};
}

} // namespace rovancore
