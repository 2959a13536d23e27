// The kinds of a map's smooth ground (grass, forest, soil, ... rock), each drawn from one to three
// photographs mixed by share, with a tint for its patches and, for rock, the steepness it shows
// from. theme.json gives them as the ground's "kinds": the word "none" or one object per kind
// (MapTheme::readGroundKinds). Plain values, equal and hashed over all their fields.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct GroundKinds {
    enum class Kind : std::uint8_t { grass, forest, soil, shoulder, sand, snow, paving, rock };
    static constexpr std::array<Kind, 8> allKinds{Kind::grass, Kind::forest, Kind::soil,   Kind::shoulder,
                                                  Kind::sand,  Kind::snow,   Kind::paving, Kind::rock};

    static constexpr int mostPictures = 3; // of one kind
    static constexpr int mostInAll = 24;   // of all kinds together

    // One photograph of a kind.
    struct Picture {
        std::string texture;               // one of the package's texture names
        std::optional<std::string> normal; // a normal-map texture for it
        double tile = 2;                   // size of one repeat
        double share = 1;                  // of the kind's mix; shares need not add up to 1

        bool operator==(const Picture&) const = default;
        std::size_t hash() const { return ValueHash::of(texture, normal, tile, share); }
        using SelfHashed = void;
    };

    // How one kind is drawn. Made from its pictures alone, every other field has its default.
    struct Look {
        std::vector<Picture> pictures;
        double contrast = 1;
        double own = 0;
        double bump = 1;
        double patches = 30;
        std::optional<std::uint32_t> tint; // 0xRRGGBB its patches are shaded toward
        double tintAmount = 0;
        double from = 44; // degrees; rock only
        double blend = 8; // rock only

        bool operator==(const Look&) const = default;
        std::size_t hash() const {
            return ValueHash::of(pictures, contrast, own, bump, patches, tint, tintAmount, from, blend);
        }
        using SelfHashed = void;

        // Each picture's texture, then its normal map when it has one.
        std::vector<std::string> textures() const;
    };

    std::map<Kind, Look> looks; // in the order of Kind
    bool none = false;          // the theme said "none": no kinds, and no base shows through

    bool operator==(const GroundKinds&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // These kinds laid over a base: "none" stays itself; otherwise each of these looks replaces or
    // adds its kind among the base's.
    GroundKinds over(const std::optional<GroundKinds>& base) const;
    // The looks' textures in the order of Kind; duplicates stay.
    std::vector<std::string> textures() const;
};

// The kind's name ("grass").
std::string_view toRaw(GroundKinds::Kind kind);
// Exact, case-sensitive: any other text gives none.
std::optional<GroundKinds::Kind> groundKindFromRaw(std::string_view raw);

} // namespace rovancore
