/*
 * Picks the timed climbs and sprints out of a course's features, builds the text keys that
 * identify a course and a place on it, and converts segment results to and from JSON.
 * segmentRecordKey joins the parts: segmentPlace turns a segment's start into a line and a
 * position, which is rounded, folded into one lap on a road's main line, and appended to
 * recordKey. The kind's text form from toRaw serves both the hashes and the JSON, and
 * segmentKindFromRaw reads it back.
 */
#include "RovanCore/Courses/RaceSegment.hpp"

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovancore {

// Anything but kom becomes "sprint", so a further kind needs a case here and in
// segmentKindFromRaw.
std::string_view toRaw(RaceSegment::Kind kind) {
    return kind == RaceSegment::Kind::kom ? "kom" : "sprint";
}

std::optional<RaceSegment::Kind> segmentKindFromRaw(std::string_view raw) {
    if (raw == "kom") return RaceSegment::Kind::kom;
    if (raw == "sprint") return RaceSegment::Kind::sprint;
    return std::nullopt;
}

std::size_t RaceSegment::hash() const {
    return ValueHash::of(id, std::string(toRaw(kind)), name, start, end);
}

std::size_t SegmentResult::hash() const {
    return ValueHash::of(id, std::string(toRaw(kind)), name, time, previousBest, leaderName, leaderTime,
                         wonOverall);
}

JSONValue SegmentResult::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members{{"id", JSONValue(id)},
                                                           {"kind", JSONValue(toRaw(kind))},
                                                           {"name", JSONValue(name)},
                                                           {"time", JSONValue(time)}};
    addIfPresent(members, "previousBest", previousBest);
    addIfPresent(members, "leaderName", leaderName);
    addIfPresent(members, "leaderTime", leaderTime);
    members.emplace_back("wonOverall", JSONValue(wonOverall));
    return JSONValue::makeObject(std::move(members));
}

SegmentResult SegmentResult::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    SegmentResult result;
    result.id = fields.int64("id");
    const std::string kind = fields.string("kind");
    const auto parsed = segmentKindFromRaw(kind);
    if (!parsed) throw MapDecodeError(fields.at("kind"), "expected kom or sprint, found \"" + kind + "\"");
    result.kind = *parsed;
    result.name = fields.string("name");
    result.time = fields.number("time");
    result.previousBest = fields.optNumber("previousBest");
    result.leaderName = fields.optString("leaderName");
    result.leaderTime = fields.optNumber("leaderTime");
    result.wonOverall = fields.boolean("wonOverall");
    return result;
}

std::vector<RaceSegment> Course::raceSegments() const {
    std::vector<RaceSegment> out;
    for (const CourseFeature& feature : features()) {
        const double length = feature.end - feature.start;
        std::optional<RaceSegment::Kind> kind;
        // A climb shorter than 500 yields nothing and is not tried as a sprint. Other features
        // must be no longer than 1500, and the emptiness test has to come before segments() is
        // indexed.
        if (feature.kind == CourseFeature::Kind::climb) {
            if (length >= 500.0) kind = RaceSegment::Kind::kom;
        } else if (!feature.rep && length <= 1500.0 && feature.start >= raceStart() && !segments().empty() &&
                   segments()[segmentIndex(feature.start + 1.0)].targetPct >= 1.0) {
            // A course without segments has no target to test, so no sprints.
            kind = RaceSegment::Kind::sprint;
        }
        if (!kind) continue;
        std::string name;
        // The fallback names are translated and so vary with the language; the record keys leave
        // the name out.
        if (feature.name)
            name = *feature.name;
        else if (*kind == RaceSegment::Kind::kom)
            name = tr("Climb", "The default name of a timed climb (king of the mountains) on a course.");
        else
            name = tr("Sprint", "The default name of a timed sprint on a course.");
        out.push_back({feature.id, *kind, std::move(name), feature.start, feature.end});
    }
    return out;
}

std::string Course::recordKey() const {
    const CourseRequest& r = request();
    if (!r.solo)
        return std::string(toRaw(r.type)) + "|" + std::string(toRaw(r.intervalStyle)) + "|" +
               std::to_string(r.durationMin) + "|" + std::string(toRaw(r.intensity)) + "|" +
               std::to_string(r.seed);
    // Laps are part of a race's key, so 3 and 5 laps of one map have different keys, such as
    // "solo|race|loop|3".
    switch (r.solo->mode) {
    case SoloMode::justRide:
        return "solo|ride|" + r.mapID;
    case SoloMode::race:
        return "solo|race|" + r.mapID + "|" + std::to_string(r.solo->raceLaps);
    case SoloMode::workout:
        break;
    }
    return "solo|workout|" + r.solo->workoutID;
}

Course::Place Course::segmentPlace(double x) const {
    if (road()) return place(x);
    std::vector<const CourseFork*> ordered;
    for (const CourseFork& fork : forks())
        ordered.push_back(&fork);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CourseFork* a, const CourseFork* b) { return a->start < b->start; });
    // Example: a taken fork starts at 1000 with altLength 700 and mainLength 500. An x of 1200
    // gives the fork's id and 200; an x of 2000 gives line -1 and 2000 - 200 = 1800, the position
    // the same spot has without the detour. The break below relies on the sorting above.
    double detour = 0;
    for (const CourseFork* fork : ordered) {
        if (fork->tookAlt != true) continue;
        if (fork->start > x) break;
        if (x < fork->start + fork->altLength) return {fork->id, x - fork->start};
        detour += fork->altLength - fork->mainLength;
    }
    return {-1, x - detour};
}

std::optional<std::string> Course::segmentRecordKey(const RaceSegment& segment) const {
    const Place at = segmentPlace(segment.start);
    // Rounds to hundredths first, then to a whole number: 1234.496 becomes 1234.5 and then 1235,
    // where a single rounding would give 1234.
    const double whole = std::round(std::round(at.s * 100) / 100);
    // Only finite places within 64-bit whole numbers have a key.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Converting a double outside the 64-bit range to an integer is undefined, so this must
    // precede the cast. -2^63 itself fits, 2^63 does not.
    if (!std::isfinite(whole) || whole >= limit || whole < -limit) return std::nullopt;
    auto m = static_cast<std::int64_t>(whole);
    if (at.line == -1 && road() && road()->length > 0) {
        const double rounded = std::round(road()->length);
        // At least 1, since a length below 0.5 rounds to 0 and a remainder by 0 is undefined. With
        // a lap of 5000, 12345 becomes 2345 and -100 becomes 4900.
        const std::int64_t lap = rounded >= limit
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : std::max<std::int64_t>(1, static_cast<std::int64_t>(rounded));
        // The remainder lies within (-lap, lap), so adding lap to a negative one cannot overflow.
        m %= lap;
        if (m < 0) m += lap;
    }
    return recordKey() + "|seg@" + std::to_string(at.line) + "|" + std::to_string(m);
}

} // namespace rovancore
