// Feeds the input as JSON to the course reader (and to the readers of its parts, the request with
// its solo plan among them): nothing may crash, a refusal is a MapDecodeError, a course that reads
// answers every query at any distance (race segments and their record keys included), and what it
// writes reads back to the same JSON.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>

using namespace rovancore;

namespace {

void ask(const Course& course, double x) {
    volatile double sink = 0;
    const Course::Place place = course.place(x);
    sink = sink + place.s + course.elevation(x) + course.grade(x) + course.targetPct(x) +
           course.remainingTime(x);
    sink = sink + static_cast<double>(course.segmentIndex(x));
    if (!course.segments().empty()) sink = sink + course.segment(x).length;
    if (const auto* feature = course.featureContaining(x)) sink = sink + feature->start;
    if (const auto* feature = course.nextFeature(x)) sink = sink + feature->start;
    if (const auto* fork = course.nextFork(x)) sink = sink + fork->start;
}

// Rebuilding allocates a height sample per 5 m: only courses of a sane length are resolved.
bool small(const Course& course) {
    double total = 0;
    for (const auto& segment : course.segments())
        total += std::abs(segment.length);
    for (const auto& fork : course.forks())
        for (const auto& segment : fork.altSegments)
            total += std::abs(segment.length);
    return total < 1e6 && course.forks().size() < 64;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JSONValue document;
    try {
        document = JSONValue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JSONParseError&) {
        return 0;
    }
    try {
        const Course course = Course::fromJSON(document);
        const double total = course.totalLength();
        for (const double x : {-1e300, -25.0, 0.0, 0.5, 2.5, 7.0, total / 3, total - 0.25, total, total + 90,
                               1e300, std::numeric_limits<double>::infinity(), std::nan("")})
            ask(course, x);
        for (const auto& fork : course.forks())
            ask(course, fork.start);
        volatile double sink = course.minElevation() + course.maxElevation() + course.estimatedTSS();
        (void)sink;
        // The race segments and their record keys, and keys at the far places a reader can store.
        for (const RaceSegment& segment : course.raceSegments())
            (void)course.segmentRecordKey(segment);
        for (const double x : {-1e300, -1.5, 0.0, total, 9.2e18, 1e19, 1e300, std::nan("")})
            (void)course.segmentRecordKey(RaceSegment{0, RaceSegment::Kind::kom, "x", x, x + 1});
        std::string text;
        try {
            text = JSONEmit::orderedCompact(course.toJSON());
        } catch (const JSONWriteError&) {
            return 0; // a stored value overflowed to an infinity in a derived field
        }
        if (Course::fromJSON(JSONValue::parse(text)).toJSON() != course.toJSON()) std::abort();
        if (small(course) && !course.forks().empty()) {
            try {
                const Course taken = course.resolving(course.forks().front().id, true);
                ask(taken, taken.totalLength() / 2);
                (void)course.resolving(course.forks().back().id, false);
            } catch (const std::invalid_argument&) {
                // negative segment lengths are refused when rebuilt
            }
        }
    } catch (const MapDecodeError&) {
    }
    const auto each = [](const JSONValue& value) {
        try {
            // The request with its solo plan reads back from what it writes, under the same hash.
            const CourseRequest request = CourseRequest::fromJSON(value);
            const CourseRequest again =
                CourseRequest::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(request.toJSON())));
            if (again != request || std::hash<CourseRequest>{}(again) != std::hash<CourseRequest>{}(request))
                std::abort();
        } catch (const MapDecodeError&) {
        }
        try {
            const LapRoad road = LapRoad::fromJSON(value);
            volatile double sink = road.elevation(3, 12.5) + road.main.grade(-7);
            (void)sink;
        } catch (const MapDecodeError&) {
        }
    };
    each(document);
    if (document.isArray())
        for (const auto& element : document.elements())
            each(element);
    return 0;
}
