// The flock book (flocks.json of the base library): flocks of birds by kind, each a model turning
// in up to eight rings, with the spread, height and size of its birds and how they bank and bob.
// The flock placements of life.json name these kinds. The strict reader refuses a file with its
// first fault; the book has no check. Plain values; any thread.
#pragma once

#include "RovanCore/Models/ModelVary.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct FlockBook {
    // A closed range of floats [least, most].
    using Range = ModelVary::Range;

    struct Ring {
        std::int64_t count = 0; // birds, 1–200
        float radius = 1;       // a share of the flock's radius, above 0 and at most 10
        double period = 0;      // seconds a turn, 1–3,600 either way; below 0 it turns the other way
        float lift = 0;         // metres, within 500

        bool operator==(const Ring&) const = default;
    };

    struct Flock {
        std::string model;       // a model reference (MapProps::validRef)
        std::vector<Ring> rings; // 1–8
        Range spread{1, 1};      // within 0–10
        Range height{0, 0};      // metres, within 500
        Range size{1, 1};        // within 0.05–20
        float bank = 0;          // within 2
        float bob = 0;           // metres, within 100

        bool operator==(const Flock&) const = default;
    };

    static constexpr std::size_t maxBytes = 1'048'576;

    std::map<std::string, Flock, std::less<>> flocks; // by kind

    bool operator==(const FlockBook&) const = default;

    // The whole book, or a MapDecodeError at the JSON path of its first fault. The byte cap comes
    // before the parse, and the document's members are tested before any flock is read.
    static FlockBook read(std::span<const std::uint8_t> data);
    static FlockBook read(std::string_view data);
};

} // namespace rovancore
