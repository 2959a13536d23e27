// The roadside book (roadside.json): the kinds of scene that stand beside the roads, each with the
// numbers of its place, an optional line of repeats and the variants of scene files that dress it;
// decks of cards per country, spacing per country, village edges and the kinds for junctions,
// summits and bridgeheads. The strict reader refuses a file with its first fault; the check also
// holds the scene files against the package's scenes/ folder. Nothing here places a scene. Plain
// values; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanJSON/JSON.hpp"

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

class JSONFields;

struct RoadsideBook {
    using Colour = Atmosphere::Colour; // linear RGB, 0–1
    using Words = std::set<std::string, std::less<>>;

    // Which side of the road a scene takes.
    enum class Side : std::uint8_t { either, sea, inland, uphill, downhill };
    static constexpr std::array<Side, 5> allSides{Side::either, Side::sea, Side::inland, Side::uphill,
                                                  Side::downhill};
    // The word the file writes: the case's name.
    static std::string_view rawValue(Side side) noexcept;
    static std::optional<Side> side(std::string_view raw) noexcept;

    // The water a scene stands by.
    enum class Water : std::uint8_t { sea, lake };
    static std::string_view rawValue(Water water) noexcept;
    static std::optional<Water> water(std::string_view raw) noexcept;

    // Both ends included: least ≤ most.
    struct Range {
        double least = 0;
        double most = 0;
        bool operator==(const Range&) const = default;
    };

    // A scene repeated along the road.
    struct Line {
        double from = 0;    // metres, 0–2,000, at most `to`
        double to = 0;      // metres, 0–2,000
        double every = 0;   // metres, 1–500
        double clear = 0;   // metres, 0–500
        double margin = 0;  // metres, 0–500
        double bend = 0;    // 0–100,000
        double block = 0;   // 0–500
        double climb = 0;   // -1,000–1,000
        double climbAt = 0; // 0–2,000
        std::optional<JSONPoint> end;

        bool operator==(const Line&) const = default;
    };

    // Arms reaching out from a scene: one model repeated.
    struct Arms {
        std::string model;     // a model reference (MapProps::validRef)
        double first = 0;      // 0–50
        double step = 0;       // 0–10
        std::int64_t most = 4; // 1–8
        // Tint material (ModelMaterials::isTint) to its colours, in the file's order.
        std::map<std::string, std::vector<Colour>, std::less<>> tints;

        bool operator==(const Arms&) const = default;
    };

    // One way of dressing a scene, for the places its flavours, countries and snow allow.
    struct Variant {
        std::vector<std::string> flavours; // empty: any flavour
        std::vector<Biome> biomes;         // empty: any country
        std::optional<bool> snowy;         // none: snowy or not
        std::vector<std::string> scenes;   // 1–64 names of files in scenes/
        double curve = 1;                  // 1 or -1
        std::optional<Arms> arms;

        // Each of flavours, biomes and snowy is open (empty or none) or holds the place's own.
        bool matches(std::string_view flavour, Biome biome, bool snowy) const;
        bool operator==(const Variant&) const = default;
    };

    // A kind of roadside scene.
    struct Scene {
        double radius = 0; // metres, above 0.1 and at most 200
        Range setback;     // metres, within 0–1,000
        double rise = 0;   // 0–1,000
        double step = 0;   // 0–1,000
        Side side = Side::either;
        bool anySide = false;
        bool beach = false;
        double straight = 0; // metres, 0–200
        bool big = false;
        std::optional<Water> water;
        std::optional<double> slopeAbove;
        std::optional<double> aboveRoad;
        double landmarks = 55; // metres, 0–5,000
        std::optional<Line> line;
        std::vector<Variant> variants; // 1–64, in file order

        // The first variant in file order that matches the place, or null; a later, closer match
        // does not win.
        const Variant* variant(std::string_view flavour, Biome biome, bool snowy) const;
        bool operator==(const Scene&) const = default;
    };

    // A card of a deck: a kind of scene and how often it is dealt, 0–100.
    struct Card {
        std::string kind;
        std::int64_t often = 0;
        bool operator==(const Card&) const = default;
    };

    // The cards dealt in some countries, for some flavours and snow.
    struct Deck {
        std::vector<Biome> biomes;         // at least one
        std::vector<std::string> flavours; // empty: any flavour
        std::optional<bool> snowy;         // none: snowy or not
        std::vector<Card> big;
        std::vector<Card> small;

        // The deck holds the biome, its flavours are empty or hold the flavour, and its snowy is
        // none or equal.
        bool matches(Biome biome, std::string_view flavour, bool snowy) const;
        bool operator==(const Deck&) const = default;
    };

    // A country's two distances between scenes, metres, each 10–100,000.
    struct Spacing {
        double big = 0;
        double small = 0;
        bool operator==(const Spacing&) const = default;
    };

    struct Checked; // what the check gives

    static constexpr std::string_view entry = "roadside.json";
    static constexpr std::size_t maxBytes = 1'048'576;
    static constexpr std::size_t mostKinds = 256;
    static constexpr std::size_t mostVariants = 64;
    static constexpr std::size_t mostSceneFiles = 64; // a variant's

    std::map<std::string, Scene, std::less<>> scenes; // by kind
    std::vector<Deck> decks;                          // in file order
    std::map<Biome, Spacing> spacing;
    // A kind of village (any text) to the scene kinds at its edges.
    std::map<std::string, std::vector<std::string>, std::less<>> villageEdges;
    std::optional<std::string> junctions; // scene kinds
    std::optional<std::string> summits;
    std::optional<std::string> bridgeheads;
    double farDetail = 25; // metres, 0–10,000

    bool operator==(const RoadsideBook&) const = default;

    // The whole book, or a MapDecodeError at the JSON path of its first fault. The byte cap comes
    // before the parse; the kinds of scene are read in ascending order, so a file with several
    // faulty kinds always reports the same one.
    static RoadsideBook read(std::span<const std::uint8_t> data);
    static RoadsideBook read(std::string_view data);

    // Reads roadside.json and holds its scene files against `scenes`, the names in the package's
    // scenes/ folder: one error per missing name, in ascending order; a file that doesn't read is
    // one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Words& scenes);

    // The first deck in file order that matches, or null.
    const Deck* deck(Biome biome, std::string_view flavour, bool snowy) const;
    // Every name in the "scenes" of every variant of every scene.
    Words sceneFiles() const;

    // The readers the book is made of, each throwing MapDecodeError at the path of its first fault.

    // One scene object (scenes.<kind>).
    static Scene scene(const JSONValue& value, const std::string& path);
    // One element of a scene's "variants".
    static Variant variant(const JSONValue& value, const std::string& path);
    // A deck's "big" or "small": ["kind", how often] cards, each kind one of `kinds`.
    static std::vector<Card> cards(const JSONValue& value, const std::string& path, const Words& kinds);
    // A required, finite number within 0–most; otherwise "0–<most>".
    static double positive(JSONFields& fields, std::string_view key, double most);
    // [least, most] with 0 ≤ least ≤ most ≤ 1,000.
    static Range range(const JSONValue& value, const std::string& path);
    // The country whose case name is the word.
    static Biome biome(std::string_view word, const std::string& path);
    // A list of flavour words; absent gives none.
    static std::vector<std::string> flavourList(JSONFields& fields, std::string_view key);
    // mediterranean, alpine, temperate, other.
    static const Words& flavours();
};

// What the check gives: the book when the file reads (even with issues), and every finding.
struct RoadsideBook::Checked {
    std::optional<RoadsideBook> book;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
