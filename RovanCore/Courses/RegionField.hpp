// The biome regions of a map: circles in the map's metres, each with a biome, whose influence
// falls to exp(-2.2) of its peak at the radius. The region field blends them into biome weights at
// any place, names the biome that dominates a place, and cuts a design's lap into biome zones long
// enough to dress differently. Plain values; any thread may use them.
#pragma once

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

struct RouteDesign;

struct MapRegion {
    std::string name;
    Biome biome = Biome::coast;
    JSONPoint centre; // metres
    double radius = 0;

    bool operator==(const MapRegion&) const = default;
    std::size_t hash() const { return ValueHash::of(name, biome, centre, radius); }
    using SelfHashed = void;
};

// The weight of each biome, lane i for the biome of raw value i; lanes 9 to 15 stay 0. The lanes
// sum to 1, up to rounding.
using BiomeWeights = std::array<float, 16>;

// All weight on one biome.
BiomeWeights onlyBiome(Biome biome);
// Of lanes 0 to 8, the greatest; a later lane wins only when strictly greater, so a tie goes to the
// lower raw value.
Biome dominantLane(const BiomeWeights& weights);

struct RegionField {
    // Where a zone of a lap starts, as a fraction of the lap; it runs to the next zone's start.
    struct Zone {
        double u = 0;
        Biome biome = Biome::village;
        bool operator==(const Zone&) const = default;
    };

    std::vector<MapRegion> regions;
    JSONPoint lo{0, 0}; // a design point's place in metres is lo + point × size
    double size = 1;

    // The blend at a place in metres: each region weighs exp(-2.2 d²), d being its distance
    // sqrt(dx² + dy²) over its radius, computed in double and added as a float; the lanes are then
    // divided by their float total. No regions, or a total of 1e-6 or less, gives all village.
    BiomeWeights biome(JSONPoint metres) const;
    Biome dominantBiome(JSONPoint metres) const;

    // The design's lap cut into zones: one probe every 150 m (at least 8) of a lap of lapLength
    // metres, zones shorter than `minimum` metres merged into their neighbours, neighbours of one
    // biome joined. A lap length that is not a positive finite number probes 8 times.
    std::vector<Zone> zones(const RouteDesign& design, double lapLength, double minimum) const;
    // How many probes zones takes on a lap: one per whole 150 m when that makes 9 or more, else 8.
    static std::int64_t probeCount(double lapLength);
    // Zones as probed, merged: while two remain, the first zone after the first that is shorter
    // than `minimum` goes to the zone before it, then a short first zone takes its successor's
    // biome (keeping its start); last, neighbours of one biome become one zone.
    static std::vector<Zone> merged(std::vector<Zone> zones, double lapLength, double minimum);
    // The biome of a fork's other road, from its own control points (SplitDesign::alt): the
    // dominant biome at the middle one (the later of two); none without points.
    std::optional<Biome> branchBiome(std::span<const JSONPoint> alt) const;

    bool operator==(const RegionField&) const = default;
};

} // namespace rovancore
