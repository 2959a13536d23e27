/*
 * Turns a flat list of riders into named groups on the road. Riders who are off it are dropped,
 * the rest get a position in metres and are sorted highest first, and on a circular lap the order
 * is then rotated to start at a sensible place. One pass splits that line at large gaps into index
 * ranges, a second sums each range into a group, and naming comes last because it compares
 * finished sizes and speeds. The splitting and the time gaps rely on the descending order, which
 * the rotation preserves.
 */
#include "Monitor/RoadGroups.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

using Flags = rovanwire::RiderState::Flags;

// Points into the caller's rows, so it must not outlive the call; the groups get copies.
struct Placed {
    const RiderRow* rider;
    double position;
};

bool offRoad(const RiderRow& row) {
    return row.flags.contains(Flags::finished) || row.flags.contains(Flags::eliminated) ||
           row.flags.contains(Flags::inPen);
}

// Cuts the circle behind its emptiest stretch of road, so the riders just ahead of it come first.
// `placed` is sorted by position, highest first.
void rotate(std::vector<Placed>& placed, double lap) {
    const std::size_t n = placed.size();
    // Starts from the gap across the lap line, so `placed` must not be empty. With a lap of 1000
    // and positions 950, 900, 50, 20 that gap is 70; the inner gap of 850 beats it, and the result
    // is 1050, 1020, 950, 900.
    double largest = placed[n - 1].position + lap - placed[0].position;
    std::optional<std::size_t> cut;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double gap = placed[i].position - placed[i + 1].position;
        if (gap > largest) {
            largest = gap;
            cut = i;
        }
    }
    if (!cut) return;
    std::vector<Placed> out;
    out.reserve(n);
    for (std::size_t i = *cut + 1; i < n; ++i)
        out.push_back({placed[i].rider, placed[i].position + lap});
    for (std::size_t i = 0; i <= *cut; ++i)
        out.push_back(placed[i]);
    placed = std::move(out);
}

} // namespace

std::vector<RoadGroup> RoadGroups::make(const std::vector<RiderRow>& riders, std::optional<double> circular) {
    const bool onLap = circular && *circular > 0;
    std::vector<Placed> placed;
    placed.reserve(riders.size());
    for (const RiderRow& row : riders) {
        if (offRoad(row)) continue;
        placed.push_back({&row, onLap ? std::fmod(row.lapPos, *circular) : row.progressKm * 1000});
    }
    if (placed.empty()) return {};
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.position > b.position; });
    if (onLap) rotate(placed, *circular);

    // Members of each group as ranges of `placed`.
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, 1}};
    // The gap is to the rider directly ahead, not to the group's front, so a long string of close
    // riders stays one group.
    for (std::size_t i = 1; i < placed.size(); ++i) {
        const double gap = placed[i - 1].position - placed[i].position;
        const double v = placed[i].rider->speedKph / 3.6;
        // At 36 km/h (10 m/s) a gap of 20 m is exactly 2 s and holds the group together; 21 m
        // splits it.
        const double seconds = v <= minTimingSpeed ? gap / minTimingSpeed : gap / v;
        if (gap > splitMetres && seconds > splitSeconds)
            ranges.push_back({i, i + 1});
        else
            ranges.back().second = i + 1;
    }

    std::vector<RoadGroup> groups;
    groups.reserve(ranges.size());
    for (const auto& [begin, end] : ranges) {
        RoadGroup group;
        group.riders.reserve(end - begin);
        double speed = 0, wkg = 0;
        for (std::size_t i = begin; i < end; ++i) {
            group.riders.push_back(*placed[i].rider);
            speed += placed[i].rider->speedKph;
            wkg += placed[i].rider->wkg;
        }
        const double count = static_cast<double>(end - begin);
        group.front = placed[begin].position;
        group.speedKph = speed / count;
        group.wkg = wkg / count;
        // Both times run from front to front at this group's own mean speed, so `behindLeaders`
        // need not equal the sum of the `behind` values up to here.
        const double w = std::max(minTimingSpeed, group.speedKph / 3.6);
        if (!groups.empty()) group.behind = (groups.back().front - group.front) / w;
        group.behindLeaders = groups.empty() ? 0 : (groups.front().front - group.front) / w;
        groups.push_back(std::move(group));
    }
    name(groups, !circular.has_value());
    return groups;
}

void RoadGroups::name(std::vector<RoadGroup>& groups, bool race) {
    if (groups.empty()) return;
    const std::size_t n = groups.size();
    std::size_t b = 0;
    // Strictly larger, so among equal sizes the frontmost group counts as the biggest.
    for (std::size_t i = 1; i < n; ++i)
        if (groups[i].riders.size() > groups[b].riders.size()) b = i;
    for (std::size_t i = 0; i < n; ++i) {
        RoadGroup& group = groups[i];
        const std::size_t k = group.riders.size();
        if (!race) {
            if (k == 1)
                group.name = "Solo";
            else if (i == b && n >= 2 && k > 2)
                group.name = "The bunch";
            else if (k == 2)
                group.name = "Pair";
            else
                group.name = "Group of " + std::to_string(k);
            continue;
        }
        // The order of these tests matters. Sizes 2, 6, 3 give b = 1: "Breakaway", "Peloton", then
        // "Chase" if the last group is over 1.5 km/h faster than the one ahead, else "Dropped".
        if (n == 1) {
            group.name = k == 1 ? "Alone" : "All together";
        } else if (i == 0 && b != 0) {
            group.name = k == 1 ? "Solo leader" : "Breakaway";
            group.isBreak = true;
        } else if (i == b) {
            group.name = b == 0 ? "Front group" : "Peloton";
        } else if (i < b) {
            group.name = k == 1 ? "Chaser" : "Chase";
        } else if (group.speedKph > groups[i - 1].speedKph + 1.5) {
            group.name = k == 1 ? "Chaser" : "Chase";
        } else {
            group.name = k >= 4 ? "Grupetto" : "Dropped";
        }
    }
}

} // namespace monitor
