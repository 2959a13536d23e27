// A rider skin of a map (skins/<name>.json): the jersey and kit a rider of the map wears. For now
// it holds the skin's name, title and main colour, which route designs carry whole, and the
// vocabulary of body parts that models attach to and of what a skin hides, which computer riders
// share; it grows with the skin reader. A plain value, equal and hashed over all its fields.
#pragma once

#include "RovanCore/Model/ValueHash.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct MapSkin {
    // The body parts a model can be attached to.
    enum class Part : std::uint8_t {
        helmet,
        torso,
        shoulderLeft,
        shoulderRight,
        forearmLeft,
        forearmRight,
        thighLeft,
        thighRight,
        shinLeft,
        shinRight,
    };
    static constexpr std::array<Part, 10> allParts{
        Part::helmet,       Part::torso,     Part::shoulderLeft, Part::shoulderRight, Part::forearmLeft,
        Part::forearmRight, Part::thighLeft, Part::thighRight,   Part::shinLeft,      Part::shinRight};

    // What a skin hides: only the rider's body, so that only the attached models show.
    enum class Hides : std::uint8_t { rider };
    static constexpr std::array<Hides, 1> allHides{Hides::rider};

    std::string id;          // the file's name without folder and ".json"
    std::string name;        // the title shown to players
    std::uint32_t color = 0; // the jersey's main colour, 0xRRGGBB

    bool operator==(const MapSkin&) const = default;
    std::size_t hash() const { return ValueHash::of(id, name, color); }
    using SelfHashed = void;
};

// "helmet", "torso", "shoulder-left", "shoulder-right", "forearm-left", "forearm-right",
// "thigh-left", "thigh-right", "shin-left", "shin-right"; reading is exact and case-sensitive.
std::string_view toRaw(MapSkin::Part part);
std::optional<MapSkin::Part> mapSkinPartFromRaw(std::string_view raw);
// "rider"; reading is exact and case-sensitive.
std::string_view toRaw(MapSkin::Hides hides);
std::optional<MapSkin::Hides> mapSkinHidesFromRaw(std::string_view raw);

} // namespace rovancore
