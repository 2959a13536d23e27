/*
 * Derives a course's data from its segments, forks and optional lap road, and answers questions
 * about it by distance ridden. The constructor runs build(), whose steps go from starts to laps,
 * elevation samples, ascent and features because later ones read earlier ones. With a road,
 * place() turns a distance into a line and a position on it, and height and grade are read there;
 * without one they come from a profile made of the segments. resolving() decides a fork by
 * building a new course and leaves this one unchanged.
 */
#include "RovanCore/Courses/Course.hpp"

#include "RovanCore/Courses/CourseGenerator.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace rovancore {
namespace {

// A course of laps stops counting them here.
constexpr std::int64_t maxLaps = 100'000;
// Distances within half a metre of a segment start are on its boundary.
constexpr double boundaryTolerance = 0.5;
// A fork up to a metre behind still lies ahead.
constexpr double forkLookBack = 1;
// Named climbs are at least this long and this steep.
constexpr double minClimbLength = 250;
// In percent: a rise of 25 m over 1000 m just reaches it.
constexpr double minClimbGrade = 2.5;

// The greatest index whose value is at or below x, by binary search; 0 when there is none.
std::size_t lastAtOrBefore(const std::vector<double>& values, double x) {
    // Among equal values the last wins: in {0, 500, 500, 900} a distance of 500 gives index 2, so
    // a segment of length zero is passed over. The values must ascend. An empty list also gives 0,
    // which is then no valid index.
    const auto above = std::upper_bound(values.begin(), values.end(), x);
    return above == values.begin() ? 0 : static_cast<std::size_t>(above - values.begin()) - 1;
}

} // namespace

Course::Course(std::string name, std::string subtitle, CourseRequest request, std::vector<Segment> segments,
               std::vector<CourseFork> forks, std::optional<LapRoad> road, voveravu::Uuid id)
    : id_(id), name_(std::move(name)), subtitle_(std::move(subtitle)), request_(std::move(request)),
      segments_(std::move(segments)), forks_(std::move(forks)), road_(std::move(road)) {
    // Runs after the members are in place because it reads them. If it throws, no course comes
    // into being.
    build();
}

void Course::build() {
    starts_.clear();
    starts_.reserve(segments_.size());
    totalLength_ = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // Zero is allowed. A negative length would break the ascending starts that the binary
        // search relies on, and a NaN would spread into every later start.
        const double length = segments_[i].length;
        if (!std::isfinite(length) || length < 0)
            throw std::invalid_argument("course: segment " + voveravu::integerText(std::uint64_t{i}) +
                                        " has a length that is negative or not finite");
        starts_.push_back(totalLength_);
        totalLength_ += length;
    }
    // Finite lengths can still add up to infinity.
    if (!std::isfinite(totalLength_))
        throw std::invalid_argument("course: the segments' total length is not finite");

    estDuration_ = 0;
    for (const auto& segment : segments_)
        estDuration_ += segment.estDuration;

    // The race runs from the end of the last warm-up to the start of the first cool-down: with
    // 1000 m of warm-up, a 3000 m climb and a 500 m cool-down, from 1000 to 4000. Without these
    // kinds it covers the whole course.
    raceStart_ = 0;
    raceFinish_ = totalLength_;
    for (std::size_t i = segments_.size(); i > 0; --i)
        if (segments_[i - 1].kind == Segment::Kind::warmup) {
            raceStart_ = starts_[i - 1] + segments_[i - 1].length;
            break;
        }
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i].kind == Segment::Kind::cooldown) {
            raceFinish_ = starts_[i];
            break;
        }

    // Entry k is the ridden distance at which lap k starts, detours included. The list ends up one
    // longer than lapForks_, since it also has the end of the last lap.
    lapStarts_ = {0};
    lapForks_.clear();
    ownProfile_.reset();
    if (road_ && road_->length > 0) {
        const double lap = road_->length;
        // Sorting positions instead of the forks leaves forks_ in its own order, and lapForks_
        // stores these positions.
        std::vector<std::size_t> order(forks_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // A start that is not a number sorts last and lies on no lap.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double x = forks_[a].baseStart, y = forks_[b].baseStart;
            if (std::isnan(x)) return false;
            return std::isnan(y) || x < y;
        });
        std::size_t next = 0;
        for (std::int64_t p = 0; p < maxLaps; ++p) {
            // Measured on the base road, as baseStart is, not in ridden distance. With a lap of
            // 5000 m and a taken alternative 300 m longer on the first lap, the second lap begins
            // at 5000 here but at 5300 in lapStarts_.
            const double from = static_cast<double>(p) * lap;
            const double to = static_cast<double>(p + 1) * lap;
            std::vector<std::size_t> onLap;
            double longer = 0;
            while (next < order.size()) {
                const CourseFork& fork = forks_[order[next]];
                if (fork.baseStart < from) { // before the first lap: on none
                    ++next;
                } else if (fork.baseStart < to) {
                    onLap.push_back(order[next]);
                    // tookAlt is optional: an undecided fork counts as the main side, like a
                    // declined one.
                    if (fork.tookAlt == true) longer += fork.altLength - fork.mainLength;
                    ++next;
                } else {
                    break;
                }
            }
            lapForks_.push_back(std::move(onLap));
            lapStarts_.push_back(lapStarts_.back() + lap + longer);
            // Goes past the end by more than a lap, so distances around the finish still find
            // their lap. A total of 12000 with laps of 5000 stops at a start of 20000, the first
            // above 17000.
            if (lapStarts_.back() > totalLength_ + lap) break;
        }
    } else {
        std::vector<RoadProfile::Run> runs;
        runs.reserve(segments_.size());
        for (const auto& segment : segments_)
            runs.push_back({segment.length, segment.grade});
        ownProfile_.emplace(runs, false);
    }

    // Rounded up so that the last sample falls on the very end; the interval before it may be
    // shorter than sampleStep. A course of length 0 still gets one sample, which buildFeatures()
    // needs.
    const std::size_t n = voveravu::ceiled<std::size_t>(totalLength_ / sampleStep);
    elevations_.assign(n + 1, 0.0);
    for (std::size_t i = 0; i <= n; ++i) {
        const double d = std::min(static_cast<double>(i) * sampleStep, totalLength_);
        if (road_) {
            // place() reads lapStarts_ and lapForks_, so the laps have to be finished before the
            // sampling.
            const Place at = place(d);
            elevations_[i] = road_->profile(at.line).elevation(at.s) + startElevation;
        } else {
            elevations_[i] = ownProfile_->elevation(d) + startElevation;
        }
    }

    // Descents are left out, not subtracted: samples of 10, 14, 12 and 15 give 4 + 3 = 7.
    ascent_ = 0;
    for (std::size_t i = 0; i + 1 < elevations_.size(); ++i) {
        const double rise = elevations_[i + 1] - elevations_[i];
        if (rise > 0) ascent_ += rise;
    }

    features_ = buildFeatures(segments_, starts_, elevations_);
}

// Walks the segments once, joins neighbours that belong together into a run from i to j, and
// continues after j, so no segment is in two features.
std::vector<CourseFeature> Course::buildFeatures(const std::vector<Segment>& segments,
                                                 const std::vector<double>& starts,
                                                 const std::vector<double>& elevations) {
    std::vector<CourseFeature> found;
    std::int64_t runsSeen = 0;
    const std::int64_t lastSample = static_cast<std::int64_t>(elevations.size()) - 1;
    // Takes the nearest sample without interpolating, and the clamp covers a distance that rounds
    // past the last one.
    const auto sampleAt = [&](double distance) {
        const std::int64_t index = voveravu::rounded<std::int64_t>(distance / sampleStep);
        return elevations[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, lastSample))];
    };
    std::size_t i = 0;
    while (i < segments.size()) {
        const Segment& first = segments[i];
        const bool climb = first.kind == Segment::Kind::climb;
        if (!climb && first.kind != Segment::Kind::effort) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < segments.size()) {
            const Segment& following = segments[j + 1];
            // Neighbouring climbs join whatever their labels; efforts join only within the same
            // repetition, so back-to-back repetitions stay apart.
            const bool joins = climb ? following.kind == Segment::Kind::climb
                                     : following.kind == Segment::Kind::effort && following.rep == first.rep;
            if (!joins) break;
            ++j;
        }
        CourseFeature feature;
        // Counted before the filter below, so a dropped climb uses up its number: if the second of
        // three runs is dropped, the ids are 0 and 2.
        feature.id = runsSeen++;
        feature.kind = climb ? CourseFeature::Kind::climb : CourseFeature::Kind::effort;
        feature.start = starts[i];
        feature.end = starts[j] + segments[j].length;
        // Net rise over length, in percent. The divisor is at least 1 m, so a run of length zero
        // doesn't divide by zero.
        feature.avgGrade = (sampleAt(feature.end) - sampleAt(feature.start)) /
                           std::max(1.0, feature.end - feature.start) * 100;
        for (std::size_t k = i; k <= j; ++k)
            feature.estDuration += segments[k].estDuration;
        if (climb) {
            // A climb takes the first label found along its run, an effort just that of its first
            // segment.
            for (std::size_t k = i; k <= j && !feature.name; ++k)
                feature.name = segments[k].label;
        } else {
            feature.name = first.label;
        }
        feature.rep = first.rep;
        feature.repCount = first.repCount;
        const bool kept =
            !climb || (feature.end - feature.start >= minClimbLength && feature.avgGrade >= minClimbGrade);
        if (kept) found.push_back(std::move(feature));
        i = j + 1;
    }
    return found;
}

// Line -1 is the main road, any other value the id of the fork whose alternative is being ridden.
// k must be the lap that x lies on; passing it in lets Walker skip the search.
inline Course::Place Course::placeOnLap(double x, std::size_t k) const {
    if (!road_ || !(road_->length > 0)) return {-1, x};
    const double lap = road_->length;
    k = lapForks_.empty() ? 0 : std::min(k, lapForks_.size() - 1);
    const double r = x - lapStarts_[k];
    if (k >= lapForks_.size()) return {-1, r};
    // How much longer the ride has been than the base road so far on this lap. Take a taken fork
    // at 1000 with a main side of 400 and an alternative of 600: 1300 m into the lap is 300 m
    // along the alternative, and at 1700 c is 200, which gives 1500 on the main road, 100 m past
    // the junction at 1400.
    double c = 0;
    for (const std::size_t position : lapForks_[k]) {
        const CourseFork& fork = forks_[position];
        const double p = fork.baseStart - static_cast<double>(k) * lap;
        if (r < c + p) return {-1, r - c};
        if (fork.tookAlt == true) {
            if (r < c + p + fork.altLength) return {fork.id, r - p - c};
            c = c + fork.altLength - fork.mainLength;
        }
    }
    return {-1, r - c};
}

Course::Place Course::place(double x) const {
    return placeOnLap(x, lastAtOrBefore(lapStarts_, x));
}

std::optional<std::size_t> Course::boundary(double x) const {
    // The end of the course gives segments_.size(), one past the last index, so the result can
    // close a range of segments as resolving() needs.
    if (std::abs(x - totalLength_) < boundaryTolerance) return segments_.size();
    for (std::size_t i = 0; i < starts_.size(); ++i)
        if (std::abs(starts_[i] - x) < boundaryTolerance) return i;
    return std::nullopt;
}

// A negative distance gives the first segment and one past the end the last.
std::size_t Course::segmentIndex(double x) const {
    return lastAtOrBefore(starts_, x);
}

const Segment& Course::segment(double x) const {
    if (segments_.empty())
        throw std::out_of_range("course: a course without segments has no segment at a distance");
    return segments_[segmentIndex(x)];
}

double Course::elevation(double x) const {
    if (road_) {
        const Place at = place(x);
        return road_->profile(at.line).elevation(at.s) + startElevation;
    }
    // Outside the course the height at the nearer end holds.
    if (ownProfile_) return ownProfile_->elevation(std::min(totalLength_, std::max(0.0, x))) + startElevation;
    return startElevation;
}

double Course::grade(double x) const {
    if (road_) {
        const Place at = place(x);
        return road_->profile(at.line).grade(at.s);
    }
    if (ownProfile_) return ownProfile_->grade(std::min(totalLength_, std::max(0.0, x)));
    return 0;
}

// Moves forward only, so distances must not decrease from call to call: after a step back it keeps
// answering with the later segment. In return a whole ride passes over the starts just once.
std::size_t Course::Walker::segmentIndex(double x) {
    const std::vector<double>& starts = course_->starts_;
    while (segment_ + 1 < starts.size() && starts[segment_ + 1] <= x)
        ++segment_;
    return segment_;
}

// The same forward-only rule applies to the lap. Without a road no lap is tracked and the course's
// own lookup does the work.
double Course::Walker::grade(double x) {
    const Course& course = *course_;
    if (!course.road_) return course.grade(x);
    const std::vector<double>& laps = course.lapStarts_;
    while (lap_ + 1 < laps.size() && laps[lap_ + 1] <= x)
        ++lap_;
    const Place at = course.placeOnLap(x, lap_);
    return course.road_->profile(at.line).grade(at.s);
}

// Efforts keep their set target even on a solo ride that otherwise follows the grade.
bool Course::followsRoad(const Segment& segment) const {
    const auto& solo = request_.solo;
    return solo && solo->mode != SoloMode::workout && segment.kind != Segment::Kind::effort;
}

double Course::targetPct(double x) const {
    if (segments_.empty()) return 0;
    const std::size_t i = segmentIndex(x);
    // The grade is worked out only where the target follows it.
    return followsRoad(segments_[i]) ? targetPct(i, grade(x)) : segments_[i].targetPct;
}

// For callers that already know the segment and grade, for instance from a Walker. An index out of
// range throws.
double Course::targetPct(std::size_t i, double gradeHere) const {
    const Segment& here = segments_.at(i);
    if (!followsRoad(here)) return here.targetPct;
    return CourseGenerator::roadPct(gradeHere, here.kind, request_.solo->mode);
}

// The end is exclusive, so where one feature ends and the next begins, the next one is returned.
const CourseFeature* Course::featureContaining(double x) const {
    for (const auto& feature : features_)
        if (feature.start <= x && x < feature.end) return &feature;
    return nullptr;
}

// The first hit is the nearest, because buildFeatures() adds features in course order. One
// starting exactly at the given distance is not next.
const CourseFeature* Course::nextFeature(double after) const {
    for (const auto& feature : features_)
        if (feature.start > after) return &feature;
    return nullptr;
}

const CourseFork* Course::nextFork(double after) const {
    const CourseFork* best = nullptr;
    // Looks at all forks because their order isn't relied on, and skips decided ones. With after
    // at 500, an open fork at 499.2 is still offered; of equal starts the first in the list wins.
    for (const auto& fork : forks_)
        if (!fork.tookAlt && fork.start >= after - forkLookBack && (!best || fork.start < best->start))
            best = &fork;
    return best;
}

double Course::remainingTime(double from) const {
    // Negated so that a NaN distance gives 0 as well.
    if (!(from < totalLength_) || segments_.empty()) return 0;
    const std::size_t i = segmentIndex(from);
    // The segment's time is taken to pass evenly over its length: 250 m into 1000 m estimated at
    // 120 s leaves 90 s.
    const double f = std::clamp((from - starts_[i]) / std::max(1.0, segments_[i].length), 0.0, 1.0);
    double left = segments_[i].estDuration * (1 - f);
    for (std::size_t j = i + 1; j < segments_.size(); ++j)
        left += segments_[j].estDuration;
    return left;
}

double Course::minElevation() const {
    return elevations_.empty() ? 0 : *std::min_element(elevations_.begin(), elevations_.end());
}

double Course::maxElevation() const {
    return elevations_.empty() ? 0 : *std::max_element(elevations_.begin(), elevations_.end());
}

// The fourth power makes hard stretches weigh more than their share of time. An hour at a steady
// target of 1 gives 100, at 0.8 it gives 64. Time counts as at least 1 s, which avoids dividing by
// zero.
double Course::estimatedTSS() const {
    const double time = std::max(1.0, estDuration_);
    double stress = 0;
    for (const auto& segment : segments_)
        stress += std::pow(segment.targetPct, 4.0) * segment.estDuration;
    const double intensity = std::pow(stress / time, 0.25);
    return 100 * (time / 3600) * (intensity * intensity);
}

std::int64_t Course::effortCount() const {
    return std::count_if(features_.begin(), features_.end(),
                         [](const CourseFeature& f) { return f.kind == CourseFeature::Kind::effort; });
}

// Counts features, so joined climbs are one and those too short or too flat are none.
std::int64_t Course::climbCount() const {
    return std::count_if(features_.begin(), features_.end(),
                         [](const CourseFeature& f) { return f.kind == CourseFeature::Kind::climb; });
}

Course Course::resolving(std::int64_t forkID, bool alt) const {
    const auto chosen =
        std::find_if(forks_.begin(), forks_.end(), [&](const CourseFork& f) { return f.id == forkID; });
    // An unknown id or a fork already decided gives a plain copy, so a decision can't be changed
    // by asking again.
    if (chosen == forks_.end() || chosen->tookAlt) return *this;
    const std::size_t index = static_cast<std::size_t>(chosen - forks_.begin());
    std::vector<CourseFork> forks = forks_;
    forks[index].tookAlt = alt;
    if (alt) {
        const CourseFork& fork = forks[index];
        // The alternative can replace the main side only if both junctions lie on segment
        // boundaries. With starts of 0, 1000 and 1400, a fork at 1000 with a main side of 400
        // gives 1 and 2, so segment 1 is swapped out.
        const auto a = boundary(fork.start);
        const auto b = boundary(fork.start + fork.mainLength);
        if (a && b && *a < *b) {
            std::vector<Segment> segments;
            segments.reserve(segments_.size() - (*b - *a) + fork.altSegments.size());
            segments.insert(segments.end(), segments_.begin(),
                            segments_.begin() + static_cast<std::ptrdiff_t>(*a));
            segments.insert(segments.end(), fork.altSegments.begin(), fork.altSegments.end());
            segments.insert(segments.end(), segments_.begin() + static_cast<std::ptrdiff_t>(*b),
                            segments_.end());
            const double start = fork.start;
            // Later forks move by the difference, 200 m when 600 replace 400. Their baseStart
            // stays, because build() assigns forks to laps by distance on the base road.
            const double shift = fork.altLength - fork.mainLength;
            for (auto& other : forks)
                if (other.start > start) other.start += shift;
            return Course(name_, subtitle_, request_, std::move(segments), std::move(forks), road_, id_);
        }
        // Without matching boundaries the segments can't be swapped, so the fork is recorded as
        // declined. It is then decided, and nextFork() no longer offers it.
        forks[index].tookAlt = false;
    }
    // The new course has the same id but runs build() again, so its laps and samples fit the
    // decision.
    return Course(name_, subtitle_, request_, segments_, std::move(forks), road_, id_);
}

} // namespace rovancore
