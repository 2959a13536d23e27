// The village book (villages.json): house styles and which village or region wears which, kinds of
// village with their house choices, shops and street models, the scene of each square, shop signs
// of house models, free signs in scenes and the town's settings. The strict reader refuses a file
// with its first fault; the check holds the scenes the book names against the package's. Colours
// here are 0xRRGGBB values, not linear ones. Plain values; any thread.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Models/LandmarkBook.hpp"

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

class JSONValue;

struct VillageBook {
    using Vec2 = LandmarkBook::Vec2;
    using Vec3 = LandmarkBook::Vec3;
    template <class T> using Named = std::map<std::string, T, std::less<>>;

    // One building material (ModelMaterials::buildMaterials) with its palette.
    struct Skin {
        std::string material;
        std::vector<std::uint32_t> colours; // 1–64, 0xRRGGBB, order kept

        bool operator==(const Skin&) const = default;
    };

    // A closed range, lowest ≤ highest.
    struct Range {
        double lowest = 0;
        double highest = 0;

        bool operator==(const Range&) const = default;
    };

    // What the houses of a village are made of.
    struct Style {
        std::vector<Skin> walls; // 1–16
        std::vector<Skin> odd;   // the odd house out, 0–16
        double oddChance = 0;    // 0–1
        std::vector<Skin> roofs; // 1–16
        Skin flat;
        std::optional<Skin> socle;
        double socleChance = 0;              // 0–1
        std::vector<std::uint32_t> shutters; // 0–64
        std::vector<std::uint32_t> trim;     // 1–64
        bool surrounds = false;              // windows have surrounds
        std::vector<std::string> forms;      // 1–8 of "hip", "gable", "flat"; repeats kept
        Range pitch;                         // within 0–3
        double eaves = 0;                    // metres, 0–3
        std::optional<Skin> chimney;
        std::string roof; // a named roof (wad name)

        bool operator==(const Style&) const = default;
    };

    // One way of building the houses of a ring of a village.
    struct Choice {
        double share = 0;                // 0–1
        std::vector<std::string> houses; // 1–16 model references
        bool shop = false;               // these houses are shops
        std::vector<std::string> walls;  // building materials; repeats allowed

        bool operator==(const Choice&) const = default;
    };

    // How a village of a kind is built up.
    struct Kind {
        std::vector<Choice> core;
        std::vector<Choice> inner;
        std::vector<Choice> edge;
        std::vector<std::string> shops;  // up to 64 names of 1–32 characters
        std::optional<std::string> lamp; // model references
        std::optional<std::string> kerb;
        bool bunting = true;
        std::optional<std::string> lane;   // "wall" or "fence"
        std::optional<std::string> square; // a scene of the package
        bool pier = false;
        bool jetties = false;
        bool quay = false;
        bool boats = false;
        std::vector<std::string> cars; // up to 16 model references
        std::optional<std::string> light;
        bool streetLife = true;
        bool flowers = true;
        bool washing = true;

        bool operator==(const Kind&) const = default;
    };

    // The shop sign of a house model.
    struct Shop {
        Vec3 sign{};               // [x, y, height] on the model
        Vec2 size{};               // [width, height], up to 20 × 5 m
        std::optional<Vec2> table; // [x, y]
        std::uint32_t fill = 0x2A2A2A;
        Named<std::uint32_t> fills; // the ground by wall material
        std::uint32_t text = 0xF4EFE2;

        bool operator==(const Shop&) const = default;
    };

    // A free-standing sign in a scene.
    struct Sign {
        std::string text; // 1–32 characters
        std::optional<std::string> sub;
        Vec3 at{};
        double yaw = 0;
        Vec2 size{}; // [width, height], up to 30 × 10 m
        std::uint32_t fill = 0x2A2A2A;
        std::uint32_t ink = 0xFFFFFF;
        bool neon = false;

        bool operator==(const Sign&) const = default;
    };

    struct Town {
        std::vector<std::uint32_t> colours; // exactly 6
        double below = 0;                   // metres, 0–500
        double pitched = 0;                 // a share, 0–1
        double pitchedBelow = 0;            // metres, 0–500

        bool operator==(const Town&) const = default;
    };

    // The scene names of a package (scenes/<name>.json).
    using Scenes = std::set<std::string, std::less<>>;
    struct Checked; // what the check gives

    static constexpr std::string_view entry = "villages.json";
    static constexpr std::size_t maxBytes = 1'048'576;

    Named<Style> styles;                // 1–64 in a read book
    Named<std::string> villageStyles;   // village name to style name
    Named<std::string> regionStyles;    // region name to style name
    std::string otherwise;              // the fallback style; empty for none
    std::optional<std::string> chalets; // the style of chalets
    Named<Kind> kinds;                  // up to 64
    Named<std::string> squares;         // village name to scene name
    Named<Shop> shopSigns;              // by house model reference, up to 256
    Named<std::vector<Sign>> signs;     // by scene name, up to 64 scenes
    std::optional<Town> town;

    bool operator==(const VillageBook&) const = default;

    // The style of a village: the village's own entry, else its region's, else the fallback. An
    // entry naming a style the book lacks is passed over; none when nothing is left.
    const Style* styleFor(std::optional<std::string_view> village,
                          std::optional<std::string_view> region) const;

    // The whole book, or a MapDecodeError at the JSON path of its first fault; the byte cap comes
    // before the parse. Members in the order styles, styleOf, chalets, kinds, squares, shops, town,
    // signs; unknown keys last.
    static VillageBook read(std::span<const std::uint8_t> data);
    static VillageBook read(std::string_view data);

    // Reads villages.json and reports each scene it names that `scenes` lacks, once, in ascending
    // order of name; a file that doesn't read is one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Scenes& scenes);

    // The element readers: each reads one value at `path` or throws at its first fault.
    static std::uint32_t hex(const JSONValue& value, const std::string& path);
    // 1–64 colours.
    static std::vector<std::uint32_t> colours(const JSONValue& value, const std::string& path);
    static Skin skin(const JSONValue& value, const std::string& path);
    static Style readStyle(const JSONValue& value, const std::string& path);
    static Choice choice(const JSONValue& value, const std::string& path);
    // Up to 16 choices, whose shares for any one wall material add up to at most 1.
    static std::vector<Choice> choices(const JSONValue& value, const std::string& path);
    static Kind kind(const JSONValue& value, const std::string& path);
    static Shop shop(const JSONValue& value, const std::string& path);
    static Sign sign(const JSONValue& value, const std::string& path);
    static Town readTown(const JSONValue& value, const std::string& path);
    // A map of names (villages, regions) to names among `styles`; the keys are taken as written.
    static Named<std::string> names(const JSONValue& value, const std::string& path,
                                    const Named<Style>& styles);
};

// What the check gives: the book when the file reads (even with issues), and every finding.
struct VillageBook::Checked {
    std::optional<VillageBook> book;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
