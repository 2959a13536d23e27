// The scenery a route runs through, judged from the world's regions.
#include "RovanCore/Maps/MapFile.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace rovancore {

std::vector<std::string> MapFile::regionScenery(const World& world, const Route& route) {
    std::map<std::string, double, std::less<>> weights;
    for (const Point& p : route.points) {
        for (const Region& region : world.regions) {
            if (!biomeFromFileName(region.biome)) continue;
            // Distance is counted in radii of the region; the floor of 1 keeps a zero radius from
            // dividing by zero.
            const double d =
                std::hypot(p.x - region.centre.x, p.y - region.centre.y) / std::max(1.0, region.radius);
            // A point adds 1 at a region's centre, about 0.11 at its edge (d = 1) and about
            // 0.00015 at two radii; regions of one biome share a sum.
            weights[region.biome] += std::exp(-2.2 * (d * d));
        }
    }
    double total = 0;
    for (const auto& [word, weight] : weights)
        total += weight;
    // Without route points or known biomes the total is 0, and the negated test turns NaN away
    // too, so the shares below have a usable divisor.
    if (!(total > 1e-9)) return {};
    std::vector<std::pair<std::string, double>> kept;
    // Weights 6, 3 and 1 give shares 0.6, 0.3 and 0.1, so the third is dropped.
    for (const auto& [word, weight] : weights)
        if (weight / total >= 0.15) kept.emplace_back(word, weight);
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kept.size() && i < 3; ++i)
        out.push_back(std::move(kept[i].first));
    return out;
}

} // namespace rovancore
