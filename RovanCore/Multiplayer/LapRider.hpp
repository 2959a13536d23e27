// One simulated rider's place and speed on a lap: the line it rides (the main road or a fork's
// alternative), how far along, the laps done, and the forks where it takes the alternative. Its
// step moves it by the same ride physics as every rider, so net bots and the race simulator agree
// with what people ride. A plain value, confined to its owner.
#pragma once

#include "RovanCore/Courses/MapLap.hpp"

#include <cstdint>
#include <set>

namespace rovancore {

struct LapRider {
    std::int64_t line = -1;     // -1 the main road, else the id of the fork whose alternative it rides
    double s = 0;               // metres along the line: from the lap line, or from the fork's start
    std::int64_t lap = 0;       // laps completed
    double speed = 0;           // m/s
    std::int64_t lane = 0;      // kept for the caller; the step leaves it alone
    std::set<std::int64_t> alt; // forks where the rider takes the alternative
    double distance = 0;        // metres credited by the steps, after the speed scale

    bool operator==(const LapRider&) const = default;

    // Moves the rider dt seconds at power watts; mass is everything moved (kg), drag the share of
    // the air's resistance it meets (1 alone in the wind), speedScale a factor on the metres
    // advanced. True when the step crossed the lap line.
    bool step(const MapLap& road, double power, double mass, double dt, double drag, double speedScale);

    // The rider's place expressed on the main road, in metres from the lap line: a branch maps
    // proportionally onto the stretch of main road it replaces.
    double lapPosition(const MapLap& road) const;
    // lap x lap length + lapPosition.
    double progress(const MapLap& road) const;
    // The grade under the rider, in per cent.
    double grade(const MapLap& road) const;
};

} // namespace rovancore
