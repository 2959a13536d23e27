// A map package's props.json: the things placed on the map by hand (models, scenes of model pieces
// and picture boards), each at a point, in a row along a route or scattered inside a circle. The
// strict reader refuses a file with its first fault; the check holds a file that reads against the
// package's models, scenes, pictures and routes. Plain values and pure functions; any thread.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Models/ModelVary.hpp"
#include "RovanCore/Support/PortableSimd.hpp"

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
#include <variant>
#include <vector>

namespace rovancore {

struct PropCopy;
class PropRoad;

struct MapProps {
    using Point = Simd2<double>;                      // metres from the map's origin (x, y)
    using Names = std::set<std::string, std::less<>>; // what a package holds, for the check

    enum class Side : std::uint8_t { left, right, both };
    static constexpr std::array<Side, 3> allSides{Side::left, Side::right, Side::both};

    struct Billboard {
        enum class Mount : std::uint8_t { stand, wall, bridge };
        static constexpr std::array<Mount, 3> allMounts{Mount::stand, Mount::wall, Mount::bridge};

        Point size; // [across, high] in metres: 0.5–40 by 0.5–20
        Mount mount = Mount::stand;
        std::optional<std::string> image; // "name.jpg" or "name.png" in billboards/
        std::int64_t sides = 1;           // 1 or 2
        bool lit = false;

        bool operator==(const Billboard&) const = default;
        std::size_t hash() const noexcept;
    };

    // What a placement puts down.
    struct Thing {
        struct Model {
            std::string ref; // a name in models/, or "library:name" (validRef)
            bool operator==(const Model&) const = default;
        };
        struct Scene {
            std::string name; // scenes/<name>.json
            bool operator==(const Scene&) const = default;
        };

        std::variant<Model, Scene, Billboard> value;

        bool operator==(const Thing&) const = default;
        // The model reference or scene name; "billboard" for a board.
        std::string_view name() const noexcept;
        // The case's number (0 model, 1 scene, 2 billboard), then the payload.
        std::size_t hash() const noexcept;
    };

    // A row along a stretch of a route, from and to being fractions of the lap.
    struct Along {
        std::string route;           // a route id of map.json
        double from = 0;             // 0–1
        double to = 1;               // 0–1; at or before `from` the row runs on over the start line
        std::optional<double> every; // metres between copies, 1–100,000; absent only when bent
        Side side = Side::right;
        double offset = 0; // metres from the road's middle line, within 2,000
        bool bend = false; // segments bent to follow the road (models only)

        bool operator==(const Along&) const = default;
    };

    // Copies at random inside a circle.
    struct Scatter {
        Point centre;
        double radius = 0;                     // more than 0, at most 50,000 m
        std::int64_t count = 0;                // 1 to the limits' scatter
        std::uint64_t seed = 1;                // the scatter's own, so moving it in the file changes nothing
        std::optional<ModelVary::Range> scale; // an extra size factor per copy, each end 0.01–100

        bool operator==(const Scatter&) const = default;
    };

    using Place = std::variant<Point, Along, Scatter>;

    struct Placement {
        Thing thing;
        Place place;
        double yaw = 0;                  // degrees, within 3600
        double scale = 1;                // 0.01–100
        double clear = 0;                // metres kept clear about every copy, 0–500
        double lift = 0;                 // metres above (or below) the ground, within 1,000
        std::optional<ModelVary> vary{}; // only for a model along a route or scattered

        bool operator==(const Placement&) const = default;
    };

    struct Limits {
        std::size_t bytes = 16'777'216;
        std::size_t placements = 20'000;
        std::int64_t scatter = 5'000; // the largest count of one scatter, at least 1
        std::int64_t copies = 50'000; // a point or a row counts 1, a scatter its count
        bool operator==(const Limits&) const = default;
        static const Limits standard; // the values above
    };

    struct Checked; // what the check gives

    // What copies() asks of the caller's world: a map point to its world position, whether a
    // world position lies on a road, and a model's length when laid as a bent segment (none when
    // it can't be one).
    using World = std::function<Simd2<float>(Point)>;
    using Roads = std::map<std::string, const PropRoad*, std::less<>>; // by route id
    using OnRoad = std::function<bool(Simd2<float>)>;
    using Segment = std::function<std::optional<float>(std::string_view)>;

    std::vector<Placement> props;

    bool operator==(const MapProps&) const = default;

    // The whole file, or a MapDecodeError at the JSON path of its first fault. The byte cap comes
    // before the parse and the placement count before any placement is read.
    static MapProps read(std::span<const std::uint8_t> data, const Limits& limits = Limits::standard);
    static MapProps read(std::string_view data, const Limits& limits = Limits::standard);

    // A model reference: a wad name (MapWad::isName), or two joined by one ":" (base:gull).
    static bool validRef(std::string_view ref) noexcept;

    // Reads the file and reports each name it uses that the package lacks: a missing model, scene
    // or picture once per file, at its first placement, and a missing route at every placement on
    // it. "base:" models are the base library's and never looked up; a file that doesn't read is
    // one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Names& models, const Names& scenes,
                         const Names& routes, const Names& billboards,
                         const Limits& limits = Limits::standard);

    // Every placement expanded into its copies (PropCopy.hpp), in placement order. The same props
    // and inputs give the same copies bit for bit: rows with a variation draw from a generator
    // seeded by the placement's index, scatters from their own seed. Growth stops once `limit`
    // copies are made, tested before each placement and each copy of a row; a scatter begun below
    // it runs to its end. Routes, roads and segments that can't serve give fewer copies; never
    // fails on what the reader gives. The world's scale, its distance from map point (0, 0) to
    // (1000, 0) over 1000, must be at least 10^-6: a world whose scale isn't a finite number, or is
    // below that, throws std::invalid_argument, naming it.
    std::vector<PropCopy> copies(const World& world, const Roads& routes, const OnRoad& onRoad,
                                 const Segment& segment, std::int64_t limit) const;

    // The heading of a copy facing along `v`: atan2(-v.x, -v.y).
    static float facing(Simd2<float> v);
};

// What the check gives: the props when the file reads, and every finding in placement order.
struct MapProps::Checked {
    std::optional<MapProps> props;
    std::vector<MapIssue> issues;
};

inline const MapProps::Limits MapProps::Limits::standard{};

std::string_view toRaw(MapProps::Side side);
std::string_view toRaw(MapProps::Billboard::Mount mount);
// Exact, case-sensitive: any other text gives none.
std::optional<MapProps::Side> propSideFromRaw(std::string_view raw);
std::optional<MapProps::Billboard::Mount> billboardMountFromRaw(std::string_view raw);

} // namespace rovancore

template <> struct std::hash<rovancore::MapProps::Thing> {
    std::size_t operator()(const rovancore::MapProps::Thing& thing) const noexcept { return thing.hash(); }
};
