#include "RovanCore/Multiplayer/BunchLayout.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rovancore {
namespace {

// Sideways clearance, a millimetre short of a rider's width so that a place exactly one width away
// counts as free whatever the rounding.
constexpr float clearance = BunchLayout::width - 0.001f;
constexpr float edgeSlack = 0.001f;
// m/s: a rider at least this much faster than one ahead is passing it, not following.
constexpr double passing = 0.3;
// Metres: no rider further ahead than this is in the way, however fast the closing.
constexpr double farthestInWay = 16;
// Two places whose distances to the wish differ by no more than this are equally good.
constexpr float nearTie = 0.05f;

struct Placed {
    double along;
    float across;
    double speed;
};

bool isFree(float x, float half, std::span<const float> blockers) {
    if (!(std::fabs(x) <= half + edgeSlack)) return false;
    return std::all_of(blockers.begin(), blockers.end(),
                       [x](float b) { return std::fabs(x - b) >= clearance; });
}

} // namespace

float BunchLayout::nearestFree(float want, float now, std::span<const float> blockers, float half) {
    float w = std::min(want, half);
    if (-half > w) w = -half;
    if (isFree(w, half, blockers)) return w;
    std::vector<float> candidates{-half, half};
    for (const float x : blockers) {
        candidates.push_back(x - width);
        candidates.push_back(x + width);
    }
    bool found = false;
    float best = w;
    for (const float c : candidates) {
        if (!isFree(c, half, blockers)) continue;
        if (!found) {
            best = c;
            found = true;
            continue;
        }
        const float dc = std::fabs(c - w), db = std::fabs(best - w);
        if (std::fabs(dc - db) > nearTie) {
            if (dc < db) best = c;
        } else if (std::fabs(c - now) < std::fabs(best - now)) {
            best = c;
        }
    }
    return best;
}

std::vector<float> BunchLayout::targets(std::span<const Rider> riders, float half, float shelter) {
    std::vector<float> result;
    result.reserve(riders.size());
    std::vector<Placed> placed;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < riders.size(); ++i) {
        result.push_back(riders[i].across);
        if (riders[i].fixed)
            placed.push_back({riders[i].along, riders[i].across, riders[i].speed});
        else
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return riders[a].along > riders[b].along; });
    std::vector<float> blockers;
    for (const std::size_t i : order) {
        const Rider& r = riders[i];
        float want = r.wants;
        if (r.follows) {
            const Placed* wheel = nullptr;
            for (const Placed& p : placed) {
                const double ahead = p.along - r.along;
                if (ahead >= length && ahead < wheelReach && (!wheel || p.along < wheel->along)) wheel = &p;
            }
            // A rider closing fast on the wheel keeps its own wish: it is about to pass.
            if (wheel && r.speed - wheel->speed < passing) want = wheel->across + shelter;
        }
        blockers.clear();
        for (const Placed& p : placed) {
            const double d = p.along - r.along;
            const double closing = r.speed - p.speed;
            const bool alongside = std::fabs(d) < length;
            const bool reaching =
                d > 0 && closing > passing && d < std::min(farthestInWay, length + lookAhead * closing);
            if (alongside || reaching) blockers.push_back(p.across);
        }
        const float target = nearestFree(want, r.across, blockers, half);
        result[i] = target;
        placed.push_back({r.along, target, r.speed});
    }
    return result;
}

} // namespace rovancore
