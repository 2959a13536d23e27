/*
 * Turns map regions into biome weights at a place, and those weights into zones along a lap. Zones
 * and branchBiome both place design points in metres through lo and size, then ask dominantBiome,
 * which takes the strongest lane of the blend. The probed zones then pass through merged, which
 * needs nothing but the list, the lap length and the minimum. Village is the answer wherever no
 * region has a noticeable influence.
 */
#include "RovanCore/Courses/RegionField.hpp"

#include "RovanCore/Courses/RouteDesign.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <cmath>

namespace rovancore {
namespace {

constexpr float leastTotal = 1e-6f;
constexpr std::int64_t metresPerProbe = 150;
constexpr std::int64_t fewestProbes = 8;
constexpr std::int64_t lapSamples = 1600;

} // namespace

BiomeWeights onlyBiome(Biome biome) {
    BiomeWeights weights{};
    weights[static_cast<std::size_t>(toRaw(biome))] = 1;
    return weights;
}

Biome dominantLane(const BiomeWeights& weights) {
    std::size_t best = 0;
    for (std::size_t lane = 1; lane < biomeCount; ++lane)
        if (weights[lane] > weights[best]) best = lane;
    return allBiomes[best];
}

BiomeWeights RegionField::biome(JSONPoint metres) const {
    if (regions.empty()) return onlyBiome(Biome::village);
    BiomeWeights lanes{};
    float total = 0;
    for (const MapRegion& region : regions) {
        const double dx = metres.x - region.centre.x;
        const double dy = metres.y - region.centre.y;
        const double d = std::sqrt(dx * dx + dy * dy) / region.radius;
        // A region of radius 0 gives an infinite or undefined d: no weight, or a total that is no
        // number and so fails the test below.
        const auto w = static_cast<float>(std::exp(-2.2 * d * d));
        lanes[static_cast<std::size_t>(toRaw(region.biome))] += w;
        total += w;
    }
    // Written as a negated comparison so that a NaN total also ends in village. With a single
    // region, a place at three times its radius weighs exp(-19.8), about 2.5e-9, and so counts as
    // village.
    if (!(total > leastTotal)) return onlyBiome(Biome::village);
    for (float& lane : lanes)
        lane /= total;
    return lanes;
}

Biome RegionField::dominantBiome(JSONPoint metres) const {
    return dominantLane(biome(metres));
}

// The division is truncated: 1,349 m makes 8 probes and 1,350 m makes 9.
std::int64_t RegionField::probeCount(double lapLength) {
    // A lap of no length, or of one that is no finite number, has no probe spacing to speak of.
    const std::int64_t n = lapLength > 0 && std::isfinite(lapLength)
                               ? voveravu::truncated<std::int64_t>(lapLength / metresPerProbe)
                               : 0;
    return n > fewestProbes ? n : fewestProbes;
}

std::vector<RegionField::Zone> RegionField::zones(const RouteDesign& design, double lapLength,
                                                  double minimum) const {
    const RouteDesign::Line line = design.polyline(lapSamples);
    const std::int64_t count = probeCount(lapLength);
    std::vector<Zone> zones;
    for (std::int64_t j = 0; j < count; ++j) {
        const double u = static_cast<double>(j) / static_cast<double>(count);
        const JSONPoint at = RouteDesign::point(line, u);
        const Biome b = dominantBiome({lo.x + at.x * size, lo.y + at.y * size});
        // A zone opens where the biome changes. The first probe, at u = 0, opens one in any case,
        // so the list is never empty and starts with the lap.
        if (zones.empty() || zones.back().biome != b) zones.push_back({u, b});
    }
    return merged(std::move(zones), lapLength, minimum);
}

std::vector<RegionField::Zone> RegionField::merged(std::vector<Zone> zones, double lapLength,
                                                   double minimum) {
    const auto length = [&](std::size_t k) {
        const double end = k + 1 < zones.size() ? zones[k + 1].u : 1.0;
        return (end - zones[k].u) * lapLength;
    };
    // A pass that removes nothing ends the loop and each other pass shortens the list, so it
    // terminates. Lengths are measured afresh after an erase, since the zone before has grown.
    while (zones.size() >= 2) {
        bool removed = false;
        for (std::size_t k = 1; k < zones.size(); ++k)
            if (length(k) < minimum) {
                // Erasing a zone hands its stretch to the one before. With starts 0, 0.5 and 0.6
                // on a 1,000 m lap and a minimum of 200, the middle zone's 100 m go to the first,
                // which then runs to 0.6.
                zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(k));
                removed = true;
                break;
            }
        if (zones.size() >= 2 && zones[1].u * lapLength < minimum) {
            zones[0].biome = zones[1].biome;
            zones.erase(zones.begin() + 1);
            removed = true;
        }
        if (!removed) break;
    }
    std::vector<Zone> kept;
    for (const Zone& zone : zones)
        if (kept.empty() || kept.back().biome != zone.biome) kept.push_back(zone);
    return kept;
}

std::optional<Biome> RegionField::branchBiome(std::span<const JSONPoint> alt) const {
    if (alt.empty()) return std::nullopt;
    const JSONPoint middle = alt[alt.size() / 2];
    return dominantBiome({lo.x + middle.x * size, lo.y + middle.y * size});
}

} // namespace rovancore
