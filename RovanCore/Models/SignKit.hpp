// The sign kit (signs.json): the plate styles of a map's signs by name (a picture from textures/,
// its size in pixels, how its text is set, its post and board), the one post that carries every
// sign, the look of street-name plates and the area written beside each street's name. The strict
// reader refuses a file with its first fault; the check also holds each plate against the
// package's textures. Nothing here draws a sign. Plain values; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapIssue.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct SignKit {
    using Colour = Atmosphere::Colour; // linear RGB, 0–1
    using Pair = std::array<double, 2>;

    struct Text {
        double x = 0;
        double y = 0;
        double width = 0;
        double fit = 0;
        double font = 0; // the font's sizes: font, least and step, each above 0
        double least = 0;
        double step = 4;
        Colour color;
        std::string hex;              // the colour's text as the file wrote it
        std::string align = "center"; // left, center or right
        bool upper = false;
        double nudge = 0;
        double pad = 0;

        bool operator==(const Text&) const = default;
    };

    struct Style {
        std::string plate;                  // a picture in textures/: name.png
        std::array<std::int64_t, 2> size{}; // [width, height] in pixels, each 16–1,024
        Text text;
        double post = 3;
        double above = 0.5;
        Pair board{}; // each 0–4,096

        bool operator==(const Style&) const = default;
    };

    // The look of street-name plates.
    struct Street {
        Colour plate;
        Colour edge;
        Colour ink;
        Colour area;
        std::string corners = "round"; // notched, round or square

        bool operator==(const Street&) const = default;
    };

    // A texture's file name in textures/ ("stop.png") to the picture's width in pixels.
    using Textures = std::map<std::string, std::int64_t, std::less<>>;
    struct Checked; // what the check gives

    static constexpr std::size_t maxBytes = 262'144;
    static constexpr std::size_t mostStyles = 32;
    static constexpr std::size_t mostAreas = 4'096;

    std::map<std::string, Style, std::less<>> styles; // by a sign's style name
    Colour postColor{0.5f, 0.5f, 0.5f};               // linear as it stands
    double postWidth = 0.12;
    Pair foot{0.5, 0.16};
    std::optional<Street> street;
    // A street's name (1–64 characters) to its area (1–8 capitals, digits or spaces).
    std::map<std::string, std::string, std::less<>> areas;

    bool operator==(const SignKit&) const = default;

    // The whole kit, or a MapDecodeError at the JSON path of its first fault; the byte cap comes
    // before the parse.
    static SignKit read(std::span<const std::uint8_t> data);
    static SignKit read(std::string_view data);

    // Reads signs.json and holds each style's plate against `textures`, styles in ascending order
    // of name, at most one issue a style; a file that doesn't read is one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Textures& textures);
};

// What the check gives: the kit when the file reads (even with issues), and every finding.
struct SignKit::Checked {
    std::optional<SignKit> kit;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
