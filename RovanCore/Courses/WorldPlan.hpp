// The world of one built course: which kinds of country the road passes through and where, the
// biome of each fork's other road, and the ride's time of day and weather. Made deterministically
// from the course and the rider's scenery choice, so every build of one course with one choice
// gives one world; it also answers the biome weights at any distance, cross-faded over 700 m at
// each zone border. A plain value; any thread may use it.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/RegionField.hpp"
#include "RovanCore/Courses/Scenery.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

class Course;
struct CourseFork;

// t held to [0, 1], then 3t² − 2t³.
double smooth01(double t);

// False for mountain and time-trial courses, which run from one place to another.
bool isLoop(CourseType type);

struct WorldPlan {
    std::vector<BiomeZone> zones;              // ascending starts in metres along the course, the first at 0
    std::map<std::int64_t, Biome> branchBiome; // by fork id: the biome of the fork's other road
    TimeOfDay time = TimeOfDay::day;
    Weather weather = Weather::clear;
    bool isLoop = false;    // the route design's
    std::uint64_t seed = 0; // the course request's

    // The width of the cross-fade centred on every zone start, metres.
    static constexpr double blend = 700;

    // The plan of a course for the rider's choice: from the request's route (the library's design,
    // else its automatic one), type and seed, the course's length and its forks.
    static WorldPlan make(const Course& course, const SceneryChoice& choice);
    // The same from the pieces make reads. `lapLength` is the design's lap length in metres, read
    // only when the design follows its regions.
    static WorldPlan make(const RouteDesign& design, const CourseRequest& request, double totalLength,
                          std::span<const CourseFork> forks, const SceneryChoice& choice, double lapLength);

    // The biome of the last zone starting at or before x; the first zone's before every zone (or
    // for NaN); village with no zones.
    Biome dominant(double x) const { return dominant(zones, x); }
    static Biome dominant(std::span<const BiomeZone> zones, double x);
    // Each zone weighs its rise times its fall over the 700 m around its borders (in double),
    // added into its float lane; the lanes are divided by their sum in lane order. No weight at
    // all puts 1 on the first zone's biome, or on village with no zones.
    BiomeWeights weights(double x) const;
    // The distinct biomes of the zones and the forks' roads, in raw order.
    std::vector<Biome> biomes() const;
    bool hasWater() const;
    // The only biome is mars.
    bool isMars() const;
    std::string weatherTitle() const;
    // The zones' biome titles in order, each run of one title once, joined with " → ".
    std::string summary() const;

    bool operator==(const WorldPlan&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

} // namespace rovancore
