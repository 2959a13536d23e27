// Where across the road riders in a bunch ride: behind a wheel when they want shelter, beside or
// around riders in the way, as near as they can to where they want to be. Riders marked fixed are
// given and stay put; the others are laid out front first around those already placed. Metres
// throughout: along the road, and across it from the centre line. Pure functions; any thread.
#pragma once

#include <span>
#include <vector>

namespace rovancore {

struct BunchLayout final {
    BunchLayout() = delete;

    static constexpr double length = 2.0;     // a bike: closer than this along the road is alongside
    static constexpr float width = 0.8f;      // a rider: the clearance kept sideways
    static constexpr double wheelReach = 6.0; // a wheel further ahead is out of reach
    static constexpr double lookAhead = 2.5;  // seconds of closing within which a slower rider is in the way

    struct Rider {
        double along = 0;
        float across = 0;    // where it rides now
        float wants = 0;     // where it would like to ride: its lane goal
        double speed = 0;    // m/s
        bool follows = true; // looks for a wheel to follow
        bool fixed = false;  // given, not laid out

        bool operator==(const Rider&) const = default;
    };

    // One target across the road per rider, in the riders' order; half is half the usable width,
    // shelter the sideways offset from a followed wheel (0 straight behind).
    static std::vector<float> targets(std::span<const Rider> riders, float half, float shelter);
    // The free place across the road nearest to want, given where the riders in the way are; on a
    // near tie the one nearer the rider's present place. With no free place the rider keeps its wish.
    static float nearestFree(float want, float now, std::span<const float> blockers, float half);
};

} // namespace rovancore
