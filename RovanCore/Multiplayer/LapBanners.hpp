// The banners of a lap's timed climbs and sprints that a rider rides under, each counted for the
// lap on which he reached it. A namespace of one pure function; any thread may call it.
#pragma once

#include "RovanCore/Courses/RaceSegment.hpp"

#include <cstdint>
#include <vector>

namespace rovancore {

class MapLap;

struct LapBanners {
    LapBanners() = delete;

    struct Crossing {
        RaceSegment segment; // its banner stands at its end
        std::int64_t lap = 0;
        bool operator==(const Crossing&) const = default;
    };

    // The banners passed moving from lap position `from` to `to`, in the lap's segment order.
    // `lapped`: the move crossed the lap line, so a banner before the line counts for the lap just
    // ended (lapNow - 1) and one after it for lapNow. None off the main road (on a fork's
    // alternative road).
    static std::vector<Crossing> crossed(const MapLap& lap, double from, double to, bool lapped,
                                         bool onMainRoad, std::int64_t lapNow);
};

} // namespace rovancore
