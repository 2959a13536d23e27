// The structure book (structures.json): the numbered bends of named climbs, whether bends are to
// be found along the roads, and the countries that have galleries. The strict reader refuses a file
// with its first fault; the check only reads, as nothing here names the rest of the package (a
// climb's routes are judged by their form alone). Plain values; any thread.
#pragma once

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapIssue.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct StructureBook {
    struct Climb {
        std::optional<std::string> name;          // up to 60 characters
        std::vector<std::array<double, 2>> bends; // 1–99 points [x, y], in file order
        std::vector<std::string> routes;          // route ids (wad names)

        bool operator==(const Climb&) const = default;
    };

    struct Checked; // what the check gives

    static constexpr std::string_view entry = "structures.json";
    static constexpr std::size_t maxBytes = 1'048'576;
    static constexpr std::size_t mostClimbs = 64;

    std::vector<Climb> climbs;
    bool findBends = false;
    std::vector<Biome> galleries; // in file order; a country may come twice

    StructureBook() = default;
    StructureBook(std::vector<Climb> climbs, bool findBends, std::vector<Biome> galleries);
    bool operator==(const StructureBook&) const = default;

    // The book, or a MapDecodeError at the JSON path of the first fault; the byte cap comes before
    // the parse.
    static StructureBook read(std::span<const std::uint8_t> data);
    static StructureBook read(std::string_view data);

    // Reads structures.json; a file that doesn't read is its one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data);
};

// What the check gives: the book when the file reads, and the read's failure when it doesn't.
struct StructureBook::Checked {
    std::optional<StructureBook> book;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
