// The course generator: courses made from a course request alone. So far it holds the two pieces
// the course model reads: the grade-to-power table and the target that follows the road's grade on
// a solo ride. A namespace of pure functions; any thread may call them.
#pragma once

#include "RovanCore/Model/CourseSegments.hpp"
#include "RovanCore/Model/SoloModes.hpp"

namespace rovancore {

struct CourseGenerator {
    CourseGenerator() = delete;

    // The fraction of FTP that suits riding a grade (percent), piecewise linear over a fixed table
    // from -6 % (0.48) to 10 % (1.06), flat beyond its ends.
    static double pctForGrade(double grade);

    // The target, as a fraction of FTP, for riding a road segment of a grade and kind in a solo
    // mode: easy in the cool-down, capped in the warm-up, a little above the table in a race.
    static double roadPct(double grade, Segment::Kind kind, SoloMode mode);
};

} // namespace rovancore
