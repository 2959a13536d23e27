// A map's "map.json" in memory: who made it, its world (a square of flat ground in metres with
// optional terrain, scenery regions, rivers, landmarks, villages, further package files and a road
// network) and its ridable routes. Positions are metres in a flat plane, x east and y south;
// heights are metres; places along a route are fractions of the lap. The records check nothing:
// the reader enforces types and presence, the map checker the value rules.
// Every record is a plain value, equal when every field is (0 equals -0, a NaN equals nothing) and
// hashable alike (std::hash through ValueHash): lists hash their count first, optionals a presence
// mark.
#pragma once

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class JSONFields;

struct MapFile {
    using Point = JSONPoint;   // [x, y]
    using Point3 = JSONPoint3; // [x, y, height]

    // The format a newly made map gets, and the newest this build reads.
    static constexpr std::int64_t currentFormat = 1;
    static constexpr std::int64_t newestFormat = 2;
    // The `requires` names this build understands: none yet, so a map that lists any is refused.
    static std::span<const std::string_view> knownRequirements();

    struct Author {
        std::string name;
        std::optional<std::string> key; // Ed25519 public key, 64 lower-case hex digits
        bool operator==(const Author&) const = default;
        // The program's own record: "Rovan", no key.
        static const Author rovan;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    // A square in metres: `origin` is the corner with the smallest x and y, `size` the side.
    struct Box {
        Point origin;
        double size = 0;
        bool operator==(const Box&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;

        struct Metres {
            Point point;
            bool exact = false;
        };
        // (point - origin) / size, per coordinate.
        Point unit(Point metres) const;
        // The point in metres whose coordinates each have the fewest decimals that convert back
        // (through unit) to exactly the given unit coordinates; `exact` when both found one.
        Metres metres(Point unit) const;
    };

    struct Geo {
        Point origin; // [latitude, longitude] in degrees
        bool operator==(const Geo&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;

        // A latitude and longitude in degrees as map metres: x = cos(latitude0) * (longitude -
        // longitude0) * 111320, y = (latitude0 - latitude) * 110574, so north lies toward -y.
        Point metres(double latitude, double longitude) const;
    };

    // Where the height grid of "heights.png" lies (written under the terrain's "base").
    struct TerrainBase {
        Point origin;
        double cell = 0; // metres between neighbouring samples
        double low = 0;  // heights the lowest and highest sample value stand for
        double high = 0;
        bool operator==(const TerrainBase&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct TerrainRoughness {
        std::int64_t seed = 0;
        Point origin;
        double scale = 1;
        bool operator==(const TerrainRoughness&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Hill {
        Point centre;
        Point sigma; // spread along the two axes, metres
        double rotation = 0;
        double height = 0;
        bool operator==(const Hill&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Lake {
        std::optional<std::string> name;
        std::vector<Point> points;
        double level = 0;
        std::optional<double> bank;
        std::optional<double> depth;
        std::optional<std::string> shore; // "#rrggbb"
        bool operator==(const Lake&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Islet {
        Point at;
        double radius = 0;
        double height = 0;
        bool wooded = false;
        bool operator==(const Islet&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct SeaRock {
        Point at;
        double radius = 0;
        double height = 0;
        std::int64_t seed = 0;
        bool operator==(const SeaRock&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Terrain {
        double base = 0;
        std::vector<Hill> hills;
        std::vector<std::vector<Point>> coasts;
        std::vector<Lake> lakes;
        std::optional<TerrainBase> grid;
        std::vector<Islet> islets;
        std::vector<SeaRock> rocks;
        std::optional<double> snowline;
        std::optional<TerrainRoughness> roughness;
        bool operator==(const Terrain&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Region {
        std::string name;
        std::string biome;
        Point centre;
        double radius = 0;
        std::optional<std::string> flavour;
        bool operator==(const Region&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct River {
        std::optional<std::string> name;
        std::vector<Point> points;
        double width = 0;
        bool operator==(const River&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Landmark {
        std::string kind;
        Point at;
        double yaw = 0;
        bool operator==(const Landmark&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    // A junction of the road network.
    struct Node {
        std::string id;
        Point at;
        double height = 0;
        bool operator==(const Node&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Road {
        std::string name;
        std::string kind;
        std::string from; // junction ids
        std::string to;
        std::vector<Point3> points;
        std::optional<std::string> surface;
        bool operator==(const Road&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Network {
        std::vector<Node> nodes;
        std::vector<Road> roads;
        bool operator==(const Network&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    // A further file of the map's package; kind "city" marks a city a route can name.
    struct Lump {
        std::string name;
        std::string kind;
        std::string sha256;
        std::int64_t bytes = 0;
        bool operator==(const Lump&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Village {
        std::string name;
        std::string kind;
        Point centre;
        double radius = 0;
        std::optional<double> square;
        bool operator==(const Village&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct World {
        Box box;
        std::optional<Geo> geo;
        std::optional<Terrain> terrain;
        std::vector<Region> regions;
        std::vector<River> rivers;
        std::vector<Landmark> landmarks;
        std::optional<Network> network;
        std::vector<Lump> lumps;
        std::vector<Village> villages;
        bool followRegions = false;
        bool regionsFollowGround = false;
        std::optional<double> tightestBend;
        std::optional<bool> oneRoadBothWays; // absent means something of its own
        bool operator==(const World&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;

        // The world's object; `path` is where it sits in the file, for the errors.
        JSONValue json(std::string_view path = "world") const;

        // Reads one world at `path`; unknown keys become warnings, the first problem is thrown.
        static World read(const JSONValue& json, std::string_view path, std::vector<MapIssue>& warnings);
    };

    struct Leg {
        double length = 0;
        double grade = 0; // percent
        std::optional<std::string> name;
        std::string kind = "road"; // "road" or "sprint" are the kinds known
        bool operator==(const Leg&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;

        JSONValue json(std::string_view path = "") const;
        static Leg read(const JSONValue& json, std::string_view path, std::vector<MapIssue>& warnings);
    };

    struct Fork {
        double start = 0; // fractions of the lap where the other way leaves and rejoins
        double end = 0;
        std::vector<Point> points;
        std::vector<Leg> legs;
        std::optional<std::string> name;
        std::vector<std::string> nodes;
        bool operator==(const Fork&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Wind {
        double start = 0;
        double end = 0;
        double speed = 0; // metres a second
        double from = 0;  // degrees clockwise from north
        bool operator==(const Wind&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Street {
        double start = 0; // fraction of the lap from which the name holds
        std::string name;
        bool operator==(const Street&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;
    };

    struct Route {
        std::string id;
        std::optional<std::int64_t> index;
        std::string name;
        std::string blurb;
        std::vector<std::string> scenery;
        std::vector<std::string> suits;
        bool multiplayer = false;
        bool racing = true;
        bool labels = false;
        std::vector<TimeOfDay> time;  // empty means any
        std::vector<Weather> weather; // empty means any
        std::vector<Point> points;
        double startAt = 0;
        double startHeight = 0;
        std::vector<Leg> legs;
        std::vector<Fork> forks;
        std::vector<Wind> wind;
        std::vector<Street> streets;
        std::vector<std::string> nodes;
        std::optional<Box> box;
        std::optional<std::string> city;
        bool operator==(const Route&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;

        // The route's own box, else the world's.
        const Box& unitBox(const World& world) const { return box ? *box : world.box; }

        JSONValue json(std::string_view path = "") const;

        static Route read(const JSONValue& json, std::string_view path, std::vector<MapIssue>& warnings);
    };

    // Where a map came from, which decides the ids and data fields of its route designs: a
    // built-in pack by its name, or an added (downloaded) map by its content hash.
    struct Origin {
        enum class Kind : std::uint8_t { builtIn, added };
        Kind kind = Kind::builtIn;
        std::string pack;                      // builtIn
        std::vector<std::uint8_t> contentHash; // added: the SHA-256 of the map's content

        static Origin builtIn(std::string pack) { return {Kind::builtIn, std::move(pack), {}}; }
        static Origin added(std::vector<std::uint8_t> contentHash) {
            return {Kind::added, {}, std::move(contentHash)};
        }
        bool operator==(const Origin&) const = default;
    };

    // Whether a point in unit coordinates lies within sight of the box: strictly inside
    // (-0.03, 1.03) on both axes.
    static bool inSight(Point unit);

    std::int64_t format = currentFormat;
    std::vector<std::string> requires_; // "requires" (a C++ keyword)
    std::string id;
    std::string name;
    std::string blurb;
    std::int64_t version = 1; // maps built in code start at 1; the reader wants it written
    std::optional<std::string> created;
    Author author;
    std::optional<std::string> license;
    std::optional<std::string> credits;
    World world;
    std::vector<Route> routes;

    bool operator==(const MapFile&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // The object of "map.json": keys whose absence reads back as the same value are left out. Throws
    // MapDecodeError at the JSON path of a number that is NaN or an infinity.
    JSONValue json() const;
    // The RFC 8785 bytes of json(): what a package stores as its map.json, whose SHA-256 is the map's
    // identifier. Throws as json() does.
    std::vector<std::uint8_t> canonicalData() const;

    // Reads the bytes of a "map.json" strictly. Throws MapDecodeError: at "map.json" when the bytes
    // are not JSON, else at the JSON path of the first problem. Warnings (keys this build doesn't
    // know) are appended to `warnings`, and only when the read succeeds.
    static MapFile read(std::span<const std::uint8_t> data, std::vector<MapIssue>& warnings);
    static MapFile read(std::string_view data, std::vector<MapIssue>& warnings);
    // The same from an already parsed document.
    static MapFile fromJSON(const JSONValue& json, std::vector<MapIssue>& warnings);

    // The scenery of a route that names none, from the world's regions: every route point weighs
    // every region of a known biome word by exp(-2.2 d^2), d the distance over the radius (at least
    // 1 m); the words holding at least 15 % of all the weight, heaviest first (ties by word), at
    // most three. Empty when there is no weight to speak of.
    static std::vector<std::string> regionScenery(const World& world, const Route& route);

    // Appends one warning per key of `fields` that no read asked for, at its member path, in
    // ascending order of key.
    static void unknown(const JSONFields& fields, std::vector<MapIssue>& warnings);
};

} // namespace rovancore
