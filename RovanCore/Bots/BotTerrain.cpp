/*
 * Turns a lap's course into climb and sprint ranges and shares the result under the design's id. A
 * lookup that misses measures the lap and stores it; the position queries then scan the finished
 * ranges.
 */
#include "RovanCore/Bots/BotTerrain.hpp"

#include "RovanCore/Support/LockedBox.hpp"

#include <string>
#include <unordered_map>
#include <utility>

namespace rovancore {
namespace {

using TerrainCache = std::unordered_map<std::string, std::shared_ptr<const BotTerrain>>;

LockedBox<TerrainCache>& terrainCache() {
    static LockedBox<TerrainCache> box;
    return box;
}

// Neighbouring steep segments merge: 100 m at 2 per cent and 80 m at 3 make one climb of 180 m,
// long enough to keep. A segment of exactly 1.5 per cent ends a climb.
BotTerrain measure(const MapLap& lap) {
    BotTerrain terrain;
    double d = 0;
    // Where the climb under way began, when one is (a flag and a number: g++ warns of an optional's
    // value read in the lambda).
    bool climbing = false;
    double start = 0;
    const auto close = [&] {
        if (climbing && d - start >= BotTerrain::minClimb) terrain.climbs.push_back({start, d});
        climbing = false;
    };
    for (const Segment& segment : lap.course().segments()) {
        if (segment.grade > BotTerrain::climbGrade) {
            if (!climbing) {
                climbing = true;
                start = d;
            }
        } else {
            close();
        }
        // Added after the grade test, so that a climb starts and ends at the beginning of the
        // segment that decides it.
        d += segment.length;
    }
    // A climb that lasts to the end of the course has no flatter segment to close it.
    close();
    for (const RaceSegment& segment : lap.segments())
        if (segment.kind == RaceSegment::Kind::sprint)
            terrain.sprints.push_back({segment.start, segment.end});
    return terrain;
}

} // namespace

std::shared_ptr<const BotTerrain> BotTerrain::of(const MapLap& lap) {
    const std::string& id = lap.design().id;
    auto found = terrainCache().withLock([&](TerrainCache& c) -> std::shared_ptr<const BotTerrain> {
        const auto it = c.find(id);
        return it == c.end() ? nullptr : it->second;
    });
    if (found) return found;
    auto made = std::make_shared<const BotTerrain>(measure(lap));
    terrainCache().withLock([&](TerrainCache& c) { c[id] = made; });
    return made;
}

// In a climb from 200 to 500, the distance 260 gives length 300 and done 60.
std::optional<BotTerrain::Climb> BotTerrain::climb(double at) const {
    for (const Range& range : climbs)
        if (range.lower <= at && at <= range.upper) return Climb{range.upper - range.lower, at - range.lower};
    return std::nullopt;
}

bool BotTerrain::onSprint(double at) const {
    for (const Range& range : sprints)
        if (range.lower <= at && at <= range.upper) return true;
    return false;
}

} // namespace rovancore
