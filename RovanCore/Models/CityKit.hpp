// The city kit (city-kit.json): what a map's city is built from. Building styles, named colours
// and measures, the models of named parts and of traffic, street trees, bridges and named palettes.
// The strict reader refuses a file with its first fault; the check holds the parts and traffic
// against the package's models. The look-ups give a builder a colour, a measure or a style with a
// fallback, so they never fail. Nothing here builds a city. Plain values; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapIssue.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct CityKit {
    using Colour = Atmosphere::Colour; // linear RGB, 0–1

    struct Style {
        std::string name;
        std::vector<Colour> colors; // 1 to 16
        bool windows = true;
        std::optional<Colour> roof;
        std::optional<Colour> slate;
        bool parades = false; // the kit then gives every parade measure
        bool period = false;  // the kit then gives every period-block measure

        bool operator==(const Style&) const = default;
    };

    struct Tree {
        std::string model;                  // one of the base library's trees (wad name)
        std::array<float, 3> tint{1, 1, 1}; // factors, each 0–4

        bool operator==(const Tree&) const = default;
    };

    struct Bridge {
        std::string name; // 1 to 64 characters
        float half = 0;   // half width in metres, 0–100

        bool operator==(const Bridge&) const = default;
    };

    // Up to 256 entries of 1 to 8 texts; texts beginning "#" are colours.
    using Palette = std::vector<std::vector<std::string>>;
    // The names of the package's models (models/<name>.obj).
    using Models = std::set<std::string, std::less<>>;
    struct Checked; // what the check gives

    static constexpr std::string_view entry = "city-kit.json";
    static constexpr std::size_t maxBytes = 1'048'576;
    static constexpr std::array<std::string_view, 9> paradeNumbers{
        "parade.height", "parade.pavement", "parade.depth.min",   "parade.depth.max",   "parade.unit",
        "parade.join",   "parade.run",      "parade.terrace.low", "parade.terrace.high"};
    static constexpr std::array<std::string_view, 4> periodNumbers{"period.low", "period.high",
                                                                   "period.depth", "period.length"};
    // Parts planted from the base library's greenery, whatever model they name.
    static constexpr std::array<std::string_view, 5> plantParts{
        "island.reeds", "island.shrub", "island.willow", "island.birch", "island.tree"};

    std::vector<Style> styles; // in file order; a kit read from a file has 1 to 64
    std::map<std::string, Colour, std::less<>> colours;
    std::map<std::string, float, std::less<>> numbers;     // each within ±10,000
    std::map<std::string, std::string, std::less<>> parts; // a model reference each
    std::vector<Tree> trees;
    std::map<std::string, std::string, std::less<>> traffic; // a model reference each
    std::vector<Bridge> bridges;
    std::map<std::string, Palette, std::less<>> palettes;

    bool operator==(const CityKit&) const = default;

    // The named colour, else a mid grey (0x808080 made linear); times `factor`.
    Colour c(std::string_view name) const;
    Colour c(std::string_view name, float factor) const;
    // The named measure, else `fallback`.
    float n(std::string_view name, float fallback) const;
    // The style at `index`, clamped into the list: any index picks one unless there are none.
    const Style* style(std::int64_t index) const noexcept;

    // The whole kit, or a MapDecodeError at the JSON path of its first fault; the byte cap comes
    // before the parse.
    static CityKit read(std::span<const std::uint8_t> data);
    static CityKit read(std::string_view data);

    // Reads city-kit.json and holds each part's and each kind of traffic's model against `models`
    // (parts, then traffic, each in ascending order of name); a file that doesn't read is one error.
    // Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Models& models);
};

// What the check gives: the kit when the file reads (even with issues), and every finding.
struct CityKit::Checked {
    std::optional<CityKit> kit;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
