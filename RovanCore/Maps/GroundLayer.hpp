// One layer of a map's ground drawn by steepness: the first covers the level ground and each next
// one takes over from a steeper slope than the one before (up to three). theme.json gives them as
// the ground's "layers" (MapTheme::readGroundLayers). A plain value, equal and hashed over its
// fields.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rovancore {

struct GroundLayer {
    static constexpr int most = 3;

    std::string texture;                // one of the package's texture names
    std::optional<std::string> normal;  // a normal-map texture for it
    double tile = 4;                    // size of one repeat
    double from = 0;                    // degrees of steepness it takes over from; 0 for the first
    double blend = 5;                   // width of the change-over
    bool own = false;                   // an own layer may carry its own colour
    std::optional<std::uint32_t> color; // 0xRRGGBB, own layers only
    double contrast = 1;
    double bump = 1;

    bool operator==(const GroundLayer&) const = default;
    std::size_t hash() const {
        return ValueHash::of(texture, normal, tile, from, blend, own, color, contrast, bump);
    }
    using SelfHashed = void;

    // The texture, then the normal map when there is one.
    std::vector<std::string> textures() const;
};

} // namespace rovancore
