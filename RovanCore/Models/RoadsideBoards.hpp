// The viewpoint boards (viewpoints.json): per country, the board that stands at a viewpoint and the
// one at a picnic place, each a model and the names on its two arms. The strict reader refuses a
// file with its first fault; the check holds the boards' models against the package's. Plain
// values; any thread.
#pragma once

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapIssue.hpp"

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

struct RoadsideBoards {
    struct Board {
        std::string model;              // a model reference
        std::vector<std::string> names; // two labels: the right-hand arm's, then the left's

        bool operator==(const Board&) const = default;
    };

    using Table = std::map<Biome, Board>;
    // The names of the package's models (models/<name>.obj).
    using Models = std::set<std::string, std::less<>>;
    struct Checked; // what the check gives

    static constexpr std::string_view entry = "viewpoints.json";
    static constexpr std::size_t maxBytes = 65'536;

    Table viewpoints;
    Table picnics;

    RoadsideBoards() = default;
    RoadsideBoards(Table viewpoints, Table picnics);
    bool operator==(const RoadsideBoards&) const = default;

    // The boards, or a MapDecodeError at the JSON path of the first fault; the byte cap comes
    // before the parse.
    static RoadsideBoards read(std::span<const std::uint8_t> data);
    static RoadsideBoards read(std::string_view data);

    // Reads viewpoints.json and holds each board's model against `models`: viewpoints, then
    // picnics, each in ascending order of the country's word. A file that doesn't read is one
    // error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Models& models);

    // The country whose word (its case name, "coast") is exactly `word`, or none.
    static std::optional<Biome> biome(std::string_view word);
};

// What the check gives: the boards when the file reads (even with issues), and every finding.
struct RoadsideBoards::Checked {
    std::optional<RoadsideBoards> boards;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
