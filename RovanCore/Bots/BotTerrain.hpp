// The terrain of one lap as a bot reads it: where the climbs are and where the sprint zones are,
// in metres along the lap's course. Worked out once per design and kept for the process; a terrain
// never changes once made, so any thread may read it.
#pragma once

#include "RovanCore/Courses/MapLap.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace rovancore {

struct BotTerrain {
    // Metres along the course, both ends included.
    struct Range {
        double lower = 0;
        double upper = 0;
        bool operator==(const Range&) const = default;
    };
    struct Climb {
        double length = 0; // metres
        double done = 0;   // metres of it already ridden
        bool operator==(const Climb&) const = default;
    };

    // Stretches steeper than climbGrade per cent, at least minClimb metres long.
    static constexpr double climbGrade = 1.5;
    static constexpr double minClimb = 150;

    std::vector<Range> climbs;
    std::vector<Range> sprints;

    bool operator==(const BotTerrain&) const = default;

    // The terrain of the lap's design, looked up by design id and made on first use; never
    // dropped. Any thread; two threads missing at once both make it, and the second store wins.
    static std::shared_ptr<const BotTerrain> of(const MapLap& lap);

    // The first climb containing the distance.
    std::optional<Climb> climb(double at) const;
    bool onSprint(double at) const;
};

} // namespace rovancore
