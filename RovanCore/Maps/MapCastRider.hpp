// A named rider of a map's cast (cast.json). For now it holds who the rider is and the skin worn,
// which route designs carry whole; it grows with the cast reader. A plain value, equal and hashed
// over all its fields.
#pragma once

#include "RovanCore/Model/ValueHash.hpp"

#include <optional>
#include <string>

namespace rovancore {

struct MapCastRider {
    std::string id; // unique within the cast
    std::string name;
    std::string emoji;
    std::optional<std::string> skin; // a skin of the package

    bool operator==(const MapCastRider&) const = default;
    std::size_t hash() const { return ValueHash::of(id, name, emoji, skin); }
    using SelfHashed = void;
};

} // namespace rovancore
