#include "RovanCore/Multiplayer/RideLeader.hpp"

#include "RovanCore/Multiplayer/Events.hpp"

#include <algorithm>
#include <cstdint>

namespace rovancore {
namespace {

constexpr std::int64_t shortestMinutes = 30;
constexpr double plannedSpeed = 12; // m/s: how far the leader's trace reaches per minute planned

} // namespace

std::optional<ScriptedTrace> RideLeader::trace(const EventSpec& event) {
    if (!keepsTogether(event.mode)) return std::nullopt;
    const auto design = event.design();
    if (!design) return std::nullopt;
    const double distance = static_cast<double>(std::max(shortestMinutes, event.minutes)) * 60 * plannedSpeed;
    constexpr double watts = wkg * bodyMass;
    // A little harder uphill, much easier downhill, as a leader who keeps the group together.
    return ScriptedTrace::build(*MapLap::of(design), distance, mass, [](double, double, double grade) {
        if (grade > 3) return watts * 1.05;
        if (grade < -3) return watts * 0.6;
        return watts;
    });
}

} // namespace rovancore
