// The scripted leader of a group ride: a rider at a fixed, easy W/kg whose trace every rider of the
// event follows from the event's start, so the group stays together without anyone leading it.
// Pure functions; any thread may call them.
#pragma once

#include "RovanCore/Multiplayer/ScriptedTrace.hpp"

#include <optional>

namespace rovancore {

struct EventSpec;

struct RideLeader final {
    RideLeader() = delete;

    static constexpr double wkg = 2.3;
    static constexpr double bodyMass = 75; // kg that turn wkg into watts
    static constexpr double mass = 84;     // kg moved: rider and bike

    // The leader's trace over the event's minutes (at least 30) at 12 m/s, read with the race time;
    // none for events that do not keep riders together or whose route is not known.
    static std::optional<ScriptedTrace> trace(const EventSpec& event);
};

} // namespace rovancore
