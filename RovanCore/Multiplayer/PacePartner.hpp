// The pace partners: four scripted companions at fixed W/kg offered on every route. Where a partner
// is follows the wall clock alone, from a cached trace of one flying lap and a fixed offset of its
// own, so every peer sees it at the same spot with no message exchanged. A partner is a plain
// value; the trace cache is process-wide, never emptied, and any thread may use it.
#pragma once

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Multiplayer/ScriptedTrace.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct PacePartner {
    struct Member {
        std::string_view botID; // short, lower-case
        std::string_view name;
        double wkg;
    };

    struct Position {
        double s = 0;         // metres from the lap line, on the main road
        std::int64_t lap = 0; // laps since 1970
        double speed = 0;     // m/s
        bool operator==(const Position&) const = default;
    };

    static constexpr double mass = 75;       // kg that turn wkg into watts
    static constexpr double riddenMass = 84; // kg moved: rider and bike
    static constexpr std::array<Member, 4> crew{{
        {"amble", "Amble Ada", 1.8},
        {"steady", "Steady Sol", 2.4},
        {"tempo", "Tempo Tess", 3.0},
        {"brisk", "Brisk Bram", 3.6},
    }};

    std::string id; // "pace-" + route design id + "-" + botID
    std::string botID;
    std::string name;
    double wkg = 0;
    std::string mapID; // the route design id

    bool operator==(const PacePartner&) const = default;

    // The route's four partners, in crew order.
    static std::vector<PacePartner> all(const RouteDesign& design);

    // The partner's trace of one flying lap (the second of a ride from a standing start), from
    // the cache or built now and cached. A trace rides at most six hours: on a lap too long for
    // two, the trace holds the part of the second lap it reached (the partner rides that part
    // round and round), or nothing when it never got there (the partner waits at the lap line).
    std::shared_ptr<const ScriptedTrace> lapTrace(const MapLap& lap) const;
    // Where the partner is at a wall-clock moment (seconds since 1970): the same on every call and
    // on every peer.
    Position position(const MapLap& lap, double at) const;
};

} // namespace rovancore
