// The landmark book (landmarks.json): named landmark kinds with their turning parts, placing rule,
// road signs and picture board, the boats, an avenue from one kind to another, the heights, single
// placed models and set-piece sites; and the reader of the fixed-length number lists that every
// vector of the book (and the village book) passes through. The strict reader refuses a file with
// its first fault, in a fixed order; the check holds the book against the rest of the package. The
// element readers are in LandmarkReading.hpp. Plain values; any thread.
#pragma once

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
#include <vector>

namespace rovancore {

class JSONValue;

struct LandmarkBook {
    using Vec2 = std::array<double, 2>;
    using Vec3 = std::array<double, 3>;
    using Vec4 = std::array<double, 4>;

    // The most a component of a read vector may be, either way.
    static constexpr double mostComponent = 100'000;

    // A road sign beside a landmark.
    struct Sign {
        std::string style; // a style of the package's sign kit (signs.json)
        std::string text;  // 1–80 characters
        Vec3 at{};
        double yaw = 0;
        Vec2 size{};
        std::vector<std::string> routes; // ids of the map's routes, up to 32

        bool operator==(const Sign&) const = default;
    };

    // A picture board: pictures from textures/ and a program of slides.
    struct Board {
        struct Slide {
            enum class Case : std::uint8_t { picture, go, standing, here, billboard };
            Case which = Case::go;
            std::int64_t number = 0; // the picture's, 0 to pictures() - 1; 0 for every other case

            static Slide picture(std::int64_t n) { return {Case::picture, n}; }
            static Slide of(Case which) { return {which, 0}; }
            bool operator==(const Slide&) const = default;
        };

        std::vector<std::string> textures; // name.png in textures/, up to 16
        std::int64_t frames = 1;           // pictures to a texture, 1–8
        std::vector<Slide> program;        // 1–64 slides, in file order
        double dwell = 4;                  // seconds, 0.5–600
        std::string here;                  // up to 40 characters
        Vec3 centre{};
        double range = 900;

        // The board's pictures are numbered 0 to pictures() - 1.
        std::int64_t pictures() const noexcept { return static_cast<std::int64_t>(textures.size()) * frames; }
        bool operator==(const Board&) const = default;
    };

    // A turning part of a landmark's model.
    struct Turn {
        std::vector<double> periods; // seconds a turn, 1–64 values, each 0.5–86,400
        std::vector<double> phases;  // 0–64 values, each 0–1
        bool vertical = false;       // axis "y" (upright); else "z", the way the landmark faces
        double direction = 1;        // 1 or -1
        double facing = 0;           // degrees, -360–360

        // periods[i mod n]. A read turn has a period; one made with none gives 0.
        double period(std::size_t i) const noexcept;
        // phases[i mod n], or 0 when there are none.
        double phase(std::size_t i) const noexcept;
        bool operator==(const Turn&) const = default;
    };

    enum class Placing : std::uint8_t {
        spot,
        faceRoad,
        faceAway,
        riverFront,
        facesRiver,
        ship,
        onRoad,
        building
    };
    static constexpr std::array<Placing, 8> allPlacings = {
        Placing::spot,       Placing::faceRoad, Placing::faceAway, Placing::riverFront,
        Placing::facesRiver, Placing::ship,     Placing::onRoad,   Placing::building};
    // The rule's name as the file writes it ("faceAway").
    static std::string_view rawValue(Placing placing) noexcept;
    // The rule of exactly that name (case matters), or none.
    static std::optional<Placing> placing(std::string_view raw) noexcept;

    // A landmark kind.
    struct Landmark {
        std::optional<std::string> model;                                    // a model reference
        std::map<std::string, Turn, std::less<>> turn;                       // by part name
        std::map<std::string, std::vector<std::string>, std::less<>> fitted; // route id to 1–64 models
        std::optional<std::string> table;                                    // a model reference
        std::optional<std::string> herd; // a herd of the base library's herd book
        std::vector<Vec4> footprint;     // boxes: centre, then half extents of 0 or more
        Placing place = Placing::spot;
        std::optional<std::string> from; // the kind a faceAway landmark turns from
        double gap = 0;
        Vec2 side{1, 0};
        std::optional<std::string> building; // the map's building, for the building rule
        Vec2 margin{2.5, 6};
        double shift = 4;
        bool river = false;
        bool footings = true;
        bool sight = true;
        double clearTrees = 0; // metres, 0–2,000
        bool skyscraper = false;
        bool cluster = false;
        std::vector<Sign> signs;
        std::optional<Board> board;

        bool operator==(const Landmark&) const = default;
    };

    // A single model at a fixed point of the map; none of its numbers is limited.
    struct Placed {
        std::string model;              // a model reference
        std::optional<std::string> far; // a model reference
        std::vector<std::string> routes;
        Vec2 at{};
        double y = 0;
        double yaw = 0;
        bool table = true;

        bool operator==(const Placed&) const = default;
    };

    // A set-piece site: a kind with a model, set down at a point.
    struct Site {
        std::string kind;
        Vec2 at{};               // metres from the map's origin, each within 1,000 km
        std::optional<double> y; // metres, within 20 km
        double lift = 0;         // metres, within 1,000
        double yaw = 0;          // degrees, within 3,600
        double height = 10;      // metres, 0–2,000
        std::vector<std::string> routes;
        // Up to 16 named paths, each 2–4,096 points [x, y, height] within 100 km.
        std::map<std::string, std::vector<Vec3>, std::less<>> paths;

        bool operator==(const Site&) const = default;
    };

    // From one kind to another; the ends aren't limited.
    struct Avenue {
        std::string from;
        std::string to;
        double start = 0;
        double end = 0;

        bool operator==(const Avenue&) const = default;
    };

    struct Heights {
        double cap = 0;
        double share = 0;
        Vec2 cluster{};
        Vec2 skyscraper{};

        bool operator==(const Heights&) const = default;
    };

    // Names of the package's models, textures (name.png), routes or sign styles.
    using Names = std::set<std::string, std::less<>>;
    struct Checked; // what the check gives

    static constexpr std::string_view entry = "landmarks.json";
    static constexpr std::size_t maxBytes = 1'048'576;
    static constexpr std::size_t mostBoats = 64;
    static constexpr std::size_t mostPlaced = 4'096;
    static constexpr std::size_t mostSites = 1'024;

    std::map<std::string, Landmark, std::less<>> landmarks; // kinds by name
    std::vector<std::string> boats;                         // model references
    std::optional<Avenue> avenue;
    std::optional<Heights> heights;
    std::vector<Placed> placed; // in file order
    std::vector<Site> sites;    // in file order; each on a kind with a model

    LandmarkBook() = default;
    LandmarkBook(std::map<std::string, Landmark, std::less<>> landmarks, std::vector<std::string> boats);
    bool operator==(const LandmarkBook&) const = default;

    // The whole book, or a MapDecodeError at the JSON path of its first fault. Everything outside
    // the kinds comes first, then the kinds in ascending order of name, then each site's kind.
    static LandmarkBook read(std::span<const std::uint8_t> data);
    static LandmarkBook read(std::string_view data);

    // Reads landmarks.json and holds its models, textures, routes and sign styles against the
    // package; `signStyles` is none when the package has no sign kit that reads. A file that
    // doesn't read is one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Names& models, const Names& textures,
                         const Names& routes, const std::optional<Names>& signStyles);

    // Exactly `count` numbers, each within mostComponent, from the list at `path`. A wrong kind of
    // element fails at its own index before a wrong length or size fails at the list
    // ("expected 3 numbers").
    static std::vector<double> numbers(const JSONValue& value, const std::string& path, std::size_t count);

    // 1–64 bytes of ASCII letters, digits and "-". Unlike a wad name, capitals and a leading "-"
    // are allowed and "_" is not: kinds have always been written so.
    static bool isKind(std::string_view name) noexcept;
};

// What the check gives: the book when the file reads (even with issues), and every finding in the
// check's order.
struct LandmarkBook::Checked {
    std::optional<LandmarkBook> book;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
