// The photographs a theme shades the map's buildings with: one atlas holding a photograph per
// building material, an optional matching atlas of normal maps, and per material how its
// photograph is laid on. theme.json gives them as shading.build (MapTheme::readBuildPhotos).
// Plain values, equal and hashed over all their fields.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace rovancore {

// How one building material's photograph is laid on.
struct BuildPhoto {
    double tile = 2; // size of one repeat, 0.1 to 50
    double contrast = 1;
    double chroma = 0.5; // colour strength, 0 to 1
    double bump = 1;

    bool operator==(const BuildPhoto&) const = default;
    std::size_t hash() const { return ValueHash::of(tile, contrast, chroma, bump); }
    using SelfHashed = void;
};

struct BuildPhotos {
    // The atlas: a grid of 4 by 4 cells of 256 pixels, one per building material, each with an
    // 8-pixel border around its 240 inner pixels.
    static constexpr int side = 1024;
    static constexpr int grid = 4;
    static constexpr int tile = 256;
    static constexpr int pad = 8;
    static constexpr int inner = 240;
    static_assert(side == grid * tile && inner == tile - 2 * pad && grid * grid == 16);

    std::string photos;                 // texture name of the photographs' atlas
    std::optional<std::string> normals; // texture name of the normal maps' atlas
    // By building material name (ModelMaterials::buildMaterials); an unlisted material has none.
    std::map<std::string, BuildPhoto, std::less<>> materials;

    bool operator==(const BuildPhotos&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
