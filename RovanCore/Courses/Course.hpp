// The course a ride runs on: a named sequence of segments with everything a ride asks of it worked
// out once, at build: where each segment and lap starts, the race part, heights every 5 m, the named
// climbs and efforts, ascent and duration, and which forks lie on each lap when the course runs on
// laps of a route's road. Deciding a fork builds a new course; a course never changes in place.
// An immutable value: copy it freely between threads.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Courses/RaceSegment.hpp"
#include "RovanCore/Courses/RoadProfile.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class Course {
public:
    static constexpr double sampleStep = 5;      // metres between height samples
    static constexpr double startElevation = 40; // added to every road profile's height

    // A place on the road: a line (-1 the main road, else the id of the fork whose alternative road
    // it is) and a distance s along it; on the main line, within the current lap.
    struct Place {
        std::int64_t line = -1;
        double s = 0;
        bool operator==(const Place&) const = default;
    };

    // Builds the course. Throws std::invalid_argument when a segment length is negative or not
    // finite, or the lengths add up to no finite total. Pass a fresh id for a new course.
    Course(std::string name, std::string subtitle, CourseRequest request, std::vector<Segment> segments,
           std::vector<CourseFork> forks, std::optional<LapRoad> road, voveravu::Uuid id);

    const voveravu::Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::string& subtitle() const { return subtitle_; }
    const CourseRequest& request() const { return request_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // Where each segment starts: as many as segments.
    const std::vector<double>& starts() const { return starts_; }
    double totalLength() const { return totalLength_; }
    // End of the last warm-up (0 without one) and start of the first cool-down (the end without).
    double raceStart() const { return raceStart_; }
    double raceFinish() const { return raceFinish_; }
    // Heights every 5 m from the start: ceil(totalLength / 5) + 1 of them.
    const std::vector<double>& elevations() const { return elevations_; }
    const std::vector<CourseFeature>& features() const { return features_; }
    double estDuration() const { return estDuration_; }
    double ascent() const { return ascent_; }
    const std::vector<CourseFork>& forks() const { return forks_; }
    const std::optional<LapRoad>& road() const { return road_; }

    // The course with the fork of that id decided (its alternative, or the main road); unchanged for
    // an unknown or already decided fork. A fork that does not begin and end on segment boundaries
    // cannot take its alternative and is passed instead.
    Course resolving(std::int64_t forkID, bool alt) const;

    // The undecided fork with the smallest start at or after x - 1 m, or null. Pointers into a
    // course stay valid while the course lives.
    const CourseFork* nextFork(double after) const;
    // The last segment starting at or before x; 0 before the second segment.
    std::size_t segmentIndex(double x) const;
    // Throws std::out_of_range on a course without segments.
    const Segment& segment(double x) const;
    Place place(double x) const;
    double elevation(double x) const;
    // Percent over the 20 m centred on x.
    double grade(double x) const;
    // The segment's own target, or on a solo ride outside a workout the target that follows the
    // road's grade (efforts keep theirs). 0 on a course without segments.
    double targetPct(double x) const;
    // The same target on segment i (as segmentIndex gives it) where the road's grade is already
    // known, for callers that walk the course in order.
    double targetPct(std::size_t i, double gradeHere) const;
    // Reads a course at distances that never go back, as a ride does: each answer is the one
    // segmentIndex and grade give there, found by walking on from the last distance read instead
    // of searching from the start. The course must outlive it.
    class Walker {
    public:
        explicit Walker(const Course& course) : course_(&course) {}
        std::size_t segmentIndex(double x);
        double grade(double x);

    private:
        const Course* course_;
        std::size_t segment_ = 0;
        std::size_t lap_ = 0;
    };

    const CourseFeature* featureContaining(double x) const;
    const CourseFeature* nextFeature(double after) const;
    // Seconds left from x on the segments' estimates; 0 at or past the end, or without segments.
    double remainingTime(double from) const;

    // The timed segments, in feature order: every climb of 500 m or more, and every effort of at
    // most 1500 m that is no interval rep, starts at or after raceStart and lies on a segment
    // targeting at least the rider's threshold. Computed on each call.
    std::vector<RaceSegment> raceSegments() const;
    // The key the course's records are kept under, from its request.
    std::string recordKey() const;
    // Where a distance of the ridden course lies: on a lap course as place() says; otherwise on the
    // alternative road of a taken fork, or on the main line with the detours before it removed.
    Place segmentPlace(double x) const;
    // recordKey + "|seg@" + line + "|" + the place in whole metres (wrapped into one lap on the
    // main line of a lap course); none for a start that is not finite or beyond 64-bit range.
    std::optional<std::string> segmentRecordKey(const RaceSegment& segment) const;

    double minElevation() const;
    double maxElevation() const;
    double estimatedTSS() const;
    std::int64_t effortCount() const;
    std::int64_t climbCount() const;

    // Every field under its own name, "road" and "ownProfile" left out when absent. Reading takes
    // the stored values without recomputing them, but refuses, as any other decoding fault, arrays
    // that do not fit together (starts and segments of unequal counts, no height samples, one more
    // lap start than lap fork lists, fork positions out of range): MapDecodeError at the path.
    // The request's seed is an exact integer: write with the pretty or compact writers.
    JSONValue toJSON() const;
    static Course fromJSON(const JSONValue& value, std::string_view path = {});

private:
    Course() = default;
    void build();
    std::optional<std::size_t> boundary(double x) const;
    // place(x) on the lap of lapStarts_ that the caller found for x (inline in Course.cpp, where
    // every caller is).
    Place placeOnLap(double x, std::size_t lap) const;
    bool followsRoad(const Segment& segment) const;
    static std::vector<CourseFeature> buildFeatures(const std::vector<Segment>& segments,
                                                    const std::vector<double>& starts,
                                                    const std::vector<double>& elevations);

    voveravu::Uuid id_;
    std::string name_;
    std::string subtitle_;
    CourseRequest request_;
    std::vector<Segment> segments_;
    std::vector<double> starts_;
    double totalLength_ = 0;
    double raceStart_ = 0;
    double raceFinish_ = 0;
    std::vector<double> elevations_;
    std::vector<CourseFeature> features_;
    double estDuration_ = 0;
    double ascent_ = 0;
    std::vector<CourseFork> forks_;
    std::optional<LapRoad> road_;
    std::optional<RoadProfile> ownProfile_;          // without a lap road of positive length
    std::vector<double> lapStarts_;                  // first 0
    std::vector<std::vector<std::size_t>> lapForks_; // per lap, positions in forks_ by baseStart
};

} // namespace rovancore
