// A map's look (theme.json): the times of day and weathers it allows, sky, sun, ambient light, fog,
// the ground and road surfaces, water, music, the plants of the ground's scenery, the skin the
// rider wears, zones of another look along a route, and building shading. MapTheme::read turns the
// file's bytes into a theme and its issues; the other static readers are the steps it is made of,
// which the route reader and the fuzzers share. Plain values, equal and hashed over all their
// fields; nothing here keeps state between calls.
#pragma once

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/GroundKinds.hpp"
#include "RovanCore/Maps/GroundLayer.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapThemeShading.hpp"
#include "RovanCore/Support/ValueHash.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct Atmosphere;

// A part of theme.json whose key is accepted and whose members are ignored; one type per part.
template <class Tag> struct MapThemeEmptyPart {
    bool operator==(const MapThemeEmptyPart&) const = default;
    std::size_t hash() const { return 0; }
    using SelfHashed = void;
};

struct MapTheme {
    static constexpr std::size_t maxBytes = 65'536; // the largest theme.json read
    static constexpr std::size_t maxZones = 32;
    static constexpr std::size_t maxPlacingZones = 2; // zones of one route giving the ground or water
    static constexpr std::size_t maxRoadZones = 3;    // different roads the zones of one route give
    static constexpr std::string_view timeWords = "sunrise, day, sunset, night or any";
    static constexpr std::string_view weatherWords = "clear, rain or any";

    using RouteIDs = std::set<std::string, std::less<>>;

    // Every colour is 0xRRGGBB; every member is unset until its key is read.
    struct Sky {
        std::optional<std::uint32_t> zenith;
        std::optional<std::uint32_t> horizon;
        std::optional<bool> stars;
        std::optional<std::string> texture; // the sky picture
        std::optional<double> height;       // 2 to 90

        bool operator==(const Sky&) const = default;
        std::size_t hash() const { return ValueHash::of(zenith, horizon, stars, texture, height); }
        using SelfHashed = void;
    };

    struct Sun {
        std::optional<std::uint32_t> color;
        std::optional<double> strength; // 0 to 2
        std::optional<double> height;   // elevation in degrees, 0 to 90
        std::optional<double> from;     // degrees around the vertical axis, 0 to 360

        bool operator==(const Sun&) const = default;
        std::size_t hash() const { return ValueHash::of(color, strength, height, from); }
        using SelfHashed = void;
    };

    // The ambient light.
    struct Light {
        std::optional<std::uint32_t> color;
        std::optional<double> strength; // 0 to 2

        bool operator==(const Light&) const = default;
        std::size_t hash() const { return ValueHash::of(color, strength); }
        using SelfHashed = void;
    };

    struct Fog {
        std::optional<std::uint32_t> color;
        std::optional<double> near; // 0 to 20,000, less than far when both are set
        std::optional<double> far;  // 20 to 50,000

        bool operator==(const Fog&) const = default;
        std::size_t hash() const { return ValueHash::of(color, near, far); }
        using SelfHashed = void;
    };

    struct Water {
        std::optional<std::uint32_t> color;
        std::optional<double> glow; // 0 to 4
        std::optional<double> flow; // 0 to 4

        bool operator==(const Water&) const = default;
        std::size_t hash() const { return ValueHash::of(color, glow, flow); }
        using SelfHashed = void;
    };

    enum class Music : std::uint8_t { bright, driving, dark, spacey };
    static constexpr std::array<Music, 4> allMusic{Music::bright, Music::driving, Music::dark, Music::spacey};

    // The ground made of blocks (the top-level ground only).
    struct Blocks {
        // One kind of block; a stone read from a file always has `steep`, a sand always `above`.
        struct Kind {
            std::string top; // the blocks' top picture
            std::optional<std::string> side;
            std::optional<double> tile;  // 0.25 to 1000
            std::optional<double> steep; // stone: 0 to 1
            std::optional<double> deep;  // stone: 0.5 to 200
            std::optional<double> above; // sand: 0 to 20

            bool operator==(const Kind&) const = default;
            std::size_t hash() const { return ValueHash::of(top, side, tile, steep, deep, above); }
            using SelfHashed = void;

            // The top, then the side when set.
            std::vector<std::string> textures() const;
        };

        double size = 4;                 // 2 to 32
        std::optional<double> step;      // 0.25 to 64
        std::optional<std::string> side; // the blocks' side picture
        std::optional<double> sideTile;  // 0.25 to 1000
        bool own = false;
        std::optional<Kind> stone;
        std::optional<Kind> sand;
        std::optional<Kind> snow;

        bool operator==(const Blocks&) const = default;
        std::size_t hash() const { return ValueHash::of(size, step, side, sideTile, own, stone, sand, snow); }
        using SelfHashed = void;

        double stepHeight() const { return step.value_or(size); }
        // The textures of the kinds that are set, stone, sand, snow.
        std::vector<std::string> kindTextures() const;
    };

    // The ground's or the road's surface. Only the road reads `edge` and `lines`; only the ground
    // reads `blocks`, `layers` and `kinds`.
    struct Surface {
        std::optional<std::uint32_t> color;
        std::optional<std::uint32_t> edge;
        std::optional<std::uint32_t> lines;
        std::optional<std::string> texture;
        std::optional<double> tile; // 0.25 to 1000
        std::optional<Blocks> blocks;
        std::optional<std::vector<GroundLayer>> layers;
        std::optional<GroundKinds> kinds;

        bool operator==(const Surface&) const = default;
        std::size_t hash() const {
            return ValueHash::of(color, edge, lines, texture, tile, blocks, layers, kinds);
        }
        using SelfHashed = void;
    };

    struct Plants {
        // The kinds of the ground's scenery that a theme may give a model, in their list order.
        static constexpr std::array<std::string_view, 23> kinds{
            "pine",      "pine-snow", "fir",       "broadleaf-tree", "autumn-tree", "birch",
            "poplar",    "willow",    "olive",     "cypress",        "palm",        "cactus",
            "dead-tree", "bush",      "fern",      "reeds",          "hay-bale",    "rock",
            "boulder",   "snow-rock", "mars-rock", "mars-boulder",   "deer"};
    };

    using TextureSlots = MapThemeEmptyPart<struct TextureSlotsTag>;
    using Times = MapThemeEmptyPart<struct TimesTag>;
    using Rain = MapThemeEmptyPart<struct RainTag>;
    using WorldPresets = MapThemeEmptyPart<struct WorldPresetsTag>;
    using Post = MapThemeEmptyPart<struct PostTag>;
    using Biomes = MapThemeEmptyPart<struct BiomesTag>;

    // How the map's buildings are shaded.
    struct Shading {
        std::optional<BuildPhotos> build; // none: no build photographs

        bool operator==(const Shading&) const = default;
        std::size_t hash() const { return ValueHash::of(build); }
        using SelfHashed = void;
    };

    // The indoor lighting of a zone.
    struct Indoors {
        std::uint32_t light = 0xB4B8BC;
        double strength = 1;                // 0 to 2
        std::optional<std::uint32_t> lamps; // none: the lamps' own colour
        double ceiling = 6;                 // 2.5 to 40
        double width = 14;                  // 4 to 100
        double clear = 30;                  // 0 to 200

        bool operator==(const Indoors&) const = default;
        std::size_t hash() const { return ValueHash::of(light, strength, lamps, ceiling, width, clear); }
        using SelfHashed = void;

        // Turns `atmosphere` into a covered space: the sky put out, the surround in the fog's
        // colour (or a dim shade of the light; at a dark night, the night's own fog), lit by the
        // light and the lamps. `fog` is the zone look's fog.
        void apply(Atmosphere& atmosphere, const Fog& fog) const;
    };

    // The gate that marks a zone's start, end or both.
    struct Gate {
        enum class At : std::uint8_t { start, end, both };
        static constexpr std::array<At, 3> allAt{At::start, At::end, At::both};
        enum class Look : std::uint8_t { haze, grid };
        static constexpr std::array<Look, 2> allLooks{Look::haze, Look::grid};

        At at = At::start;
        std::uint32_t color = 0xFF6A20;
        std::uint32_t accent = 0xFFC040;
        Look look = Look::haze;
        double radius = 6;  // 3 to 12
        double flash = 0.7; // 0 to 1

        bool operator==(const Gate&) const = default;
        std::size_t hash() const { return ValueHash::of(at, color, accent, look, radius, flash); }
        using SelfHashed = void;
    };

    // A stretch of one route's lap with another look; defined below, as it holds a whole theme.
    struct Zone;

    // The result of MapTheme::read: the theme and its warnings, or no theme and the issues that
    // end with the error.
    struct Reading;

    std::vector<TimeOfDay> timesOfDay; // empty: any
    std::vector<Weather> weathers;     // empty: any
    bool pixelArt = false;
    Sky sky;
    Sun sun;
    Light ambient;
    Fog fog;
    Surface ground;
    Surface road;
    Water water;
    std::optional<Music> music;
    std::vector<Zone> zones;
    std::optional<std::string> youWear; // a skin's name
    // By plant kind: the model that stands for it, or none for no model.
    std::map<std::string, std::optional<std::string>, std::less<>> plants;
    TextureSlots textureSlots;
    Times times;
    Rain rain;
    WorldPresets worlds;
    Post post;
    Biomes biomes;
    Shading shading;

    bool operator==(const MapTheme&) const;
    std::size_t hash() const;
    using SelfHashed = void;

    // The one allowed time (weather) when exactly one is allowed. Setting a value allows that one
    // only; setting none allows any.
    std::optional<TimeOfDay> time() const;
    void setTime(std::optional<TimeOfDay> time);
    std::optional<Weather> weather() const;
    void setWeather(std::optional<Weather> weather);
    bool fixesTime() const { return timesOfDay.size() == 1; }

    // Lays the sky, sun, ambient light, fog and water over `atmosphere`, in place: what the theme
    // sets replaces or rescales the matching values, what it leaves unset keeps the atmosphere's.
    void apply(Atmosphere& atmosphere) const;

    // Every texture the theme and its zones use.
    std::set<std::string> textures() const;
    // The textures drawn on the ground: its own, its blocks', layers' and kinds', and each zone's
    // ground texture.
    std::set<std::string> groundTextures() const;
    // The sky pictures of the theme and of its zones.
    std::set<std::string> skyTextures() const;
    // The models the plants name (a kind given no model names none).
    std::set<std::string> plantModels() const;

    // Reads theme.json: at most maxBytes, then strict JSON within tight bounds, then every member
    // and the rules that tie them together. `textures` are the package's texture names, `routes`
    // the map's route ids (none: routes aren't checked), `path` the file's name in the issues.
    // Never throws.
    static Reading read(std::span<const std::uint8_t> data, const TextureNames& textures,
                        const std::optional<RouteIDs>& routes, std::string_view path);

    // The look members (music, sky, sun, ambient, fog, ground, road, water) of `fields` into `theme`:
    // the top level of theme.json or a zone's object. Unread keys of the nested objects become
    // warnings; the first fault throws MapDecodeError at its JSON path.
    static void readLook(JSONFields& fields, MapTheme& theme, const TextureNames& textures,
                         std::vector<MapIssue>& issues);
    // The "plants" member of the top-level `fields`, in ascending order of kind.
    static void readPlants(JSONFields& fields, MapTheme& theme, std::vector<MapIssue>& issues);
    // The "zones" member of the top-level `fields`, appended to theme.zones, then the per-route
    // limits over all of them.
    static void readZones(JSONFields& fields, MapTheme& theme, const TextureNames& textures,
                          const std::optional<RouteIDs>& routes, std::vector<MapIssue>& issues);

    // A member holding one word or a list of words, each turned into a value by `parse`
    // (string_view to optional<T>). Absent, null or the word "any" give the empty list (anything
    // goes). A word parse refuses fails with "“word” isn't " + words, at the key or at key[i];
    // inside a list "any" is an ordinary word. A list keeps each value once, in the order first
    // written, and an empty list fails with "lists none (leave it out, or say "any")".
    template <class T, class Parse>
    static std::vector<T> allowed(JSONFields& fields, std::string_view key, Parse&& parse,
                                  std::string_view words) {
        std::vector<T> out;
        themereading::allowedWords(fields, key, words, [&](std::string_view word) {
            const std::optional<T> value = parse(word);
            if (!value) return false;
            if (std::find(out.begin(), out.end(), *value) == out.end()) out.push_back(*value);
            return true;
        });
        return out;
    }

    // The ground's "kinds" member of `fields` (whose keys it marks read): absent or null gives none,
    // "none" a value with `none` set, an object one look per kind in ascending order of key. Keys
    // that name no kind or no field become warnings at "theme.json " + path; the first fault
    // throws MapDecodeError at its JSON path.
    static std::optional<GroundKinds> readGroundKinds(JSONFields& fields, const TextureNames& textures,
                                                      std::vector<MapIssue>& issues);
    // The ground's "layers" member of `fields`: absent or null gives none, else one to three layers
    // each steeper than the one before. Warnings and errors as readGroundKinds.
    static std::optional<std::vector<GroundLayer>>
    readGroundLayers(JSONFields& fields, const TextureNames& textures, std::vector<MapIssue>& issues);
    // The "build" member of the shading object `fields` (whose keys it marks read): absent or null
    // gives none. Unread keys of the build object and of each material's photograph become
    // warnings in `issues`; the first fault throws MapDecodeError at its JSON path. Only the form
    // of the atlas names is tested, not whether the package holds them.
    static std::optional<BuildPhotos> readBuildPhotos(JSONFields& fields, std::vector<MapIssue>& issues);
};

struct MapTheme::Zone {
    std::string route;
    double from = 0;   // fraction of the lap
    double to = 1;     // below `from`, the zone runs on over the start line
    double blend = 40; // metres over which each edge fades; 0 is a hard edge
    MapTheme look;     // of which the look members are used
    std::optional<Indoors> indoors;
    std::optional<Gate> gate;

    // Compared member by member; written out of line, as clang 14 recurses without end when it
    // defaults the comparison of a record that holds itself.
    bool operator==(const Zone& other) const;
    std::size_t hash() const { return ValueHash::of(route, from, to, blend, look, indoors, gate); }
    using SelfHashed = void;

    // The share of the lap it covers; a zone over the start line wraps round.
    double span() const;
    bool isWholeLap() const;
    // The look gives the ground (any of its members) or the water a colour, glow or flow.
    bool placesGround() const;
    // The look gives the road any member.
    bool placesRoad() const;

    // How much the zone counts at `s` metres along a lap of `lap` metres (any s; it wraps), 0 to
    // 1: each edge fades over `blend` centred on it, hard with no blend. A lap that is not above 0
    // and finite (NaN too) weighs 0, and so does an `s` that is not finite, but in a zone of the
    // whole lap.
    double weight(double s, double lap) const;
    // Whether `s` lies in the zone, its start included and its end not.
    bool contains(double s, double lap) const;
    // The indoor light first, when indoors, then the look.
    void apply(Atmosphere& atmosphere) const;
};

struct MapTheme::Reading {
    std::optional<MapTheme> theme;
    std::vector<MapIssue> issues;
};

// "bright", "driving", "dark", "spacey"; reading is exact and case-sensitive.
std::string_view toRaw(MapTheme::Music music);
std::optional<MapTheme::Music> musicFromRaw(std::string_view raw);
// "start", "end", "both" and "haze", "grid"; reading is exact and case-sensitive.
std::string_view toRaw(MapTheme::Gate::At at);
std::optional<MapTheme::Gate::At> gateAtFromRaw(std::string_view raw);
std::string_view toRaw(MapTheme::Gate::Look look);
std::optional<MapTheme::Gate::Look> gateLookFromRaw(std::string_view raw);

} // namespace rovancore
