/*
 * Takes the race segments whose end a move passes, where an end exactly at the start position is
 * left out and one exactly at the end position counts, so two moves that share a point report its
 * banner once.
 */
#include "RovanCore/Multiplayer/LapBanners.hpp"

#include "RovanCore/Courses/MapLap.hpp"

namespace rovancore {

std::vector<LapBanners::Crossing> LapBanners::crossed(const MapLap& lap, double from, double to, bool lapped,
                                                      bool onMainRoad, std::int64_t lapNow) {
    std::vector<Crossing> out;
    if (!onMainRoad) return out;
    for (const RaceSegment& segment : lap.segments()) {
        const double banner = segment.end;
        // A move from 900 to 50 over the line of a 1000 m lap gives a banner at 950 lapNow - 1 and
        // one at 30 lapNow.
        if (lapped) {
            // Across the line the move covers [from, end of lap) and then [0, to].
            if (from < banner)
                out.push_back({segment, to < banner ? lapNow - 1 : lapNow});
            else if (to >= banner)
                out.push_back({segment, lapNow});
        } else if (from < banner && banner <= to) {
            out.push_back({segment, lapNow});
        }
    }
    return out;
}

} // namespace rovancore
