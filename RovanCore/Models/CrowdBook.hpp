// The crowd book (crowds.json): the spectators of each country of a map, the models they are made
// of, their variation and flags, and where a country's race crowds gather around the map's set
// pieces. The strict reader refuses a file with its first fault; model names and set-piece kinds
// are held against the package by the package check. Plain values; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Models/ModelVary.hpp"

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

struct CrowdBook {
    using Colour = Atmosphere::Colour; // linear RGB, 0–1

    // Where a country's race crowds gather.
    struct Gather {
        std::vector<std::string> at;     // 1–8 kinds of set piece (landmarks.json's sites)
        float within = 600;              // metres, 50–5,000
        float watch = 200;               // metres, 0 to within; within / 3 when the file says none
        float turnout = 1;               // a share, 0–1
        std::vector<std::string> parked; // 0–8 vehicle models (model-name form)
        std::int64_t groups = 2;         // 0–4 a climb
        // Up to 16 sets, each 1–16 materials with one colour; the material names aren't tested.
        std::vector<std::map<std::string, Colour, std::less<>>> tints;

        bool operator==(const Gather&) const = default;
    };

    struct Crowd {
        std::vector<std::string> models; // 1–32, model-name form, as written
        ModelVary vary;
        float flags = 0; // the share that wave a flag, 0–1
        std::optional<Gather> gather;

        bool operator==(const Crowd&) const = default;
    };

    static constexpr std::size_t maxBytes = 1'048'576;

    std::map<std::string, Crowd, std::less<>> crowds; // by country

    bool operator==(const CrowdBook&) const = default;

    // The whole book, or a MapDecodeError at the JSON path of its first fault. The byte cap comes
    // before the parse, and the document's members are tested before any crowd is read.
    static CrowdBook read(std::span<const std::uint8_t> data);
    static CrowdBook read(std::string_view data);
};

} // namespace rovancore
