// The bounds every map check holds a package to: the container's byte sizes and entry count, the
// counts of the world, its road network and each route, and the sizes, grades and tolerances of a
// lap. Every check reads them from the value it was given, never from `standard`, and every caller
// passes `standard`. A plain value.
#pragma once

#include <cstdint>

namespace rovancore {

struct MapLimits {
    // The package container (its reader applies these).
    std::int64_t packageBytes = 25'165'824;  // 24 MiB, a whole package file
    std::int64_t mapJSONBytes = 4'194'304;   // 4 MiB
    std::int64_t lumpBytes = 16'777'216;     // 16 MiB, one lump unpacked
    std::int64_t totalRawBytes = 41'943'040; // 40 MiB, every entry unpacked
    std::uint32_t entries = 32;
    // Counts of a map and its routes.
    std::int64_t routes = 32;
    std::int64_t routePoints = 20'000;
    std::int64_t legs = 2'000;
    std::int64_t forks = 16;
    std::int64_t forkPoints = 5'000;
    std::int64_t forkLegs = 1'000;
    std::int64_t windZones = 32;
    std::int64_t streets = 1'000;
    std::int64_t landmarks = 256;
    std::int64_t regions = 64; // also bounds the villages
    std::int64_t islets = 256;
    std::int64_t hills = 256;
    std::int64_t coasts = 16;
    std::int64_t lakes = 32;
    std::int64_t rivers = 8;
    std::int64_t polygonPoints = 20'000;
    std::int64_t nodes = 4'000;
    std::int64_t roads = 4'000;
    std::int64_t roadPoints = 250'000;
    std::int64_t cityBuildings = 60'000;
    std::int64_t cityFeatures = 20'000;
    std::int64_t cityTrees = 200'000;
    // Sizes in metres and grades in per cent.
    double minLap = 2'000;
    double maxLap = 300'000;
    double minBox = 200;
    double maxBox = 200'000;
    double maxGrade = 20; // exclusive
    double closeTolerance = 10;
    double forkRiseTolerance = 10;
    double loopGap = 500;

    bool operator==(const MapLimits&) const = default;

    static const MapLimits standard;
};

inline const MapLimits MapLimits::standard{};

} // namespace rovancore
