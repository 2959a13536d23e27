// The biome regions of a map: circles in the map's metres, each with a biome, whose influence
// falls to exp(-2.2) of its peak at the radius. For now this holds the region record that route
// designs carry; the field that blends them grows here. A plain value.
#pragma once

#include "RovanCore/Maps/MapJSON.hpp"
#include "RovanCore/Model/Scenery.hpp"
#include "RovanCore/Model/ValueHash.hpp"

#include <string>

namespace rovancore {

struct MapRegion {
    std::string name;
    Biome biome = Biome::coast;
    JSONPoint centre; // metres
    double radius = 0;

    bool operator==(const MapRegion&) const = default;
    std::size_t hash() const { return ValueHash::of(name, biome, centre, radius); }
    using SelfHashed = void;
};

} // namespace rovancore
