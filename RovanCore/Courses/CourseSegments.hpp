// The pieces a course is made of: segments (stretches of one kind, grade and power target), the
// named climbs and efforts found over them, and forks, where the rider may leave the main road for
// an alternative way and rejoin it later. Plain values with their JSON forms; a course holds its
// own copies. Distances in metres, grades in percent, targets as fractions of FTP, durations in
// seconds.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// One stretch of a course.
struct Segment {
    enum class Kind : std::uint8_t { warmup, flat, climb, descent, effort, recovery, cooldown };

    Kind kind = Kind::flat;
    double length = 0;
    double grade = 0;
    double targetPct = 0;
    double estDuration = 0;
    std::optional<std::string> label;
    std::optional<std::int64_t> rep;      // the repetition of an interval set this belongs to
    std::optional<std::int64_t> repCount; // repetitions in that set

    bool operator==(const Segment&) const = default;

    // Exact, case-sensitive: any other text gives none. (RaceSegment's kinds own the free
    // segmentKindFromRaw.)
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    // Required: kind, length, grade, targetPct, estDuration. Failures are MapDecodeErrors at the
    // member's path; other keys are ignored. The writer leaves absent optionals out.
    static Segment fromJSON(const JSONValue& value, std::string_view path = {});
    JSONValue toJSON() const;
};
inline constexpr std::array<Segment::Kind, 7> allSegmentKinds{
    Segment::Kind::warmup, Segment::Kind::flat,     Segment::Kind::climb,   Segment::Kind::descent,
    Segment::Kind::effort, Segment::Kind::recovery, Segment::Kind::cooldown};
std::string_view toRaw(Segment::Kind kind);

// A named climb or effort of a course.
struct CourseFeature {
    enum class Kind : std::uint8_t { climb, effort };

    std::int64_t id = 0; // its position among all the runs the course found
    Kind kind = Kind::climb;
    double start = 0;
    double end = 0;
    double avgGrade = 0;
    double estDuration = 0;
    std::optional<std::string> name;
    std::optional<std::int64_t> rep;
    std::optional<std::int64_t> repCount;

    double length() const { return end - start; }

    bool operator==(const CourseFeature&) const = default;

    static std::optional<Kind> kindFromRaw(std::string_view raw);

    static CourseFeature fromJSON(const JSONValue& value, std::string_view path = {});
    JSONValue toJSON() const;
};
std::string_view toRaw(CourseFeature::Kind kind);

// A place where the course offers an alternative way. Its choice moves once: undecided (no
// tookAlt) to taken (true) or passed (false).
struct CourseFork {
    std::int64_t id = 0;  // within its course; also selects the alternative road's profile
    double start = 0;     // where the roads part on the course as it now stands
    double baseStart = 0; // where they part on the course as first built, over whole laps; never moved
    double mainLength = 0;
    std::vector<Segment> altSegments;
    double altLength = 0;
    std::string mainTitle;
    std::string altTitle;
    std::int64_t mainClimbs = 0;
    std::int64_t altClimbs = 0;
    double mainAscent = 0;
    double altAscent = 0;
    std::int64_t altSide = 0; // negative: the alternative leaves to the left
    std::optional<bool> tookAlt;
    double u0 = 0; // where the alternative leaves the design's main line, as a fraction of the lap
    double u1 = 0; // where it rejoins

    // An undecided fork ends where its main way ends.
    double end() const { return tookAlt == true ? start + altLength : start + mainLength; }
    bool leftIsAlt() const { return altSide < 0; }

    bool operator==(const CourseFork&) const = default;

    // Every key is required but tookAlt (u0 and u1 included).
    static CourseFork fromJSON(const JSONValue& value, std::string_view path = {});
    JSONValue toJSON() const;
};

} // namespace rovancore

template <> struct std::hash<rovancore::Segment> {
    std::size_t operator()(const rovancore::Segment& segment) const;
};
template <> struct std::hash<rovancore::CourseFeature> {
    std::size_t operator()(const rovancore::CourseFeature& feature) const;
};
template <> struct std::hash<rovancore::CourseFork> {
    std::size_t operator()(const rovancore::CourseFork& fork) const;
};
