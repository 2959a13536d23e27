// One lap of a route design made ridable: the design's legs as course segments, the forks with
// their alternative roads, the elevation profiles of every road, the timed climbs and sprints, the
// drawn line of the lap, and the physics fingerprint: a short hash of everything that decides how
// fast the lap rides, which enters every race id. Peers agree on a race only when they built the
// same lap, so building is deterministic to the bit and the fingerprint's text is written without
// the C locale.
// Laps come from MapLap::of, which builds a design's lap once and keeps it in a process-wide cache
// keyed by the design id as given. Laps of built-in designs stay for the life of the process; laps
// of other designs are kept up to cacheLimit, the least recently used dropped first, so a design
// changed under the same id keeps its first lap only while that lap stays cached. Checks that
// must see a design as it is now build with uncached. A lap never changes once built: any thread
// may read it.
#pragma once

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"
#include "RovanCore/Courses/RoadProfile.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rovancore {

class MapLap {
public:
    using Shared = std::shared_ptr<const MapLap>;
    using Point = RouteDesign::Point;

    static constexpr double referenceMass = 84;   // kg, rider and bike, of every estimated duration
    static constexpr double referencePower = 250; // W, of every estimated duration
    static constexpr std::int64_t drawnSamples = 1600;
    static constexpr int fingerprintVersion = 3;
    // Laps of designs that are not built in kept at most in the cache.
    static constexpr std::size_t cacheLimit = 64;

    // A place on the lap: line -1 the main road, s metres from the lap's start; line k the
    // alternative road of fork k, s metres from where it leaves the main road.
    struct Position {
        std::int64_t line = -1;
        double s = 0;
        bool lapped = false; // the move crossed the lap's end
        bool operator==(const Position&) const = default;
    };

    // The design's lap, from the cache or newly built. Never fails.
    static Shared of(const RouteDesign& design);
    static Shared of(std::shared_ptr<const RouteDesign> design);
    // The lap of the design with that network index in the map library; null when there is none.
    static Shared ofIndex(std::int64_t index);
    // The design's lap built now, neither read from nor stored in the cache.
    static Shared uncached(const RouteDesign& design);
    // How many laps the cache holds, and how many of those are pinned (built-in designs).
    static std::size_t cachedCount();
    static std::size_t pinnedCount();

    const RouteDesign& design() const { return *design_; }
    const Course& course() const { return course_; }
    double length() const { return length_; }
    const std::vector<CourseFork>& forks() const { return forks_; }
    // For each fork id, the course with that fork's alternative taken.
    const std::map<std::int64_t, Course>& altCourses() const { return altCourses_; }
    const LapRoad& road() const { return road_; }
    const std::vector<RaceSegment>& segments() const { return segments_; }
    // 16 lower-case hex digits.
    const std::string& physicsHash() const { return physicsHash_; }
    // The design's line at 1600 samples, in design units.
    const RouteDesign::Line& drawn() const { return drawn_; }

    // Whether the two laps ride exactly alike: length, segments, forks, timed segments and wind,
    // every number compared exactly (a NaN equals nothing, 0.0 and -0.0 differ in the timed
    // segments' bounds).
    bool ridesLike(const MapLap& other) const;

    // Geometry of the built lap. A line naming no fork counts as the main road.
    double lineLength(std::int64_t line) const;
    // Percent over the 20 m centred on s; on a fork's road s is clamped to that road.
    double grade(std::int64_t line, double s) const;
    // The main-road distance matching a place: along a fork's road, progress maps proportionally
    // onto the stretch of main road it replaces.
    double mainEquivalent(std::int64_t line, double s) const;
    // The place reached by moving d metres (at most one lap) from a place, taking the alternative
    // of every fork whose id is in alt.
    Position advance(std::int64_t line, double s, double d, const std::set<std::int64_t>& alt) const;
    // The unit direction of travel at a main-road distance, in design units; (0, -1) where the line
    // has no direction.
    Point heading(double s) const;
    // The signed crosswind in m/s at a main-road distance for a unit heading; 0 outside the wind
    // zones (and beyond the first lap).
    double crosswind(double s, Point heading) const;
    // The street at a main-road distance; none without streets or on a lap of no length.
    std::optional<std::string> roadName(double s) const;

private:
    struct Plan;
    MapLap(std::shared_ptr<const RouteDesign> design, Plan plan);
    static Shared build(std::shared_ptr<const RouteDesign> design);
    const CourseFork* fork(std::int64_t id) const;
    Position onMain(double from, double to, const std::set<std::int64_t>& alt) const;

    std::shared_ptr<const RouteDesign> design_;
    RouteDesign::Line drawn_;
    double length_ = 0;
    std::vector<CourseFork> forks_;
    LapRoad road_;
    Course course_;
    std::map<std::int64_t, Course> altCourses_;
    std::vector<RaceSegment> segments_;
    std::string physicsHash_;
};

} // namespace rovancore
