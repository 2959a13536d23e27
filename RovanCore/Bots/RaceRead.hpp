// How a bot reads the race around it: riders as seen from the road, the groups they form, and gaps
// turned into seconds. The grouping here is the one definition of a group among the bots, shared by
// the race brain and the race simulator's report. Plain values and pure functions; any thread.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace rovancore {

struct RaceRead final {
    RaceRead() = delete;

    struct Rider {
        using SelfHashed = void;

        voveravu::Bytes key; // the rider's node key
        // Metres ridden in the race (laps x lap length + place on the main road), comparable
        // between the riders of one race.
        double progress = 0;
        double speed = 0; // m/s
        bool isPerson = false;
        bool sprinting = false; // as the rider's live state says

        bool operator==(const Rider&) const = default;
        std::size_t hash() const { return ValueHash::of(key, progress, speed, isPerson, sprinting); }
    };

    // Riders front first (largest progress first).
    struct Group {
        std::vector<Rider> riders;

        // Progress of the first and of the last rider; 0 for an empty group.
        double front() const;
        double back() const;
        std::size_t count() const { return riders.size(); }
        // The upper median of the riders' speeds; 0 for an empty group.
        double speed() const;
        bool contains(voveravu::ByteView key) const;

        bool operator==(const Group&) const = default;
    };

    // Riders split where the gap to the rider ahead is more than gap seconds at the speed of the
    // rider behind (never under 5 m/s), and never where it is 12 m or less; front group first.
    // Equal progress keeps the given order.
    static std::vector<Group> groups(std::vector<Rider> riders, double gap);

    // The same grouping without copying a rider: the riders' order front first, as indexes into
    // `riders`, and where each group begins in that order (starts[0] is 0; none for no riders).
    struct Split {
        std::vector<std::size_t> order;
        std::vector<std::size_t> starts;

        std::size_t groupCount() const { return starts.size(); }
        // Positions in `order` of group g: [begin(g), end(g)).
        std::size_t begin(std::size_t g) const { return starts[g]; }
        std::size_t end(std::size_t g) const { return g + 1 < starts.size() ? starts[g + 1] : order.size(); }
    };
    static Split split(std::span<const Rider* const> riders, double gap);
    // The upper median of the values (a group's speed); 0 for none. Reorders them.
    static double upperMedian(std::span<double> values);
    // A gap in metres as seconds, never dividing by less than 5 m/s.
    static double seconds(double metres, double speed);
};

} // namespace rovancore
