// The book of moving life of a map package (life.json): movers that drift about a spot, circle a
// centre or follow a path; placements of the base library's flocks; moving things whose every copy
// pops, rolls or grazes; and keyframed timelines. The strict reader refuses a file with its first
// fault; the one motion computed here is the grazing pose, a pure function of its settings, a time
// and a seed. Plain values and pure functions; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapIssue.hpp"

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

class JSONFields;
class JSONValue;

struct LifeBook {
    using Vec2 = std::array<double, 2>;
    using Vec3 = std::array<double, 3>;
    using Colour = Atmosphere::Colour; // linear RGB, 0–1
    // Material name to the colour each copy takes.
    using Tint = std::map<std::string, Colour, std::less<>>;

    static constexpr std::size_t maxBytes = 4'194'304;
    // Movers, flocks and timelines together; moving things are not counted.
    static constexpr std::size_t maxMovers = 512;
    // The most points of one path.
    static constexpr std::size_t maxPoints = 4'000;

    // How a thing's height is given. `by` is the height itself for `at` (metres, within 20,000) and
    // the metres above what the case names for the others.
    struct Height {
        enum class Case : std::uint8_t {
            at,      // metres
            surface, // above the ground or water under it
            water,   // above the water
            clear,   // over the ground, not lower than `least`
        };
        Case which = Case::at;
        double by = 0;
        double least = 0; // clear only

        static Height at(double metres) { return {Case::at, metres, 0}; }
        static Height surface(double by) { return {Case::surface, by, 0}; }
        static Height water(double by) { return {Case::water, by, 0}; }
        static Height clear(double by, double least) { return {Case::clear, by, least}; }
        bool operator==(const Height&) const = default;
    };

    // Drifting about a centre on three slow waves.
    struct Drift {
        Vec2 centre{};
        Vec2 reach{}; // metres, 0–50,000 each way
        double rise = 0;
        Vec3 periods{};
        Vec3 phases{};
        bool operator==(const Drift&) const = default;
    };

    // Circling a centre on an ellipse.
    struct Circuit {
        Vec2 centre{};
        Vec2 radii{}; // metres, above 0 and at most 50,000
        double period = 0;
        double phase = 0;
        bool clockwise = true;
        bool operator==(const Circuit&) const = default;
    };

    // Following a path of points, or the paths of the map's set pieces.
    struct Path {
        std::vector<Vec3> points;        // x, y and a height (0 where the file gave none)
        bool heights = false;            // some point carried its own height
        bool closed = true;              // a loop
        bool smooth = false;             // rounded between the points
        std::optional<double> speed;     // metres a second
        std::optional<double> period;    // seconds a lap
        std::vector<std::string> follow; // path names of the set pieces (landmarks.json's sites)
        bool operator==(const Path&) const = default;
    };

    using Motion = std::variant<Drift, Circuit, Path>;

    struct Bob {
        double height = 0;
        double period = 0;
        double phase = 0;
        bool operator==(const Bob&) const = default;
    };

    struct Lean {
        double angle = 0;
        double sway = 0;
        bool operator==(const Lean&) const = default;
    };

    struct Mover {
        std::optional<std::string> name;
        std::string model;       // a model reference (MapProps::validRef)
        std::vector<Tint> tints; // one map for every copy alike, or 1–64 taken by the copies in turn
        double scale = 1;
        std::vector<std::string> routes;
        std::int64_t count = 1; // copies spaced along a path; 1 for the other motions
        Motion motion{Drift{}};
        Height height;
        std::optional<double> spin;
        std::optional<double> facing;
        std::optional<Bob> bob;
        std::optional<Lean> lean;
        bool operator==(const Mover&) const = default;
    };

    // A flock kind of the base library's flocks.json set at a spot.
    struct Flock {
        std::string flock; // the kind
        Vec2 at{};
        Height height;
        double radius = 0;
        double slower = 0;
        double phase = 0;
        std::uint64_t seed = 0;
        std::vector<std::string> routes;
        std::optional<std::string> name;
        bool operator==(const Flock&) const = default;
    };

    // A grazing animal: it walks from spot to spot of a circle about its home spot and stands at
    // each for a while, head down. Walk k (any 64-bit number) leads from spot k - 1 to spot k, and
    // every choice is a stateless hash of the seed, k and a stream, so any time's pose is found
    // without replaying the walks before it.
    struct Graze {
        // The seconds a stand lasts at the least, and the most the walks' timing may stretch it.
        struct Pause {
            double least = 0;
            double most = 0;
            bool operator==(const Pause&) const = default;
        };

        struct Pose {
            double x = 0; // metres from the home spot on the ground plane
            double z = 0;
            double yaw = 0;       // radians; 0 faces -z
            double dip = 0;       // radians the head is lowered
            bool walking = false; // turning or walking, as against standing at a spot
            bool operator==(const Pose&) const = default;
        };

        double radius = 0; // metres, 0.1–100
        double pace = 0;   // metres a second, 0.05–10
        Pause pause;       // seconds, 0–3,600
        double dip = 40;   // degrees, 0–90

        // Radians a second.
        static constexpr double turnRate = 2;

        bool operator==(const Graze&) const = default;

        // The longest a walk takes: across the whole circle, after a half turn.
        double longestWalk() const;
        // The settings hold the reader's ranges. A time that is not finite, or so far out that its
        // walk number leaves 64 bits, gives the home pose {0, 0, 0, 0, false}.
        Pose pose(double t, std::uint64_t seed) const;
        // The spot walk k leads to, (x, z) within the circle.
        Vec2 spot(std::uint64_t seed, std::int64_t k) const;
        // The second walk k begins.
        double start(std::uint64_t seed, std::int64_t k) const;
    };

    struct Pop {
        double depth = 0;
        double period = 0;
        double hidden = 0; // the share of the period spent out of sight
        bool operator==(const Pop&) const = default;
    };

    struct Roll {
        double distance = 0;
        double period = 0;
        double radius = 0;
        bool operator==(const Roll&) const = default;
    };

    using Way = std::variant<Pop, Roll, Graze>;

    // Every copy of a model moving on its own.
    struct Moving {
        std::string model;
        Way way{Pop{}};
        bool operator==(const Moving&) const = default;
    };

    // A model whose named parts rise, fall, show and hide on a cycle.
    struct Timeline {
        struct Place {
            std::vector<std::string> routes; // none: every route that no other place names
            Vec2 at{};
            bool operator==(const Place&) const = default;
        };

        struct Start {
            enum class Case : std::uint8_t { clock, near };
            Case which = Case::clock;
            double near = 0; // metres, for Case::near
            bool operator==(const Start&) const = default;
        };

        struct Key {
            enum class Ease : std::uint8_t { linear, in, out };
            double at = 0;   // seconds into the cycle
            double lift = 0; // metres
            Ease ease = Ease::linear;
            bool operator==(const Key&) const = default;
        };

        struct Stretch {
            double above = 0; // metres
            double by = 1;    // times as long
            bool operator==(const Stretch&) const = default;
        };

        struct Part {
            std::string part; // a part of the model file
            std::optional<std::string> with;
            std::vector<Key> keys;
            std::vector<Vec2> shown; // spans [from, to) of the cycle
            std::optional<double> hideAbove;
            std::optional<Vec2> flicker; // [size, by]
            std::optional<Stretch> stretch;
            bool additive = false;
            bool operator==(const Part&) const = default;
        };

        struct Effect {
            std::string kind; // "dust"
            std::optional<std::string> with;
            std::optional<double> below;
            Colour colour{};
            double opacity = 1;
            double radius = 0;
            double rate = 0;
            double size = 0;
            double life = 0;
            double speed = 0;
            bool operator==(const Effect&) const = default;
        };

        std::string model;
        std::vector<Place> places;
        double yaw = 0;
        double period = 0; // seconds
        Start start;
        std::vector<Part> parts;
        std::vector<Effect> effects;
        std::optional<std::string> name;
        std::map<std::string, double, std::less<>> moments; // seconds into the cycle
        bool operator==(const Timeline&) const = default;

        // The spot on `route`: the first place naming it, else the first place naming no route;
        // none when neither is found.
        std::optional<Vec2> placeOn(std::string_view route) const;
        // A part's lift in metres at `t` seconds into the cycle: the first key's before it, the last
        // key's from the last on, and between neighbours eased by the later key; 0 without keys.
        static double lift(std::span<const Key> keys, double t);
        // Whether a part with these spans [from, to) is shown at `t`; always without spans.
        static bool within(std::span<const Vec2> spans, double t);
    };

    // What a package holds, for the check: model names (models/<name>.obj) or route ids.
    using Names = std::set<std::string, std::less<>>;
    struct Checked; // what the check gives

    static constexpr std::string_view entry = "life.json";

    std::vector<Mover> movers;
    std::vector<Flock> flocks;
    std::vector<Moving> moving;
    std::vector<Timeline> timelines;

    bool operator==(const LifeBook&) const = default;

    // Every function below throws a MapDecodeError at the JSON path of the first fault.

    // The whole book. The byte cap comes before the parse; the cap on movers, flocks and timelines
    // after every element and the document's own keys, so a bad element deep in a long list is
    // reported before the count.
    static LifeBook read(std::span<const std::uint8_t> data);
    static LifeBook read(std::string_view data);

    // One element of each list, at its path (movers[3]). The reader of "moving" takes another name
    // than its list, which a member function may not share.
    static Mover mover(const JSONValue& value, const std::string& path);
    static Flock flock(const JSONValue& value, const std::string& path);
    static Moving movingThing(const JSONValue& value, const std::string& path);
    static Timeline timeline(const JSONValue& value, const std::string& path);
    // The member `key`: spans [from, to] with 0 <= from < to <= period; empty when absent.
    static std::vector<Vec2> spans(JSONFields& fields, std::string_view key, double period);

    // Reads life.json and holds every model reference without a ":" against `models` and every
    // route id against `routes`: movers (model, routes), flocks (routes), moving things (model),
    // then timelines (model, each place's routes). A missing id is reported each time it is named.
    // A file that doesn't read is one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Names& models, const Names& routes);

    // The field readers the whole book shares.

    // The required model reference under `key`.
    static std::string ref(JSONFields& fields, std::string_view key);
    // The point, when both numbers are finite and within 1,000 km of the map's origin.
    static Vec2 point(Vec2 p, const std::string& path);
    // Three numbers within [low, high]; absent or null, the fallback, or "is missing" without one.
    static Vec3 triple(JSONFields& fields, std::string_view key, std::optional<Vec3> fallback, double low,
                       double high);
    // The member "routes": route ids, not yet held against the map.
    static std::vector<std::string> routes(JSONFields& fields);
    static Height height(const JSONValue& value, const std::string& path);
    static Tint tints(const JSONValue& value, const std::string& path);
};

// What the check gives: the book when the file reads (even with issues), and every finding.
struct LifeBook::Checked {
    std::optional<LifeBook> book;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
