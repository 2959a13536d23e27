// A prop scene, scenes/<name>.json: a small arrangement of model pieces (a roadhouse with its sheds
// and benches) that props.json and the other books place as one thing. The strict reader refuses a
// file with its first fault; the check also holds each piece's model against the package. Plain
// values and pure functions; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Support/PortableSimd.hpp"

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

struct PropScene {
    using Colour = Atmosphere::Colour; // linear RGB, 0–1

    struct Piece {
        std::string model; // a model reference (MapProps::validRef)
        Simd2<double> at;  // metres from the scene's middle, each within 2,000
        double yaw = 0;    // degrees, within 3,600
        double scale = 1;  // 0.01–100
        double lift = 0;   // metres, within 500
        bool flat = false;
        std::map<std::string, Colour, std::less<>> tint; // per tint material of the model

        bool operator==(const Piece&) const = default;
    };

    struct Limits {
        std::size_t bytes;
        std::size_t pieces;
    };
    static constexpr Limits limits{1'048'576, 2'000};

    struct Checked; // what the check gives

    std::vector<Piece> pieces; // 1 to limits.pieces in a file

    bool operator==(const PropScene&) const = default;

    // The whole file, or a MapDecodeError at the JSON path of its first fault; the byte cap comes
    // before the parse.
    static PropScene read(std::span<const std::uint8_t> data);
    static PropScene read(std::string_view data);

    // Reads scenes/<name>.json and reports each model the package lacks once, at its first piece
    // ("base:" models are the base library's and never looked up); a file that doesn't read is one
    // error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, std::string_view name,
                         const MapProps::Names& models);
};

// What the check gives: the scene when the file reads, and every finding in piece order.
struct PropScene::Checked {
    std::optional<PropScene> scene;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
