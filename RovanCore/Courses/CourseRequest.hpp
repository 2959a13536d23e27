// The words in which a course is asked for: the kind of course, the interval session of an
// interval course, how hard the ride is, and the request that bundles them with a duration, a seed,
// a map and a solo-ride plan. Plain values; the raw texts are file and launch-flag vocabulary
// (stored ride setups, the course types a route suits, special events), so they never change.
#pragma once

#include "RovanCore/Courses/SoloModes.hpp"
#include "RovanCore/Support/EnumCases.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct RouteDesign;

enum class CourseType : std::uint8_t {
    flat,
    rolling,
    hilly,
    mountain,
    intervals,
    timeTrial,
    crit,
    hillRepeats,
    granFondo,
    recovery
};
inline constexpr auto allCourseTypes = casesThrough<CourseType::recovery>();
// The case name ("timeTrial"): also the type's id.
std::string_view toRaw(CourseType type);
// Exact, case-sensitive: any other text gives none.
std::optional<CourseType> courseTypeFromRaw(std::string_view raw);
std::string title(CourseType type);
std::string tagline(CourseType type);
// Courses of the type count their efforts rather than their climbs.
bool countsEfforts(CourseType type);

enum class IntervalStyle : std::uint8_t {
    sweetSpot,
    threshold,
    vo2,
    overUnders,
    sprints,
    pyramid,
    tempo,
    microBursts
};
inline constexpr auto allIntervalStyles = casesThrough<IntervalStyle::microBursts>();
std::string_view toRaw(IntervalStyle style);
std::optional<IntervalStyle> intervalStyleFromRaw(std::string_view raw);
// microBursts is "40/20s" in every language.
std::string title(IntervalStyle style);
std::string detail(IntervalStyle style);

enum class Intensity : std::uint8_t { easy, moderate, hard };
inline constexpr auto allIntensities = casesThrough<Intensity::hard>();
std::string_view toRaw(Intensity intensity);
std::optional<Intensity> intensityFromRaw(std::string_view raw);
std::string title(Intensity intensity);
// What the course generator multiplies the terrain it draws by.
double terrainScale(Intensity intensity);
// What it multiplies the targets of interval sessions by.
double intervalScale(Intensity intensity);

// What course to build. The route design it is ridden on comes from the map library: the design
// named by mapID, or the library's own choice for the type and seed ("auto" names no design).
struct CourseRequest {
    CourseType type = CourseType::hilly;
    IntervalStyle intervalStyle = IntervalStyle::threshold;
    std::int64_t durationMin = 45; // riding time asked for
    Intensity intensity = Intensity::moderate;
    std::uint64_t seed = 7; // of every seeded draw made for the course
    std::string mapID = "auto";
    bool isLap = false; // ridden as laps of the route design
    std::optional<SoloPlan> solo;

    bool operator==(const CourseRequest&) const = default;

    // The route design to ride: the map library's design of id mapID, else the library's automatic
    // choice for the type and seed under the automatic world. Returned as the library holds it;
    // none only when the library has no built-in designs.
    std::shared_ptr<const RouteDesign> design() const;

    // Every key may be missing or null (the default stays); a present one must have its field's
    // type, else MapDecodeError at its path. "solo" never fails the read: a value that is no plan
    // gives none. Other keys are ignored.
    static CourseRequest fromJSON(const JSONValue& value, std::string_view path = {});
    // Seven keys, plus "solo" when there is a plan. The seed is an exact integer: write it with the
    // pretty or the compact writers (the canonical one rounds integers beyond 2^53).
    JSONValue toJSON() const;
};

} // namespace rovancore

template <> struct std::hash<rovancore::CourseRequest> {
    std::size_t operator()(const rovancore::CourseRequest& request) const;
};
