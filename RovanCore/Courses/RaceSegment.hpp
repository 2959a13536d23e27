// The timed segments of a course: climbs (king of the mountains) and sprints, found from the
// course's features, and one rider's result on a segment. Plain values; the course finds its own
// segments and their record keys (Course::raceSegments, Course::segmentRecordKey).
#pragma once

#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct RaceSegment {
    enum class Kind : std::uint8_t { kom, sprint };

    std::int64_t id = 0; // the course feature's id
    Kind kind = Kind::kom;
    std::string name;
    double start = 0; // metres from the course's start
    double end = 0;

    double length() const { return end - start; }
    bool operator==(const RaceSegment&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

// "kom" or "sprint".
std::string_view toRaw(RaceSegment::Kind kind);
// Exact, case-sensitive: any other text gives none.
std::optional<RaceSegment::Kind> segmentKindFromRaw(std::string_view raw);

// One rider's result on one segment of a ride.
struct SegmentResult {
    std::int64_t id = 0;
    RaceSegment::Kind kind = RaceSegment::Kind::kom;
    std::string name;
    double time = 0; // seconds
    std::optional<double> previousBest;
    std::optional<std::string> leaderName;
    std::optional<double> leaderTime;
    bool wonOverall = false;

    // A first ride of the segment, or strictly faster than the best before.
    bool isPB() const { return !previousBest || *previousBest > time; }

    bool operator==(const SegmentResult&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // Every field by its name, in field order, absent optionals left out.
    JSONValue toJSON() const;
    // Requires "id", "kind", "name", "time" and "wonOverall"; unknown keys are ignored. Throws
    // MapDecodeError.
    static SegmentResult fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
