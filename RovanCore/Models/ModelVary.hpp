// The per-copy variation of a model that stands in many copies (a prop placement, a crowd, a
// herd): a range of scale factors and, per tint material, a palette of colours, read strictly from
// a "vary" object, and the seeded draw of one copy's scale and tints, the same bit for bit on every
// machine. A plain value; read and draw touch nothing shared (the caller owns the generator).
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class JSONValue;
class SeededRNG;

struct ModelVary {
    using Colour = Atmosphere::Colour; // linear RGB, 0–1

    // Both ends included.
    struct Range {
        float smallest = 1;
        float largest = 1;
        bool operator==(const Range&) const = default;
    };
    static constexpr double smallestScale = 0.1;
    static constexpr double largestScale = 10;
    static constexpr std::size_t largestPalette = 64;

    // One copy's draw: its scale factor and one colour per material whose palette is not empty.
    struct Copy {
        float scale = 1;
        std::map<std::string, Colour, std::less<>> tints;
        bool operator==(const Copy&) const = default;
    };

    std::optional<Range> scale; // none: every copy keeps scale 1
    // Tint material (ModelMaterials::isTint) to its 1 to 64 colours, in the file's order.
    std::map<std::string, std::vector<Colour>, std::less<>> tint;

    bool operator==(const ModelVary&) const = default;

    // A vary object at `path` (empty at a document's root); the first fault throws MapDecodeError
    // at the member's path. The tint materials are read in ascending order, so the same object
    // always reports the same fault.
    static ModelVary read(const JSONValue& value, std::string_view path);

    // [smallest, largest] at `path`, each within [low, high] and in order, tested on the file's
    // numbers before they become floats; anything else fails with "scale is [smallest, largest],
    // each <low>–<high>". A vary object's scale takes 0.1–10.
    static Range readRange(const JSONValue& value, const std::string& path, double low, double high);
    // The same rule refused with a message of the caller's (a flock's "size is [least, most], …").
    static Range readRange(const JSONValue& value, const std::string& path, double low, double high,
                           std::string_view message);

    // One copy. The scale takes one closed-range draw (SeededRNG::uniformClosedFloat) unless there
    // is no range or its ends are equal; then each material in ascending order whose palette holds
    // two or more colours takes one index draw. Nothing else moves the generator.
    Copy draw(SeededRNG& rng) const;
};

} // namespace rovancore
