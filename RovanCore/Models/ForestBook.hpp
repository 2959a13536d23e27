// The forest book (forests.json of the base library): the plants the world's vegetation is made of,
// each a model of the library, and per flavour of country one forest recipe and one meadow recipe.
// The strict reader refuses a file with its first fault and looks no model up; the weighted draw
// picks a plant from a list of weighted picks. Plain values; any thread.
#pragma once

#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Models/ModelVary.hpp"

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

class JSONValue;

struct ForestBook {
    // A closed range of floats, least…most.
    using Range = ModelVary::Range;
    using Colour = ModelVary::Colour; // linear RGB, 0–1
    using Palette = std::vector<Colour>;

    struct Plant {
        std::string model;              // a model reference (MapProps::validRef)
        std::optional<std::string> or_; // "or": a second model reference
        std::optional<float> height;    // metres, 0.05–120

        bool operator==(const Plant&) const = default;
    };
    using Plants = std::map<std::string, Plant, std::less<>>;

    // One weighted choice among the book's plants; ["oak", 3] in the file.
    struct Pick {
        std::string name; // a plant of the book
        float weight = 0; // above 0, at most 1,000

        bool operator==(const Pick&) const = default;

        // The pick whose share of the running total of weights (summed in list order as floats)
        // holds r × total; for r drawn uniformly from [0, 1) each pick comes up in proportion to its
        // weight. None for an empty list or a total not above 0; r ≥ 1 gives the last. The name
        // views into `picks`. Allocates nothing.
        static std::optional<std::string_view> choose(std::span<const Pick> picks, float r) noexcept;
    };

    // How plants press against a neighbour's foot (a meadow's, a forest ground's).
    struct Contact {
        float strength = 0; // 0–1
        float size = 0;     // 0.2–4
        float most = 0;     // 0.1–10; 1 when the file leaves it out
        float below = 0;    // 0.1–10; 1.5 when the file leaves it out

        bool operator==(const Contact&) const = default;
    };

    // One kind of flower of a meadow.
    struct Bloom {
        std::string plant;
        float weight = 0;              // 0.001–1,000
        std::vector<Palette> palettes; // 1–32 palettes of 1–16 colours

        bool operator==(const Bloom&) const = default;
    };

    // The meadow recipe of one flavour; blooms to dotted come from its "flowers" object.
    struct Meadow {
        float reach = 0;           // 1–200
        float from = 0;            // 0–50
        float spacing = 0;         // 0.4–20
        float fill = 0;            // 0–1
        float fade = 0;            // 0–1
        std::vector<Pick> grass;   // 1–32
        Range size{0, 0};          // within 0.05–5
        Range tone{0, 0};          // within 0.2–2
        float clumps = 0;          // 0–100
        std::int64_t tufts = 0;    // 1–6
        std::vector<Bloom> blooms; // 1–16
        float drifts = 0;          // 2–500
        float cover = 0;           // 0–1
        float share = 0;           // 0–1
        std::int64_t stems = 0;    // 1–8
        float dotted = 0;          // 0–1
        std::optional<Contact> contact;

        bool operator==(const Meadow&) const = default;
    };

    // One kind of stand of a forest.
    struct Stand {
        float share = 0;              // 0.001–1,000
        std::vector<Pick> trees;      // 1–32
        std::vector<Pick> under;      // 1–32
        std::optional<float> spacing; // 2–100

        bool operator==(const Stand&) const = default;
    };

    struct Canopy {
        float spacing = 0; // 2–100
        float clumps = 0;  // 10–5,000
        float open = 0;    // −1–1, below closed
        float closed = 0;  // −1–1
        float fill = 0;    // 0–1
        float far = 0;     // 0–1
        float steep = 0;   // 0–1

        bool operator==(const Canopy&) const = default;
    };

    // One age group.
    struct Age {
        float share = 0;  // 0.001–1,000
        Range size{0, 0}; // within 0.05–3

        bool operator==(const Age&) const = default;
    };

    // Standing dead trees.
    struct Snags {
        std::string plant;
        float share = 0;  // 0–1
        Range size{0, 0}; // within 0.05–3

        bool operator==(const Snags&) const = default;
    };

    // A forest's fringe along its edges or along water.
    struct Fringe {
        float reach = 0;         // 0–500
        float share = 0;         // 0–1
        std::vector<Pick> trees; // 1–32
        float above = 0;         // water only: 0–100

        bool operator==(const Fringe&) const = default;
    };

    struct Understorey {
        float spacing = 0; // 1–50
        float fill = 0;    // 0–1
        float glades = 0;  // 0–1
        Range size{0, 0};  // within 0.05–5

        bool operator==(const Understorey&) const = default;
    };

    // Roadside trees that lean over the road.
    struct Lean {
        float reach = 0;   // 0–100
        float share = 0;   // 0–1
        Range angle{0, 0}; // degrees, within 0–30

        bool operator==(const Lean&) const = default;
    };

    struct Roadside {
        Range verge{0, 0};  // within 0–50
        Range shrubs{0, 0}; // within 0–100
        float fill = 0;     // 0–1
        float trees = 0;    // 0–100
        Lean lean;

        bool operator==(const Roadside&) const = default;
    };

    // The ground's drifts of flowers.
    struct Flowers {
        std::string plant;
        float drifts = 0;              // 2–500
        float cover = 0;               // 0–1
        float share = 0;               // 0–1
        std::int64_t stems = 0;        // 1–8
        std::vector<Palette> palettes; // 1–32 palettes of 1–16 colours

        bool operator==(const Flowers&) const = default;
    };

    // Fallen wood and the like.
    struct Litter {
        float reach = 0;         // 0–500
        float spacing = 0;       // 1–100
        float fill = 0;          // 0–1
        std::vector<Pick> kinds; // 1–32

        bool operator==(const Litter&) const = default;
    };

    struct Ground {
        float reach = 0;         // 0–200
        float spacing = 0;       // 0.5–20
        float fill = 0;          // 0–1
        float fade = 0;          // 0–1
        std::vector<Pick> grass; // 1–32
        std::vector<Pick> shade; // at most 32
        Range size{0, 0};        // within 0.05–5
        Range tone{0, 0};        // within 0.2–2
        float clumps = 0;        // 0–100
        std::int64_t tufts = 0;  // 1–6
        std::optional<Flowers> flowers;
        std::optional<Litter> litter;
        std::optional<Contact> contact;

        bool operator==(const Ground&) const = default;
    };

    // The forest recipe of one flavour.
    struct Forest {
        float standSize = 0;       // "stands"."size", 20–5,000
        float standBlend = 0;      // "stands"."blend", 0–500
        std::vector<Stand> stands; // "stands"."kinds", 1–16
        Canopy canopy;
        std::vector<Age> ages; // 1–8
        std::optional<Snags> snags;
        std::optional<Fringe> edges; // has no "above"
        std::optional<Fringe> water;
        Understorey understorey;
        Roadside roadside;
        Ground ground;

        bool operator==(const Forest&) const = default;
    };

    static constexpr std::size_t maxBytes = 1'048'576;
    // The keys of "forests" and "meadows": a region's flavours, which the roadside book uses too.
    static constexpr std::array<std::string_view, 4> flavours = MapValidation::flavourNames;

    Plants plants;
    std::map<std::string, Forest, std::less<>> forests; // by flavour
    std::map<std::string, Meadow, std::less<>> meadows; // by flavour

    bool operator==(const ForestBook&) const = default;

    // The whole book, or a MapDecodeError at the JSON path of its first fault. The byte cap comes
    // before the parse, the document's members are tested before any entry is read, and every plant
    // is read before the first forest, every forest before the first meadow. Entries are read in
    // ascending order of key, so a book with several faults always reports the same one.
    static ForestBook read(std::span<const std::uint8_t> data);
    static ForestBook read(std::string_view data);

    // One recipe at `path` (forests.temperate, meadows.alpine) against the book's complete plants.
    static Forest forest(const JSONValue& value, const std::string& path, const Plants& plants);
    static Meadow meadow(const JSONValue& value, const std::string& path, const Plants& plants);
};

} // namespace rovancore
