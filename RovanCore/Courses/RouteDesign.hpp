// One ridable route as the course engine, the world planner and the panes see it: control points
// in design units (for a map's route, the map's box is the unit square), whether it is a loop,
// where the lap starts, forks, designed profile stretches, wind, streets, landmarks, lakes,
// terrain, and the look and cast of its map. Also the geometry every user of a design shares: the
// centripetal Catmull-Rom curve through the control points, the sampled line with cumulative
// lengths, points by fraction of length and the curve of a fork's other road.
// A plain value, compared and hashed over all its fields; built once and then only read, so any
// thread may read and sample any design.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/RegionField.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapFile.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Support/ValueHash.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

struct BotProfile;

struct RouteDesign {
    using Point = JSONPoint; // design units

    // A designed stretch of profile.
    struct Leg {
        enum class Kind : std::uint8_t { road, sprint };

        double metres = 0;
        double grade = 0; // percent
        std::optional<std::string> name;
        Kind kind = Kind::road;

        bool operator==(const Leg&) const = default;
        std::size_t hash() const { return ValueHash::of(metres, grade, name, kind); }
        using SelfHashed = void;

        static Leg flat(double metres, double grade) { return {metres, grade, std::nullopt, Kind::road}; }
        static Leg up(double metres, double grade, std::optional<std::string> name = std::nullopt) {
            return {metres, grade, std::move(name), Kind::road};
        }
        // Always downhill: the grade's magnitude, negated.
        static Leg down(double metres, double grade) {
            return {metres, -std::abs(grade), std::nullopt, Kind::road};
        }
        static Leg sprint(double metres, std::string name) {
            return {metres, 0, std::move(name), Kind::sprint};
        }
    };

    // A fork: another road that leaves the lap at u0 and rejoins it at u1 (fractions of the lap).
    struct SplitDesign {
        double u0 = 0;
        double u1 = 0;
        std::vector<Point> alt; // its own control points between the two junctions
        std::vector<Leg> altLegs;
        std::optional<std::string> altName;
        std::vector<std::string> altNodes;

        bool operator==(const SplitDesign&) const = default;
        std::size_t hash() const { return ValueHash::of(u0, u1, alt, altLegs, altName, altNodes); }
        using SelfHashed = void;
    };

    struct WindZone {
        double u0 = 0;
        double u1 = 0;
        double speed = 0;
        double fromDeg = 0; // where the wind blows from

        bool operator==(const WindZone&) const = default;
        std::size_t hash() const { return ValueHash::of(u0, u1, speed, fromDeg); }
        using SelfHashed = void;
    };

    struct StreetSpan {
        double u = 0; // where the street begins, as a fraction of the lap
        std::string name;

        bool operator==(const StreetSpan&) const = default;
        std::size_t hash() const { return ValueHash::of(u, name); }
        using SelfHashed = void;
    };

    struct DesignLake {
        std::optional<std::string> name;
        std::vector<Point> points; // outline, design units
        double level = 0;          // water height, metres
        std::optional<double> bank;
        std::optional<double> depth;
        std::optional<std::uint32_t> shore; // 0xRRGGBB

        bool operator==(const DesignLake&) const = default;
        std::size_t hash() const { return ValueHash::of(name, points, level, bank, depth, shore); }
        using SelfHashed = void;
    };

    struct LandmarkSpot {
        std::string kind;
        Point at;
        double yaw = 0;

        bool operator==(const LandmarkSpot&) const = default;
        std::size_t hash() const { return ValueHash::of(kind, at, yaw); }
        using SelfHashed = void;
    };

    // A sampled line: the points and the cumulative length at each, in design units.
    struct Line {
        std::vector<Point> pts;
        std::vector<double> cum;
    };

    std::string id; // the design's identity in the catalogue
    std::int64_t index = 0;
    std::string name;
    std::string blurb;
    bool isLoop = false;
    std::vector<Biome> lockedTo; // empty: any biome
    std::vector<CourseType> suits;
    std::vector<Point> points;
    std::vector<SplitDesign> splits;
    double startAt = 0;
    std::vector<Leg> legs;
    std::vector<WindZone> wind;
    std::optional<double> metresPerUnit;
    std::vector<Point> river;
    double riverWidth = 0;
    std::vector<LandmarkSpot> landmarks;
    std::optional<std::string> dataFile;
    Point dataLo{0, 0}; // data-space position = dataLo + point * dataSize
    double dataSize = 1;
    std::optional<Point> geoOrigin;
    std::vector<StreetSpan> streets;
    std::vector<std::string> nodes;
    double startHeight = 0;
    std::vector<DesignLake> lakes;
    std::optional<MapTheme> theme;
    std::vector<MapFile::Hill> hills;
    std::vector<std::vector<Point>> coasts;
    std::optional<double> snowline;
    bool racing = true;
    std::vector<MapSkin> skins;
    std::vector<MapCastRider> cast;
    std::vector<MapRegion> regions;
    bool followRegions = false;
    std::optional<double> tightestBend;
    bool oneRoadBothWays = false;
    bool labels = false;
    std::vector<TimeOfDay> routeTimes;
    std::vector<Weather> routeWeather;
    std::optional<MapFile::TerrainBase> terrainBase;
    std::optional<MapFile::TerrainRoughness> terrainRoughness;

    bool operator==(const RouteDesign&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // One route of a map as a design: points, forks, river and landmarks in unit coordinates of the
    // route's box (else the world's), legs and biomes by their words (unknown words dropped), the
    // city data of the route's lump. An explicit id wins over the route's. Never fails.
    static RouteDesign fromMap(const MapFile& file, const MapFile::Route& route,
                               std::optional<std::string> id = std::nullopt);
    // A latitude and longitude in degrees as map metres from the design's geo origin; none without.
    std::optional<Point> metres(double latitude, double longitude) const;

    // The first `count` riders of the map's cast as computer riders, in cast order, each dressed in
    // the first of the design's skins that bears its skin's name (none when no skin does).
    std::vector<BotProfile> castBots(std::int64_t count) const;
    // Whether riders keep the kit the map dresses them in: the design carries at least one skin.
    bool ridersKeepKit() const { return !skins.empty(); }

    // The route sampled along its curve (closed for a loop, rotated to start at startAt and closed
    // with a copy of its first sample), with cumulative lengths.
    Line polyline(std::int64_t samples) const;

    // The centripetal Catmull-Rom curve through the points: max(4, samples / segments) samples per
    // segment, each segment from its first control point up to (not including) the next; an open
    // curve ends on its last point. Fewer than two points come back unchanged.
    static std::vector<Point> catmullRom(std::span<const Point> points, bool closed, std::int64_t samples);
    // The open curve with 24 samples per point, at least 48.
    static std::vector<Point> catmullRomOpen(std::span<const Point> points);
    // The curve of a fork's other road, from the main line's point at u0 through its own points to
    // the main line's point at u1.
    static std::vector<Point> branch(const SplitDesign& split, const Line& main);
    // The point at a fraction (clamped to 0 ... 1) of the line's length; the origin for a line
    // without samples.
    static Point point(const Line& line, double fraction);

    // The street at a place on the lap (wrapping round it); none without streets.
    std::optional<std::string> roadName(double atFraction) const;
    // The titles of the locked biomes as one phrase; none when any biome goes.
    std::optional<std::string> sceneryTitle() const;
    bool allows(Biome biome) const;
    // The route's own times and weathers, else its theme's, else none (any).
    std::vector<TimeOfDay> allowedTimes() const;
    std::vector<Weather> allowedWeather() const;
    bool keepsTime() const { return !allowedTimes().empty(); }
    bool isTrueScale() const { return metresPerUnit.has_value(); }
    // Design units of a data-space position: (p - dataLo) / dataSize.
    Point unit(Point metres) const;
    RouteDesign notForRacing() const;
};

} // namespace rovancore
