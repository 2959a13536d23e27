// A rider skin of a map (skins/<name>.json): the jersey and kit a rider of the map wears. For now
// it holds the skin's name, title and main colour, which route designs carry whole; it grows with
// the skin reader. A plain value, equal and hashed over all its fields.
#pragma once

#include "RovanCore/Model/ValueHash.hpp"

#include <cstdint>
#include <string>

namespace rovancore {

struct MapSkin {
    std::string id;          // the file's name without folder and ".json"
    std::string name;        // the title shown to players
    std::uint32_t color = 0; // the jersey's main colour, 0xRRGGBB

    bool operator==(const MapSkin&) const = default;
    std::size_t hash() const { return ValueHash::of(id, name, color); }
    using SelfHashed = void;
};

} // namespace rovancore
