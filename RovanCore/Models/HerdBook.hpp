// The herd book (herds.json of the base library): herds of animals by kind, each one model repeated
// up to 200 times over an area, with its spacing, how deep it sinks and its variation. The strict
// reader refuses a file with its first fault; the book has no check. Plain values; any thread.
#pragma once

#include "RovanCore/Models/ModelVary.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace rovancore {

struct HerdBook {
    struct Herd {
        std::string model;      // model-name form ("base:deer", "Deer"), as written
        std::int64_t count = 0; // animals, 1–200
        float spread = 0;       // metres, above 0 and at most 2,000
        float spacing = 0;      // metres, 0–100
        float sink = 0;         // metres, within 5
        ModelVary vary;

        bool operator==(const Herd&) const = default;
    };

    static constexpr std::size_t maxBytes = 1'048'576;

    std::map<std::string, Herd, std::less<>> herds; // by kind

    bool operator==(const HerdBook&) const = default;

    // The whole book, or a MapDecodeError at the JSON path of its first fault. The byte cap comes
    // before the parse, and the document's members are tested before any herd is read.
    static HerdBook read(std::span<const std::uint8_t> data);
    static HerdBook read(std::string_view data);
};

} // namespace rovancore
