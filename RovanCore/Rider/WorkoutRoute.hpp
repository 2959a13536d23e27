// Where on a looping course to start a workout, so that sprints meet flat road, climbing efforts
// uphill road, other efforts gentle rises and recoveries descents. Pure; any thread may call it.
#pragma once

namespace rovancore {

class Course;
class Workout;

struct WorkoutRoute final {
    WorkoutRoute() = delete;

    // Candidate starts are tried a sample apart along the workout's clock, at most this many.
    static constexpr double sampleSeconds = 15;
    static constexpr int mostCandidates = 120;
    // Only the first six hours are ridden in the simulation, the longest a workout file holds; a
    // longer workout (a stored record, a built draft) would otherwise stall the call.
    static constexpr double longestSampled = 21'600;

    // The distance in metres from the lap's start at which to begin: each candidate start rides the
    // workout over the lap's grades at the ride physics' steady speeds (threshold power `ftp` in
    // watts, `mass` in kilograms) and scores the road each step meets; the lap's own start is
    // preferred by 20 points. 0 for a lap of 200 m or less, for a workout without sprints or
    // climbs, and for a length or duration that is not finite.
    static double bestStart(const Workout& workout, const Course& lap, double lapLength, double ftp,
                            double mass);
};

} // namespace rovancore
