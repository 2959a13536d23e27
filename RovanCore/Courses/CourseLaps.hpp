// Road laid over the laps of a route: the piece that starts at a place on the laps, cut at the
// lap's own segment borders, and the lap's forks copied onto the laps of a course's racing part.
// The solo-ride courses and the generator's fit onto true-scale laps share these; only the
// generator and its tests include this header. Pure functions of their arguments.
#pragma once

#include "RovanCore/Courses/CourseSegments.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace rovancore {

struct CourseLaps {
    CourseLaps() = delete;

    // A piece of road on a lap: the lap segment it lies on and its length.
    struct Piece {
        std::size_t segment = 0;
        double length = 0;
    };

    // The piece laid from `at` metres into laps `lap` metres long, of at most `left` metres, on the
    // lap whose segments start at `starts` (none: the lap is one piece of road). Within 5 cm of a
    // lap's end, `at` is first moved onto the nearest whole number of laps. The piece runs to the
    // end of the lap segment under it (a start up to 0.1 mm ahead counts as reached), but never
    // past `left` and, unless less is left, never under 5 cm.
    static Piece pieceAt(double& at, double left, double lap, const std::vector<double>& starts);

    // The lap's forks copied onto laps 0 to lastLap: lap k's copy of a fork moved on by k laps, its id
    // the fork's plus k times the number of forks and nothing decided, kept only when it starts
    // more than 1 m after raceStart and ends more than 1 m before raceFinish. `fill` then gives
    // each kept copy's alternative its targets.
    static std::vector<CourseFork> copyForks(const std::vector<CourseFork>& forks, double lap,
                                             std::int64_t lastLap, double raceStart, double raceFinish,
                                             const std::function<void(CourseFork&)>& fill);
};

} // namespace rovancore
